/*
 * Turns scene JSON into rendered text images in one file. sceneTexts() first gathers the camera
 * sizes, then walks the object tree and emits a request for each text at each pixel size it may
 * need. cook() renders those requests, skipping repeats across scenes, and collects the pixels in
 * a Writer whose bytes are written at the end. Malformed scenes throw inside sceneTexts(), and
 * cook() turns that into an error naming the file.
 */
#include "tools/textcook/cook_texts.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <set>

#include "engine/camera.h"
#include "engine/registry.h"
#include "sprite2d/render/cooked_texts.h"
#include "sprite2d/render/font_file.h"
#include "sprite2d/render/text_render.h"

namespace textcook {

using nlohmann::json;

namespace {

// The component of that type on an object, or nullptr.
const json* component(const json& object, const char* type) {
  if (auto c = object.find("components"); c != object.end() && c->is_array())
    for (const json& b : *c)
      if (b.is_object() && b.value("type", "") == type) return &b;
  return nullptr;
}

// The fallback stands in only for a missing key; a value of the wrong type throws instead of being
// replaced.
template <class T>
T setting(const json& c, const char* key, T fallback) {
  if (auto it = c.find(key); it != c.end()) return it->get<T>();
  return fallback;
}

// The scale may be missing (1), a single number for all axes, or a vector, of which y counts.
float scaleY(const json& object) {
  auto s = object.find("scale");
  if (s == object.end()) return 1;
  if (s->is_number()) return s->get<float>();
  return s->get<eng::Vec3>().y;
}

// Collects requests depth first. TextMesh sizes depend on the cameras, Text sizes on the canvas
// scale, so the two are handled apart.
struct Walk {
  std::vector<float> pixelsPerUnit;  // one per camera and output scale
  std::vector<Request> out;

  // `uiScale`: the accumulated y scale under a canvas, or < 0 outside any.
  void object(const json& o, float uiScale) {
    if (const json* t = component(o, "TextMesh")) {
      std::string text = setting<std::string>(*t, "text", "");
      float size = setting(*t, "size", 0.5f);
      eng::Color fill = setting(*t, "color", eng::Color{1, 1, 1, 1});
      eng::Color outline = setting(*t, "outline", eng::Color{0, 0, 0, 0});
      for (float ppu : pixelsPerUnit) out.push_back({text, s2d::meshTextPixels(size, ppu), fill, outline});
    }
    // A canvas root covers the screen and its own transform is not used.
    bool root = uiScale < 0 && component(o, "Canvas");
    // The scale for this object's Text and its children: 1 at a canvas root, -1 outside any
    // canvas, otherwise the inherited value. Under a root, a child with scale 0.5 gets 0.5 and its
    // own child with scale 2 gets 0.5 * 2 = 1. A Canvas inside another is treated as an ordinary
    // object.
    float below = root ? 1 : uiScale < 0 ? -1 : uiScale;
    // A Text outside any canvas yields no request; one on the canvas root itself does.
    if (const json* t = component(o, "Text"); t && !(uiScale < 0 && !root)) {
      std::string text = setting<std::string>(*t, "text", "");
      float fontSize = setting(*t, "fontSize", 32.0f);
      eng::Color fill = setting(*t, "color", eng::Color{1, 1, 1, 1});
      eng::Color outline = setting(*t, "outline", eng::Color{0, 0, 0, 0});
      for (float s : kOutputScales) out.push_back({text, s2d::uiTextPixels(fontSize, below, s), fill, outline});
    }
    if (auto c = o.find("children"); c != o.end() && c->is_array())
      for (const json& child : *c) object(child, below < 0 ? -1 : below * scaleY(child));
  }
};

// Looks through the whole tree. The set merges cameras of equal size, which would only repeat the
// same requests.
void cameras(const json& o, std::set<float>& sizes) {
  if (const json* c = component(o, "Camera")) sizes.insert(setting(*c, "orthographicSize", eng::Camera{}.orthographicSize));
  if (auto c = o.find("children"); c != o.end() && c->is_array())
    for (const json& child : *c) cameras(child, sizes);
}

}  // namespace

std::vector<Request> sceneTexts(const json& scene) {
  const json& objects = scene.at("objects");
  std::set<float> sizes;
  for (const json& o : objects) cameras(o, sizes);
  if (sizes.empty()) sizes.insert(eng::Camera{}.orthographicSize);
  Walk walk;
  // Two different camera sizes and two output scales make four values, so each TextMesh yields
  // four requests.
  for (float size : sizes)
    for (float s : kOutputScales) walk.pixelsPerUnit.push_back(s2d::pixelsPerUnit(size, s));
  for (const json& o : objects) walk.object(o, -1);
  return walk.out;
}

bool cook(const std::vector<std::filesystem::path>& scenes, const std::string& fontPath,
          const std::filesystem::path& out, Result* result, std::string* error) {
  std::string why;
  const s2d::TtfApi* ttf = s2d::ttfLibrary(&why);
  if (!ttf) {
    *error = why;
    return false;
  }
  s2d::textfile::Writer writer;
  writer.fontPath = fontPath;
  if (!s2d::stampFontFile(fontPath, writer.font)) {
    *error = "no font file at '" + fontPath + "'";
    return false;
  }
  s2d::FontSet fonts(*ttf, fontPath);
  // Shared by all scenes, so a text that appears in several with the same key is rendered once.
  std::set<std::string> done;
  for (const auto& file : scenes) {
    std::vector<Request> texts;
    try {
      std::ifstream in(file);
      texts = sceneTexts(json::parse(in));
    } catch (const std::exception& e) {
      *error = file.string() + ": " + e.what();
      return false;
    }
    for (const Request& r : texts) {
      s2d::TextStyle style = s2d::textStyle(r.px, r.fill, r.outline);
      // Nothing to draw, so no entry is made.
      if (r.text.empty() || style.px == 0) continue;
      std::string key = s2d::textKey(r.text, style);
      if (!done.insert(key).second) continue;
      SDL_Surface* s = fonts.render(r.text, style, &why);
      if (!s) {
        *error = file.string() + ": " + why;
        return false;
      }
      // Rows packed tightly, whatever the surface's pitch.
      std::string pixels(size_t(s->w) * s->h * 4, '\0');
      for (int y = 0; y < s->h; ++y)
        std::memcpy(pixels.data() + size_t(y) * s->w * 4, static_cast<const char*>(s->pixels) + size_t(y) * s->pitch,
                    size_t(s->w) * 4);
      writer.add(key, static_cast<uint32_t>(s->w), static_cast<uint32_t>(s->h), pixels.data());
      SDL_FreeSurface(s);
    }
  }
  std::string bytes = writer.bytes();
  // Written beside the target and renamed at the end, so a failed write leaves an earlier `out` as
  // it was. The inner block closes the stream before the rename.
  std::filesystem::path partial = out;
  partial += ".part";
  {
    std::ofstream o(partial, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!o) {
      *error = "can't write " + partial.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, out, ec);
  if (ec) {
    *error = "can't write " + out.string() + ": " + ec.message();
    return false;
  }
  // `result` may be null; `error` may not, as failures write to it.
  if (result) *result = {writer.texts.size(), bytes.size(), fontPath};
  return true;
}

}  // namespace textcook
