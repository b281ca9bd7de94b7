/*
 * Fills a rectangle with one child object per frame, once, when the behaviour awakes. The
 * catalogue supplies names and sizes, the total count fixes one cell size for all, and each frame
 * is then scaled and placed in its cell.
 */
#include "sprite2d/gallery.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "sprite2d/frame_catalog.h"
#include "sprite2d/sprite.h"
#include <nlohmann/json.hpp>

namespace s2d {

namespace {

struct Entry {
  std::string collection, frame;
  FrameInfo info;
};

// The largest square cell that fits n of them into w × h.
float cellFor(size_t n, float w, float h, int* columns) {
  // Tries every column count. Seven cells in 9.2 × 4.4 give 1.47 with three columns, 2.2 with four
  // and 1.84 with five, so four win. On a tie the fewer columns stay.
  float best = 0;
  for (size_t cols = 1; cols <= n; ++cols) {
    // Rounded up, so a partly filled last row counts: 7 in 3 columns take 3 rows.
    size_t rows = (n + cols - 1) / cols;
    float c = std::min(w / static_cast<float>(cols), h / static_cast<float>(rows));
    if (c > best) {
      best = c;
      *columns = static_cast<int>(cols);
    }
  }
  return best;
}

}  // namespace

void SpriteGallery::awake() {
  FrameCatalog& catalog = FrameCatalog::of(engine());
  std::vector<std::string> names = collections.empty() ? catalog.collections() : collections;
  std::vector<Entry> entries;
  for (const std::string& c : names) {
    std::string error;
    auto* frames = catalog.frames(c, &error);
    if (!frames) {
      // A collection that can't be read is logged and skipped; the others still show.
      engine().log().line("SpriteGallery '" + object().name() + "': " + error);
      continue;
    }
    for (auto& [name, info] : *frames) entries.push_back({c, name, info});
  }
  if (entries.empty()) return;
  int columns = 1;
  float cell = cellFor(entries.size(), area.w, area.h, &columns);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    float col = static_cast<float>(i % static_cast<size_t>(columns));
    float row = static_cast<float>(i / static_cast<size_t>(columns));
    // World y points up and area.y is the lower edge, so rows count down from the top.
    eng::Vec2 centre{area.x + (col + 0.5f) * cell, area.y + area.h - (row + 0.5f) * cell};
    // The longer side decides. With a cell of 2.2 and fill 0.88, a 4 × 2 frame gets 1.936 / 4 =
    // 0.484. The catalogue admits only positive sizes, so the divisor isn't zero.
    float s = std::min(maxScale, cell * fill / std::max(e.info.width, e.info.height));
    // Put the frame's middle, not its pivot, in the middle of the cell.
    float dx = (0.5f - e.info.pivotX) * e.info.width * s, dy = (e.info.pivotY - 0.5f) * e.info.height * s;
    eng::GameObject& o = engine().createObject(e.collection + "/" + e.frame, &object());
    // pivotY counts from the top, so a pivot at the bottom edge (1) moves the object down by half
    // the scaled height.
    o.setPosition({centre.x - dx, centre.y - dy, object().position().z});
    o.setLocalScale({s, s, 1});
    if (auto* sprite = o.add<Sprite>("Sprite")) {
      sprite->collection = e.collection;
      sprite->frame = e.frame;
    }
  }
  shown_ = static_cast<int>(entries.size());
}

void registerGallery(eng::Registry& registry) {
  registry.add<SpriteGallery>("SpriteGallery")
      .setting("collections", &SpriteGallery::collections)
      .setting("area",
               [](SpriteGallery& g, const nlohmann::json& j) {
                 if (!j.is_array() || j.size() != 4) throw eng::SettingError("area must be [x, y, width, height]");
                 g.area = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
                 // Negated so that a NaN fails as well; a zero side would shrink every cell to
                 // nothing.
                 if (!(g.area.w > 0 && g.area.h > 0)) throw eng::SettingError("area needs a positive size");
               })
      .setting("fill", &SpriteGallery::fill)
      .setting("maxScale", &SpriteGallery::maxScale);
}

}  // namespace s2d
