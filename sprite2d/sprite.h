#pragma once
// Sprites of the 2D toolkit: a frame of a named art collection (a cooked
// atlas), a colour with alpha, and the sprite's own scale (for flips),
// separate from the transform's scale.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {
class Registry;
struct TextureSprite;
}  // namespace eng

namespace s2d {

class Sprite : public eng::Behaviour {
 public:
  // Settings.
  std::string collection;  ///< art collection, e.g. "props"
  std::string frame;       ///< frame within it, e.g. "ball_red"
  eng::Color color{1, 1, 1, 1};
  eng::Vec3 scale{1, 1, 1};  ///< the sprite's own scale: -1 flips
  int sortingOrder = 0;      ///< drawn after lower orders at the same depth
  std::string material;      ///< sprites sharing a material share its texture offset
  eng::Vec2 tiling{1, 1};    ///< repeat the frame this many times across its size

  /// A sprite cut from a texture at run time; drawn instead of the frame when set.
  std::shared_ptr<eng::TextureSprite> image;

  /// Switches to another frame of the same collection; false (and a log
  /// line) when the collection has no such frame.
  bool setFrame(std::string_view name);
  const std::string& frameName() const { return frame; }
  void setColor(eng::Color c) { color = c; }
  void setScale(eng::Vec3 s) { scale = s; }
  void setImage(std::shared_ptr<eng::TextureSprite> s) { image = std::move(s); }

  /// Texture offset of this sprite's material, in frame widths (scrolling).
  eng::Vec2 textureOffset() const;
  void setTextureOffset(eng::Vec2 offset);

  /// Extra scale while a toolkit button on the object is held.
  float pressScale = 1;

  void awake() override;

 private:
  friend void registerSprite2d(eng::Registry& registry);
  /// True when the collection has the frame; otherwise says so once.
  bool report(std::string_view frame) const;
  eng::Vec2 ownOffset_;
  bool offsetSet_ = false;  // the scene gave a starting offset
};

/// Plays frames of the sprite on the same object: clips of frame names at a rate.
class SpriteAnimation : public eng::Behaviour {
 public:
  struct Clip {
    std::string name;
    std::vector<std::string> frames;
    float fps = 12;
    bool loop = false;
  };
  // Settings.
  std::vector<Clip> clips;
  std::string defaultClip;  ///< played by play(); empty: the first clip
  bool playOnStart = false;

  void play();  ///< the default clip
  void play(std::string_view clip);
  void stop();
  bool isPlaying() const { return playing_; }
  int plays() const { return plays_; }
  /// The clip playing or played last, or nullptr.
  const Clip* currentClip() const;

  void start() override;
  void update() override;

 private:
  void show(size_t frameIndex);
  int current_ = -1;  // index into clips
  bool playing_ = false;
  int plays_ = 0;
  double clipTime_ = 0;
  int shown_ = -1;
};

/// Text drawn in the world, with the game's rounded font.
class TextMesh : public eng::Behaviour {
 public:
  // Settings.
  std::string text;
  float size = 0.5f;  ///< letter height in world units
  eng::Color color{1, 1, 1, 1};
  eng::Color outline{0, 0, 0, 0};  ///< alpha 0: no outline
  std::string anchor = "center";   ///< "left", "center", "right"
  int sortingOrder = 0;

  void setText(std::string t) { text = std::move(t); }
  void setColor(eng::Color c) { color = c; }
};

/// A toolkit button: its enabled flag decides whether it reacts to presses,
/// and with it the controls the scene binds to its object.
class Button : public eng::Behaviour {
 public:
  std::string pressedFrame;  ///< optional frame shown while held
  float pressedScale = 0.92f;
  void onPointerDown() override;
  void onPointerUp() override;
  bool held() const { return held_; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void release();
  bool held_ = false;
  std::string normalFrame_;
};

void registerSprite2d(eng::Registry& registry);

}  // namespace s2d
