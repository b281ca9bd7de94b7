/*
 * Turns scene settings into sprites, frame animations and pressable buttons, and checks frame
 * names against the art catalog. Settings are stored first; awake() then applies what depends on
 * several of them. An animation turns its elapsed time into a frame index each update and hands
 * the name to the Sprite on the same object through setFrame, which refuses unknown frames. A
 * button drives that same Sprite while held, so both write one shared frame field.
 */
#include "sprite2d/sprite.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/ui/button.h"
#include "sprite2d/frame_catalog.h"
#include "sprite2d/gallery.h"
#include "sprite2d/materials.h"
#include "sprite2d/notices.h"
#include <nlohmann/json.hpp>

namespace s2d {

namespace {

// Keys may come in any order, so the checks wait until the loop has read them all. A clip without
// fps or loop keeps the defaults, 12 and false; an unknown key throws, so a misspelt one does not
// pass silently.
SpriteAnimation::Clip parseClip(const nlohmann::json& j) {
  if (!j.is_object()) throw eng::SettingError("a clip must be an object with name, frames, fps and loop");
  SpriteAnimation::Clip c;
  for (auto& [key, value] : j.items()) {
    if (key == "name")
      c.name = value.get<std::string>();
    else if (key == "frames")
      c.frames = value.get<std::vector<std::string>>();
    else if (key == "fps")
      c.fps = value.get<float>();
    else if (key == "loop")
      c.loop = value.get<bool>();
    else
      throw eng::SettingError("unknown clip key '" + key + "'");
  }
  if (c.name.empty()) throw eng::SettingError("a clip needs a name");
  // SpriteAnimation::update divides by the number of frames and takes the last index from it, so
  // an empty list must not get past here.
  if (c.frames.empty()) throw eng::SettingError("clip '" + c.name + "' has no frames");
  // Written as !(fps > 0) because NaN fails every comparison and would slip through fps <= 0.
  // Infinity needs the second test; update() casts a product of fps to an index.
  if (!(c.fps > 0) || !std::isfinite(c.fps)) throw eng::SettingError("clip '" + c.name + "' needs a positive fps");
  return c;
}

std::string parseAnchor(const nlohmann::json& j) {
  std::string a = j.get<std::string>();
  if (a != "left" && a != "center" && a != "right") throw eng::SettingError("anchor must be left, center or right");
  return a;
}

}  // namespace

// ---------------------------------------------------------------- Sprite

void Sprite::awake() {
  // The setting only stored the offset; by now the material is known, so this sends it to the
  // shared material or keeps it here. Sprites given no offset skip this, or they would overwrite
  // what others set on the material.
  if (offsetSet_) setTextureOffset(ownOffset_);
  if (collection.empty() || frame.empty()) return;
  report(frame);
}

bool Sprite::report(std::string_view name) const {
  FrameCatalog& catalog = FrameCatalog::of(engine());
  std::string error;
  // The collection is checked before the frame and has its own notice key, so many sprites of one
  // missing collection give one notice instead of one per frame name.
  if (!catalog.frames(collection, &error)) {
    engine().system<Notices>().once(FrameCatalog::noticeKey(collection), "Sprite '" + object().name() + "': " + error);
    return false;
  }
  if (!catalog.find(collection, name, &error)) {
    engine().system<Notices>().once(FrameCatalog::noticeKey(collection, name),
                                    "Sprite '" + object().name() + "': " + error);
    return false;
  }
  return true;
}

bool Sprite::setFrame(std::string_view name) {
  // A refused name leaves the old frame in place, so the sprite goes on showing its last good
  // picture.
  if (!report(name)) return false;
  frame.assign(name);  // in place: an animation switches frames every few frames
  return true;
}

eng::Vec2 Sprite::textureOffset() const {
  return material.empty() ? ownOffset_ : engine().system<Materials>().offset(material);
}

void Sprite::setTextureOffset(eng::Vec2 offset) {
  if (material.empty())
    ownOffset_ = offset;
  else
    engine().system<Materials>().setOffset(material, offset);
}

// ---------------------------------------------------------------- SpriteAnimation

const SpriteAnimation::Clip* SpriteAnimation::currentClip() const {
  // Null before the first play, when current_ is -1, and when the index no longer fits the list.
  // The pointer goes into clips, so changing that vector can invalidate it.
  return current_ >= 0 && current_ < static_cast<int>(clips.size()) ? &clips[static_cast<size_t>(current_)] : nullptr;
}

void SpriteAnimation::start() {
  if (playOnStart) play();
}

void SpriteAnimation::play() {
  if (!defaultClip.empty())
    play(defaultClip);
  else if (!clips.empty())
    play(clips.front().name);
  else
    engine().log().line("SpriteAnimation '" + object().name() + "': no clips to play");
}

void SpriteAnimation::play(std::string_view name) {
  // The first clip of that name wins. An unknown name is only logged, and whatever was playing
  // goes on.
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) {
      current_ = static_cast<int>(i);
      playing_ = true;
      ++plays_;
      clipTime_ = 0;
      // Forgetting the shown index makes show(0) set the frame even if the previous clip also
      // stood on index 0. current_ is already set, since show() reads the clip through it.
      shown_ = -1;
      show(0);
      return;
    }
  engine().log().line("SpriteAnimation '" + object().name() + "': no clip named '" + std::string(name) + "'");
}

