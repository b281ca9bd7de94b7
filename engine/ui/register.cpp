/*
 * Ties the component names and setting keys used in scene JSON to the UI classes. registerUi hands
 * the registry one builder per class. Plain fields are bound by member pointer, while words and
 * values needing a check or a setter go through a lambda. The parse helpers turn a bad word into a
 * SettingError that lists the allowed ones.
 */
#include "engine/registry.h"

#include <nlohmann/json.hpp>

#include "engine/ui/ui.h"

namespace eng::ui {

namespace {

// Matching is exact, so "Overlay" with a capital throws. A value that is not a string already
// throws in nlohmann's get, as a JSON type error and not a SettingError.
RenderMode parseRenderMode(const nlohmann::json& j) {
  std::string mode = j.get<std::string>();
  if (mode == "overlay") return RenderMode::Overlay;
  if (mode == "camera") return RenderMode::Camera;
  throw SettingError("render mode must be \"overlay\" or \"camera\", not \"" + mode + "\"");
}

// UiSystem::layout sorts by layer before render mode and sortingOrder. A canvas nested in one of
// another layer is laid out on its own, over the whole screen.
Layer parseLayer(const nlohmann::json& j) {
  std::string layer = j.get<std::string>();
  if (layer == "scene") return Layer::Scene;
  if (layer == "banner") return Layer::Banner;
  if (layer == "panel") return Layer::Panel;
  if (layer == "fullScreenAd") return Layer::FullScreenAd;
  throw SettingError("layer must be \"scene\", \"banner\", \"panel\" or \"fullScreenAd\", not \"" + layer + "\"");
}

std::string parseAlignment(const nlohmann::json& j) {
  std::string a = j.get<std::string>();
  if (a != "left" && a != "center" && a != "right") throw SettingError("alignment must be left, center or right");
  return a;
}

// A template because each setter must take the concrete T its builder registers; T needs color and
// raycastTarget members.
template <class T>
void graphicSettings(TypeBuilder<T>& t) {
  t.setting("color", [](T& g, const nlohmann::json& j) {
     g.color = j.get<Color>();
   }).setting("raycastTarget", [](T& g, const nlohmann::json& j) { g.raycastTarget = j.get<bool>(); });
}

}  // namespace

void registerUi(Registry& registry) {
  registry.add<Canvas>("Canvas")
      .setting("renderMode", [](Canvas& c, const nlohmann::json& j) { c.renderMode = parseRenderMode(j); })
      .setting("camera", &Canvas::camera)
      .setting("sortingOrder", &Canvas::sortingOrder)
      .setting("layer", [](Canvas& c, const nlohmann::json& j) { c.layer = parseLayer(j); });

  registry.add<RectTransform>("RectTransform")
      .setting("anchor", &RectTransform::anchor)
      .setting("pivot", &RectTransform::pivot)
      .setting("size", &RectTransform::size);

  auto image = registry.add<Image>("Image");
  graphicSettings(image);
  image.setting("collection", &Image::collection).setting("frame", &Image::frame);

  // Only the shared settings can be given here; no key picks the picture.
  auto raw = registry.add<RawImage>("RawImage");
  graphicSettings(raw);

  auto text = registry.add<Text>("Text");
  graphicSettings(text);
  text.setting("text", &Text::text)
      .setting("fontSize", &Text::fontSize)
      .setting("alignment", [](Text& t, const nlohmann::json& j) { t.alignment = parseAlignment(j); })
      .setting("outline", &Text::outline);

  auto slider = registry.add<Slider>("Slider");
  graphicSettings(slider);
  // "maxValue" sorts before "value" in a scene object, so the clamp sees the maximum.
  slider.setting("maxValue", &Slider::maxValue)
      .setting("value", [](Slider& s, const nlohmann::json& j) { s.setValue(j.get<float>()); })
      .setting("fillColor", &Slider::fillColor)
      .setting("backgroundColor", &Slider::backgroundColor)
      .setting("collection", &Slider::collection)
      .setting("backgroundFrame", &Slider::backgroundFrame)
      .setting("fillFrame", &Slider::fillFrame);

  // Registered as "UIButton", not by its class name, so scenes must use that spelling.
  registry.add<Button>("UIButton").setting("interactable", &Button::interactable).op("click", &Button::click);
}

}  // namespace eng::ui
