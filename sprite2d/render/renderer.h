#pragma once
// Draws the running scene through its main camera into an SDL renderer:
// the camera's background, then the world's sprites, text meshes and
// particle systems back to front (see draw_list.h), then the UI canvases.
// The 960 x 640 screen is fitted to the output and letterboxed. Atlases are
// loaded when a frame first needs them (1x, or 2x for outputs more than 1.25
// times the logical screen) frame by frame and kept across scenes.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "sprite2d/render/atlas_cache.h"
#include "sprite2d/render/backend.h"
#include "sprite2d/render/draw_list.h"
#include "sprite2d/render/letterbox.h"
#include "sprite2d/render/quad.h"
#include "sprite2d/render/text_cache.h"
#include "sprite2d/render/texture_cache.h"

namespace eng {
class Camera;
class Engine;
class GameObject;
class ParticleSystem;
namespace ui {
struct Placed;
}
}  // namespace eng

namespace s2d {

class Sprite;
class TextMesh;

class Renderer {
 public:
  /// Draws through the backend that suits `sdl` (backend.h). `surface`: what
  /// a software renderer that is not a window's draws into.
  explicit Renderer(SDL_Renderer* sdl, SDL_Surface* surface = nullptr);
  /// Draws through this backend.
  explicit Renderer(std::unique_ptr<Backend> backend);

  /// The output's size in pixels.
  void setOutputSize(int width, int height);
  /// Draws one frame; the caller presents it.
  void draw(eng::Engine& engine);
  /// Shows the frame drawn in the renderer's window.
  void present() { backend_->present(); }

  const Letterbox& letterbox() const { return box_; }
  int atlasScale() const { return scale_; }

  struct Counts {
    int drawn = 0, turned = 0, culled = 0;
    int hidden = 0;  ///< left out, wholly under a later opaque drawing
  };
  /// What the last frame drew (for benchmarks and tests).
  Counts lastCounts() const { return {painter_.drawn, painter_.turned, painter_.culled, painter_.hidden}; }
  /// Whether what a later opaque drawing covers is left out, where the
  /// backend can (on; off draws everything, for comparing).
  void leaveOutCovered(bool on) { backend_->leaveOutCovered(on); }
  /// Art frames with textures so far.
  size_t framesLoaded() const { return atlases_.loadedCount(); }
  /// Scaled copies made so far.
  int copiesMade() const { return backend_->copiesMade(); }
  /// The backend's name: "software" or "gpu".
  const char* backendName() const { return backend_->name(); }
  /// The texts drawn lately and how many were rendered live, not cooked.
  const TextCache& texts() const { return texts_; }

 private:
  struct Placement {
    eng::Vec2 at;          // output pixels
    float angle = 0;       // degrees, counter-clockwise
    float sx = 1, sy = 1;  // signed world scale
  };
  Placement place(const eng::GameObject& object, const eng::Camera& camera) const;
  float pixelsPerUnit(const eng::Camera& camera) const;
  /// Whether a sheet sprite may cover any output pixel this frame.
  bool mayShow(const Sprite& s, const Placement& p, const eng::Camera& camera) const;
  void report(const std::string& line);
  void report(const std::string& key, const std::string& line);
  void loadWhatIsNeeded(const std::vector<Drawable>& world, const std::vector<eng::ui::Placed>& ui,
                        const eng::Camera* camera);
  /// A UI element's colour as drawn (a held button is darker).
  static eng::Color uiColor(const eng::ui::Placed& element);
  AtlasCache::Report atlasReport();
  /// A frame to draw, or nullptr with the reason reported once.
  const SheetFrame* sheetFrame(const std::string& collection, const std::string& name, const char* who,
                               const std::string& objectName);

  void drawSprite(const Sprite& sprite, const eng::Camera& camera);
  void drawText(const TextMesh& text, const eng::Camera& camera);
  void drawParticles(const eng::ParticleSystem& system, const eng::Camera& camera);
  void drawUi(const eng::ui::Placed& element);

  std::unique_ptr<Backend> backend_;
  SDL_Renderer* sdl_;
  int width_ = 960, height_ = 640;
  Letterbox box_;
  int scale_ = 1;
  AtlasCache atlases_;
  TextCache texts_;
  AtlasCache::Wanted wantedFrames_;             // loadWhatIsNeeded's, this frame
  std::vector<TextCache::Wanted> wantedTexts_;  // the same
  TextureCache textures_;
  Painter painter_;
  eng::Engine* engine_ = nullptr;  // during draw()
};

}  // namespace s2d
