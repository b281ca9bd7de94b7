#include "sprite2d/atlas.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace s2d {
namespace {

using nlohmann::json;

// Why a cooked file was refused; the caller adds the file's name.
struct Reject {
  std::string why;
};

const json& member(const json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) throw Reject{where + ": missing \"" + key + "\""};
  return *it;
}

float positiveNumber(const json& object, const char* key, const std::string& where) {
  const json& v = member(object, key, where);
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= 0)
    throw Reject{where + "." + key + ": expected a positive number"};
  return v.get<float>();
}

void readPivot(const json& frame, const std::string& where, AtlasFrame& out) {
  const json& v = member(frame, "pivot", where);
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
      !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
    throw Reject{where + ".pivot: expected [px, py]"};
  out.pivotX = v[0].get<float>();
  out.pivotY = v[1].get<float>();
}

SDL_Rect readRect(const json& frame, const char* key, const std::string& where) {
  const json& v = member(frame, key, where);
  const auto isInt = [](const json& n) { return n.is_number_integer(); };
  if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), isInt))
    throw Reject{where + "." + key + ": expected [x, y, w, h] in whole pixels"};
  const long long x = v[0].get<long long>(), y = v[1].get<long long>();
  const long long w = v[2].get<long long>(), h = v[3].get<long long>();
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > 65536 || y + h > 65536)
    throw Reject{where + "." + key + ": not a rectangle in an atlas"};
  return SDL_Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

void checkInside(const SDL_Rect& r, const SDL_Surface* image, const std::string& where) {
  if (r.x + r.w > image->w || r.y + r.h > image->h)
    throw Reject{where + ": [" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
                 ", " + std::to_string(r.h) + "] lies outside the " + std::to_string(image->w) + "x" +
                 std::to_string(image->h) + " image"};
}

std::vector<AtlasFrame> readFrames(const json& root, const std::string& collection, int scale,
                                   const SDL_Surface* image) {
  if (!root.is_object()) throw Reject{"expected a JSON object"};
  const json& name = member(root, "collection", "root");
  if (!name.is_string()) throw Reject{"collection: expected a string"};
  if (name.get<std::string>() != collection)
    throw Reject{"describes collection \"" + name.get<std::string>() + "\", not \"" + collection + "\""};
  const json& version = member(root, "version", "root");
  if (!version.is_number_integer() || version.get<long long>() != 1)
    throw Reject{"version: expected 1, found " + version.dump()};
  const json& frames = member(root, "frames", "root");
  if (!frames.is_object()) throw Reject{"frames: expected an object"};

  const char* rectKey = scale == 1 ? "rect1" : "rect2";
  std::vector<AtlasFrame> out;
  for (const auto& [frameName, frame] : frames.items()) {
    const std::string where = "frames." + frameName;
    if (!frame.is_object()) throw Reject{where + ": expected an object"};
    AtlasFrame f;
    f.name = frameName;
    f.width = positiveNumber(frame, "w", where);
    f.height = positiveNumber(frame, "h", where);
    readPivot(frame, where, f);
    // Both rects must be sound even though only one is used at this scale.
    const SDL_Rect rects[2] = {readRect(frame, "rect1", where), readRect(frame, "rect2", where)};
    f.rect = rects[scale - 1];
    checkInside(f.rect, image, where + "." + rectKey);
    out.push_back(std::move(f));
  }
  // nlohmann's object is a sorted map already; sorting again keeps find()
  // honest should that ever change.
  std::sort(out.begin(), out.end(), [](const AtlasFrame& a, const AtlasFrame& b) { return a.name < b.name; });
  return out;
}

void fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

std::optional<Atlas> Atlas::load(const std::filesystem::path& cookedArtDir, const std::string& collection, int scale,
                                 std::string* error) {
  const std::filesystem::path jsonPath = cookedArtDir / (collection + ".json");
  const std::filesystem::path pngPath = cookedArtDir / (collection + "@" + std::to_string(scale) + "x.png");
  if (scale != 1 && scale != 2) {
    fail(error, pngPath.string() + ": atlases are cooked at scale 1 or 2, not " + std::to_string(scale));
    return std::nullopt;
  }

  std::ifstream in(jsonPath, std::ios::binary);
  if (!in) {
    fail(error, jsonPath.string() + ": cannot open the atlas description");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  json root;
  try {
    root = json::parse(text.str());
  } catch (const json::exception& e) {
    fail(error, jsonPath.string() + ": not valid JSON: " + e.what());
    return std::nullopt;
  }

  Atlas atlas;
  atlas.collection_ = collection;
  atlas.scale_ = scale;
  SDL_Surface* decoded = IMG_Load(pngPath.string().c_str());
  if (!decoded) {
    fail(error, pngPath.string() + ": cannot load the atlas image: " + IMG_GetError());
    return std::nullopt;
  }
  atlas.surface_.reset(SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(decoded);
  if (!atlas.surface_) {
    fail(error, pngPath.string() + ": cannot convert the atlas image: " + SDL_GetError());
    return std::nullopt;
  }

  try {
    atlas.frames_ = readFrames(root, collection, scale, atlas.surface_.get());
  } catch (const Reject& r) {
    fail(error, jsonPath.string() + ": " + r.why);
    return std::nullopt;
  } catch (const json::exception& e) {
    // Values out of range for their type; the checks above should leave none.
    fail(error, jsonPath.string() + ": " + e.what());
    return std::nullopt;
  }
  return atlas;
}

const AtlasFrame* Atlas::find(std::string_view frame) const {
  const auto it = std::lower_bound(frames_.begin(), frames_.end(), frame,
                                   [](const AtlasFrame& f, std::string_view name) { return f.name < name; });
  return it != frames_.end() && it->name == frame ? &*it : nullptr;
}

std::vector<std::string> Atlas::frameNames() const {
  std::vector<std::string> names;
  names.reserve(frames_.size());
  for (const AtlasFrame& f : frames_) names.push_back(f.name);
  return names;
}

}  // namespace s2d
