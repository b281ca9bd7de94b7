#include "tools/artcook/pack.h"

#include <algorithm>
#include <numeric>

namespace artcook {
namespace {

// Tallest first keeps shelves tight; the index breaks ties so the layout
// never depends on the sort's whims.
std::vector<size_t> packingOrder(const std::vector<PackSize>& sizes) {
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (sizes[a].h != sizes[b].h) return sizes[a].h > sizes[b].h;
    return sizes[a].w > sizes[b].w;
  });
  return order;
}

PackLayout packAtWidth(const std::vector<PackSize>& sizes, const std::vector<size_t>& order,
                       int shelfWidth, int padding) {
  PackLayout layout;
  layout.rects.resize(sizes.size());
  int x = 0, y = 0, shelfHeight = 0;
  for (size_t i : order) {
    const PackSize& s = sizes[i];
    if (x > 0 && x + s.w > shelfWidth) {
      y += shelfHeight + padding;
      x = 0;
      shelfHeight = 0;
    }
    layout.rects[i] = {x, y, s.w, s.h};
    layout.width = std::max(layout.width, x + s.w);
    shelfHeight = std::max(shelfHeight, s.h);
    x += s.w + padding;
  }
  layout.height = y + shelfHeight;
  return layout;
}

// Squarest first (a long strip wastes texture memory on some GPUs), then the
// smallest area, then the narrower, so the choice is always the same.
bool better(const PackLayout& a, const PackLayout& b) {
  const int sideA = std::max(a.width, a.height), sideB = std::max(b.width, b.height);
  if (sideA != sideB) return sideA < sideB;
  const long long areaA = 1LL * a.width * a.height, areaB = 1LL * b.width * b.height;
  if (areaA != areaB) return areaA < areaB;
  return a.width < b.width;
}

}  // namespace

std::optional<PackLayout> packShelves(const std::vector<PackSize>& sizes, int padding, int maxSide) {
  int widest = 0;
  for (const PackSize& s : sizes) {
    if (s.w <= 0 || s.h <= 0) return std::nullopt;
    widest = std::max(widest, s.w);
  }
  if (sizes.empty() || widest > maxSide) return std::nullopt;

  const std::vector<size_t> order = packingOrder(sizes);
  std::optional<PackLayout> best;
  // A few hundred trial widths cost nothing next to rasterising one SVG.
  constexpr int kStep = 16;
  for (int shelfWidth = widest;; shelfWidth = std::min(shelfWidth + kStep, maxSide)) {
    PackLayout layout = packAtWidth(sizes, order, shelfWidth, padding);
    if (layout.height <= maxSide && (!best || better(layout, *best))) best = std::move(layout);
    if (shelfWidth == maxSide) break;
  }
  return best;
}

}  // namespace artcook
