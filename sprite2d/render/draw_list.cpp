/*
 * Gathers the scene's drawable behaviours into a flat list, then sorts it so that painting in list
 * order puts nearer things over farther ones. Entries point at the engine's own behaviours, so the
 * list is usable only while those live.
 */
#include "sprite2d/render/draw_list.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "sprite2d/sprite.h"

namespace s2d {

std::vector<Drawable> worldDrawables(const eng::Engine& engine) {
  std::vector<Drawable> out;
  // One pass in creation order; the stable sort keeps it for ties.
  for (eng::Behaviour* b : engine.behavioursOf<eng::Behaviour>()) {
    if (!b->isActiveAndEnabled()) continue;
    if (auto* s = dynamic_cast<Sprite*>(b))
      out.push_back({Drawable::Kind::Sprite, b, 0, s->sortingOrder});
    else if (auto* t = dynamic_cast<TextMesh*>(b))
      out.push_back({Drawable::Kind::Text, b, 0, t->sortingOrder});
    else if (auto* p = dynamic_cast<eng::ParticleSystem*>(b))
      out.push_back({Drawable::Kind::Particles, b, 0, p->sortingOrder});
  }
  for (Drawable& d : out) d.z = d.behaviour->object().position().z;
  std::stable_sort(out.begin(), out.end(), [](const Drawable& a, const Drawable& b) {
    // Depth 5 goes before depth 2; at equal depth, sorting order 1 goes before 3.
    if (a.z != b.z) return a.z > b.z;
    return a.sortingOrder < b.sortingOrder;
  });
  return out;
}

}  // namespace s2d