void SpriteAnimation::stop() { playing_ = false; }

void SpriteAnimation::update() {
  const Clip* clip = currentClip();
  if (!playing_ || !clip) return;
  clipTime_ += engine().time().deltaTime;
  // The index comes from the total time, so a slow update skips frames instead of falling behind.
  // At 12 fps, 0.5 s gives 6; with four frames a looping clip shows 6 % 4 = 2, a one-shot clip
  // stops at 3.
  auto index = static_cast<size_t>(std::floor(clipTime_ * clip->fps));
  if (clip->loop) {
    index %= clip->frames.size();
  } else if (index >= clip->frames.size()) {
    index = clip->frames.size() - 1;
    playing_ = false;  // a one-shot clip rests on its last frame
  }
  show(index);
}

void SpriteAnimation::show(size_t frameIndex) {
  const Clip* clip = currentClip();
  // Most updates land on the frame already shown; leaving here spares them the catalog lookup in
  // setFrame.
  if (!clip || static_cast<int>(frameIndex) == shown_) return;
  shown_ = static_cast<int>(frameIndex);
  Sprite* sprite = object().get<Sprite>();
  if (!sprite) {
    engine().system<Notices>().once("SpriteAnimation '" + object().name() + "': no Sprite on the object to animate");
    return;
  }
  sprite->setFrame(clip->frames[frameIndex]);
}

// ---------------------------------------------------------------- Button

void Button::awake() { eng::ui::setControlsEnabled(object(), enabled()); }
void Button::onEnable() { eng::ui::setControlsEnabled(object(), true); }

void Button::onDisable() {
  // Releasing first restores size and frame, so a button disabled while held does not stay in its
  // pressed look.
  release();
  eng::ui::setControlsEnabled(object(), false);
}

void Button::onPointerDown() {
  held_ = true;
  if (Sprite* s = object().get<Sprite>()) {
    s->pressScale = pressedScale;
    if (!pressedFrame.empty()) {
      // Saved at the press, not at awake, so release() returns to whatever frame was showing then.
      normalFrame_ = s->frame;
      s->setFrame(pressedFrame);
    }
  }
}

void Button::onPointerUp() { release(); }

void Button::release() {
  // Pointer up and disabling both lead here; held_ lets only the first of them restore the sprite.
  if (!held_) return;
  held_ = false;
  if (Sprite* s = object().get<Sprite>()) {
    s->pressScale = 1;
    if (!pressedFrame.empty() && !normalFrame_.empty()) s->setFrame(normalFrame_);
  }
}

// ---------------------------------------------------------------- registration

void registerSprite2d(eng::Registry& registry) {
  registry.add<Sprite>("Sprite")
      .setting("collection", &Sprite::collection)
      .setting("frame", &Sprite::frame)
      .setting("color", &Sprite::color)
      .setting("scale", &Sprite::scale)
      .setting("sortingOrder", &Sprite::sortingOrder)
      .setting("material", &Sprite::material)
      .setting("tiling", &Sprite::tiling)
      .setting("offset", [](Sprite& s, const nlohmann::json& j) {
        s.ownOffset_ = j.get<eng::Vec2>();
        s.offsetSet_ = true;
      });

  registry.add<SpriteAnimation>("SpriteAnimation")
      .setting("clips",
               [](SpriteAnimation& a, const nlohmann::json& j) {
                 if (!j.is_array()) throw eng::SettingError("clips must be an array");
                 // Cleared so that the setting replaces the list instead of adding to it.
                 a.clips.clear();
                 for (auto& c : j) a.clips.push_back(parseClip(c));
               })
      .setting("defaultClip", &SpriteAnimation::defaultClip)
      .setting("playOnStart", &SpriteAnimation::playOnStart)
      .op("play", [](SpriteAnimation& a) { a.play(); })
      .op("stop", &SpriteAnimation::stop);

  registry.add<TextMesh>("TextMesh")
      .setting("text", &TextMesh::text)
      .setting("size", &TextMesh::size)
      .setting("color", &TextMesh::color)
      .setting("outline", &TextMesh::outline)
      .setting("anchor", [](TextMesh& t, const nlohmann::json& j) { t.anchor = parseAnchor(j); })
      .setting("sortingOrder", &TextMesh::sortingOrder);

  registry.add<Button>("Button")
      .setting("pressedFrame", &Button::pressedFrame)
      .setting("pressedScale", &Button::pressedScale);

  registerGallery(registry);
}

}  // namespace s2d
