#pragma once
// Triggers passed clean through between two steps. Box2D tests overlaps only
// where bodies stand at each step, so a small body moved fast (by a tween, a
// drag or its own speed) could skip a thin trigger; a linear cast along the
// way finds what it crossed.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <utility>
#include <vector>

namespace eng::physics_detail {

using FixturePair = std::pair<b2Fixture*, b2Fixture*>;

/// Adds to `out` each pair (a fixture of `body`, a fixture of another body)
/// that `counts` accepts and that touched neither at `from` (as Box2D's
/// contacts say) nor where the body is now, but met on the straight way
/// between. A move longer than `maxDistance` is a teleport and crosses nothing.
/// `nearby` is scratch space the caller keeps, so a step allocates nothing.
void findPassed(const b2World& world, b2Body& body, const b2Transform& from, float maxDistance,
                bool (*counts)(const b2Fixture*, const b2Fixture*), std::vector<b2Fixture*>& nearby,
                std::vector<FixturePair>& out);

}  // namespace eng::physics_detail
