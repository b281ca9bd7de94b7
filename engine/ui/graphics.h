#pragma once
// The UI elements that draw: images (a sprite frame, a sprite cut from a
// texture, or a plain colour rectangle), raw images (a whole texture), texts
// and sliders. A disabled element is neither drawn nor hit by the pointer.
#include <memory>
#include <string>

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/ui/texture.h"

namespace eng::ui {

class Graphic : public Behaviour {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;  ///< catches the pointer (and so hides what lies behind it)

  void setColor(Color c) { color = c; }
  void awake() override;
};

class Image : public Graphic {
 public:
  std::string collection;                 ///< art collection of `frame`
  std::string frame;                      ///< empty, and no sprite: a colour rectangle
  std::shared_ptr<TextureSprite> sprite;  ///< wins over the frame when set

  void setSprite(std::shared_ptr<TextureSprite> s) { sprite = std::move(s); }
  void setFrame(std::string collectionName, std::string frameName) {
    collection = std::move(collectionName);
    frame = std::move(frameName);
    sprite.reset();
  }
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;  ///< nothing is drawn until one is set
  void setTexture(std::shared_ptr<Texture> t) { texture = std::move(t); }
};

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 32;               ///< canvas pixels
  std::string alignment = "center";  ///< "left", "center" or "right" within the rectangle
  Color outline{0, 0, 0, 0};         ///< alpha 0: none

  void setText(std::string t) { text = std::move(t); }
};

/// A progress bar: the fill grows from the left with value / maxValue.
class Slider : public Graphic {
 public:
  Slider() { raycastTarget = false; }
  float maxValue = 1;
  Color fillColor{0.3f, 0.85f, 0.35f, 1};
  Color backgroundColor{1, 1, 1, 0.6f};
  std::string collection;  ///< optional art for the bar
  std::string backgroundFrame;
  std::string fillFrame;

  float value() const { return value_; }
  /// Clamped to [0, maxValue].
  void setValue(float v);
  /// value / maxValue, in [0, 1].
  float fraction() const;

 private:
  float value_ = 0;
};

}  // namespace eng::ui
