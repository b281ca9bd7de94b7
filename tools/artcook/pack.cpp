#include "tools/artcook/pack.h"

#include <algorithm>
#include <numeric>

namespace artcook {
namespace {

// Tallest first keeps the skyline flat; the index breaks ties so the layout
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

// Skyline packing at one atlas width: each frame goes where its bottom edge
// ends highest (y grows down), leftmost on ties. The skyline is the lowest
// free row of every column span, left to right.
std::optional<PackLayout> packAtWidth(const std::vector<PackSize>& sizes, const std::vector<size_t>& order,
                                      int width, int padding, int maxSide) {
  struct Span {
    int x, y, w;
  };
  std::vector<Span> sky{{0, 0, width + padding}};
  PackLayout layout;
  layout.rects.resize(sizes.size());
  for (size_t i : order) {
    const int w = sizes[i].w + padding, h = sizes[i].h + padding;
    int bestY = 0, bestX = 0;
    size_t bestAt = sky.size();
    for (size_t a = 0; a < sky.size(); ++a) {
      const int x = sky[a].x;
      if (x + w > width + padding) break;
      int y = 0;
      for (size_t b = a; b < sky.size() && sky[b].x < x + w; ++b) y = std::max(y, sky[b].y);
      if (bestAt == sky.size() || y < bestY) bestY = y, bestX = x, bestAt = a;  // spans run left to right
    }
    if (bestAt == sky.size() || bestY + sizes[i].h > maxSide) return std::nullopt;
    layout.rects[i] = {bestX, bestY, sizes[i].w, sizes[i].h};
    layout.width = std::max(layout.width, bestX + sizes[i].w);
    layout.height = std::max(layout.height, bestY + sizes[i].h);
    // The new span covers [bestX, bestX + w); cut what it overlaps.
    std::vector<Span> next;
    for (const Span& sp : sky) {
      const int end = sp.x + sp.w;
      if (end <= bestX || sp.x >= bestX + w) {
        next.push_back(sp);
        continue;
      }
      if (sp.x < bestX) next.push_back({sp.x, sp.y, bestX - sp.x});
      if (sp.x <= bestX) next.push_back({bestX, bestY + h, w});
      if (end > bestX + w) next.push_back({bestX + w, sp.y, end - bestX - w});
    }
    sky.clear();
    for (const Span& sp : next)
      if (!sky.empty() && sky.back().y == sp.y) sky.back().w += sp.w;
      else sky.push_back(sp);
  }
  return layout;
}

// The smallest area first: every pixel of an atlas is decoded at start-up and
// held as texture memory. Then the squarer, then the narrower, so the choice
// is always the same. Neither side passes maxSide, so a phone's GPU takes it.
bool better(const PackLayout& a, const PackLayout& b) {
  const long long areaA = 1LL * a.width * a.height, areaB = 1LL * b.width * b.height;
  if (areaA != areaB) return areaA < areaB;
  const int sideA = std::max(a.width, a.height), sideB = std::max(b.width, b.height);
  if (sideA != sideB) return sideA < sideB;
  return a.width < b.width;
}

}  // namespace

std::optional<PackLayout> packAtlas(const std::vector<PackSize>& sizes, int padding, int maxSide) {
  int widest = 0;
  for (const PackSize& s : sizes) {
    if (s.w <= 0 || s.h <= 0) return std::nullopt;
    widest = std::max(widest, s.w);
  }
  if (sizes.empty() || widest > maxSide) return std::nullopt;

  const std::vector<size_t> order = packingOrder(sizes);
  std::optional<PackLayout> best;
  // A few hundred trial widths cost nothing next to rasterising one SVG.
  constexpr int kStep = 4;
  for (int width = widest;; width = std::min(width + kStep, maxSide)) {
    std::optional<PackLayout> layout = packAtWidth(sizes, order, width, padding, maxSide);
    if (layout && (!best || better(*layout, *best))) best = std::move(layout);
    if (width == maxSide) break;
  }
  return best;
}

}  // namespace artcook
