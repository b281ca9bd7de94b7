#pragma once
// The cooked art one renderer has uploaded, frame by frame: each frame a
// texture of its own (or, for a backend that draws from memory, a picture),
// made when a frame to be drawn first needs it. The
// frames a drawn frame needs are decompressed side by side on worker threads
// before it is drawn; one needed later (an animation's next frame) is
// decompressed there and then. A collection or frame that fails is reported
// once and not tried again.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/worker_thread.h"
#include "sprite2d/atlas.h"
#include "sprite2d/render/quad.h"

namespace eng {
class Platform;
}

namespace s2d {

class Backend;

struct SheetFrame {
  SDL_Texture* texture = nullptr;      ///< the frame's own texture (nullptr: its picture)
  SDL_Rect rect{};                     ///< its pixels in that texture
  float width = 0, height = 0;         ///< world units
  float pivotX = 0.5f, pivotY = 0.5f;  ///< fractions from the top-left
  bool opaque = false;                 ///< every pixel fully opaque
  SDL_Rect core{};                     ///< its largest fully opaque rectangle, texture pixels (w 0: none)
  Picture picture;                     ///< the pixels, where the backend keeps pictures

  /// Where a quad finds this frame's pixels.
  void into(Quad& q) const {
    q.texture = texture;
    q.picture = picture.pixels ? &picture : nullptr;
  }
};

class AtlasCache {
 public:
  AtlasCache(const Backend& backend, std::filesystem::path artDir);
  ~AtlasCache();
  AtlasCache(const AtlasCache&) = delete;
  AtlasCache& operator=(const AtlasCache&) = delete;

  /// Called with a collection that failed and one line naming the file.
  using Report = std::function<void(const std::string& collection, const std::string& line)>;
  /// (collection, frame) pairs, repeats allowed; they must outlive the call.
  using Wanted = std::vector<std::pair<const std::string*, const std::string*>>;
  /// Loads what is missing of these frames at this scale, on workers.
  void require(const Wanted& frames, int scale, const Report& report);
  /// A frame ready to draw, loaded now if it is not yet; nullptr when its
  /// collection or the frame failed (reported), or when the collection has
  /// no frame of that name (*absent set: the caller says so).
  const SheetFrame* frame(std::string_view collection, std::string_view name, int scale, const Report& report,
                          bool* absent);
  /// The device that says which art is still on its way (none: all of it is
  /// here): such a collection is neither reported nor given up, and draws
  /// from its other scale's art meanwhile, or nothing when that is on its way too.
  void setPlatform(const eng::Platform* platform) { platform_ = platform; }
  /// Frames with textures, over every collection and scale.
  size_t loadedCount() const;
  /// Opens every collection's atlas at this scale on a worker (its
  /// description and frame table, not its pixels), so the first frame finds
  /// them open; a collection asked for first waits for the rest of it.
  void preload(int scale);

  struct Job;  // one frame decoded on a worker thread

 private:
  struct Collection {
    std::optional<Atlas> atlas;
    std::map<std::string, SheetFrame, std::less<>> frames;  // loaded
    std::set<std::string, std::less<>> failedFrames;
  };
  Collection* collection(std::string_view name, int scale, const Report& report);
  struct Preloaded {
    int scale = 1;
    std::map<std::string, Atlas, std::less<>> atlases;  // those that opened
  };
  void takePreloaded();
  bool stillArriving(std::string_view name, int scale) const;
  void finish(Job& job, const Report& report);  // main thread: the frame, or its failure

  const Backend& backend_;
  std::filesystem::path dir_;
  const eng::Platform* platform_ = nullptr;
  // By scale (1x, 2x), then name: looked up for every drawn piece, without allocating.
  std::map<std::string, Collection, std::less<>> open_[2];
  std::set<std::string, std::less<>> failed_[2];
  eng::WorkerResult<Preloaded> preloaded_;
  std::vector<void*> blocks_;  // SDL_malloc'd: the pictures' pixels (a frame that failed leaves its part unused)
};

}  // namespace s2d
