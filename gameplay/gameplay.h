#pragma once
namespace eng {
class Registry;
}
namespace game {
/// Registers every behaviour type of the levels.
void registerGameplay(eng::Registry& registry);
}  // namespace game
