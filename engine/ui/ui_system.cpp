#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/control.h"
#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace eng::ui {

namespace {

// What a parent hands down to its children: its rectangle and the product of the local scales so
// far.
struct Frame {
  Rect rect;
  Vec2 scale;
};

// The object's rectangle from its parent's.
Frame place(const GameObject& o, const Frame& parent) {
  Vec3 lp = o.localPosition(), ls = o.localScale();
  Vec2 scale{parent.scale.x * ls.x, parent.scale.y * ls.y};
  const RectTransform* rt = o.get<RectTransform>();
  Vec2 anchor = rt ? rt->anchor : Vec2{0.5f, 0.5f};
  Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
  // A RectTransform's size is unscaled and needs the accumulated scale; the parent's rectangle is
  // scaled already, so a plain group applies just its own.
  Vec2 size = rt ? Vec2{rt->size.x * scale.x, rt->size.y * scale.y} : Vec2{parent.rect.w * ls.x, parent.rect.h * ls.y};
  // The offset uses the parent's scale, so scaling an element does not shift its pivot point.
  // Parent at (100, 50), 400 x 200, anchor and pivot (1, 1), local position (-10, -10), size 80 x
  // 40, scales 1: the pivot lands on (490, 240) and the rectangle starts at (410, 200).
  Vec2 at{parent.rect.x + anchor.x * parent.rect.w + lp.x * parent.scale.x,
          parent.rect.y + anchor.y * parent.rect.h + lp.y * parent.scale.y};
  return {{at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y}, scale};
}

// The canvas whose layout `c` is part of: the nearest one above it, or none
// (it is laid out on its own) when there is none or its layer differs.
const Canvas* enclosing(const Canvas& c) {
  for (const GameObject* p = c.object().parent(); p; p = p->parent())
    if (const Canvas* outer = p->get<Canvas>()) return outer->layer == c.layer ? outer : nullptr;
  return nullptr;
}

void collect(GameObject& o, const Frame& frame, Canvas& canvas, std::vector<Placed>& out) {
  if (!o.activeInHierarchy()) return;
  if (Canvas* inner = o.get<Canvas>(); inner && inner != &canvas) {
    // A canvas below this one brings its own enabled flag; one on a layer of
    // its own is laid out apart.
    if (!inner->isActiveAndEnabled() || inner->layer != canvas.layer) return;
  }
  bool any = false;
  for (auto& b : o.behaviours())
    if (auto* g = dynamic_cast<Graphic*>(b.get()); g && g->isActiveAndEnabled()) {
      out.push_back({&o, g, &canvas, frame.rect, frame.scale});
      any = true;
    }
  if (!any)
    if (Button* button = o.get<Button>(); button && button->isActiveAndEnabled())
      out.push_back({&o, nullptr, &canvas, frame.rect, frame.scale});
  for (GameObject* c : o.children()) collect(*c, place(*c, frame), canvas, out);
}

// Gives a mirrored rectangle positive sides over the same area: x 50, w -20 becomes x 30, w 20.
Rect normalised(Rect r) {
  if (r.w < 0) r = {r.x + r.w, r.y, -r.w, r.h};
  if (r.h < 0) r = {r.x, r.y + r.h, r.w, -r.h};
  return r;
}

}  // namespace

std::vector<Placed> UiSystem::layout() const {
  std::vector<Canvas*> roots;
  for (Canvas* c : engine_.behavioursOf<Canvas>()) {
    if (!c->isActiveAndEnabled() || !c->visibleThroughCamera()) continue;
    // Canvases inside another canvas of their layer are laid out as part of it.
    if (!enclosing(*c)) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    if (a->layer != b->layer) return a->layer < b->layer;
    bool aOver = a->renderMode == RenderMode::Overlay, bOver = b->renderMode == RenderMode::Overlay;
    if (aOver != bOver) return !aOver;
    return a->sortingOrder < b->sortingOrder;
  });
  std::vector<Placed> out;
  const Frame screen{{0, 0, kScreenWidth, kScreenHeight}, {1, 1}};
  for (Canvas* c : roots) {
    GameObject& root = c->object();
    // The canvas object itself covers the screen; its transform is not used.
    for (auto& b : root.behaviours())
      if (auto* g = dynamic_cast<Graphic*>(b.get()); g && g->isActiveAndEnabled())
        out.push_back({&root, g, c, screen.rect, screen.scale});
    for (GameObject* child : root.children()) collect(*child, place(*child, screen), *c, out);
  }
  return out;
}

std::optional<System::Hit> UiSystem::pick(Vec2 screen) {
  std::vector<Placed> placed = layout();
  for (size_t i = placed.size(); i-- > 0;) {
    const Placed& p = placed[i];
    bool catches = p.graphic ? p.graphic->raycastTarget : true;
    if (!catches || !normalised(p.rect).contains(screen)) continue;
    // The press goes to the nearest object up the tree that reacts to it.
    GameObject* target = p.object;
    for (GameObject* o = p.object; o; o = o->parent()) {
      if (o->get<Button>() || o->get<Control>()) {
        target = o;
        break;
      }
      if (o == &p.canvas->object()) break;
    }
    // Any canvas lies over the world; the layout's order settles the rest.
    float base = -1e6f;
    return Hit{target, base - static_cast<float>(i)};
  }
  return std::nullopt;
}

std::optional<Vec2> UiSystem::screenCentre(GameObject& object) {
  for (const Placed& p : layout())
    if (p.object == &object) return normalised(p.rect).centre();
  return std::nullopt;
}

}  // namespace eng::ui
