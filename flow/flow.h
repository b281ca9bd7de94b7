#pragma once
// Menus, progress and scene flow: the selection screen and its buttons, the
// main menu, the loading overlay, the exit dialog, privacy and consent, the
// music keeper and the grown-up gate.
namespace eng {
class Registry;
}

namespace flow {

void registerFlow(eng::Registry& registry);

}  // namespace flow
