#pragma once
namespace eng {
class Registry;
}
namespace app {
/// Registers every behaviour type of the engine and the game.
void registerAllTypes(eng::Registry& registry);
/// The build's scene list: Main_Menu (0), Selection (1), Level_1 … Level_8 (2 … 9).
const char* const* buildScenes(int* count);
}  // namespace app
