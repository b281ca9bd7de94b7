#pragma once
namespace eng {
class Registry;
}
namespace fx {
/// Registers every decoration behaviour (wobbles, spins, bobbing arrows, scrolling backgrounds, ...).
void registerEffects(eng::Registry& registry);
}  // namespace fx
