#pragma once

namespace ads {

/// The kind of scene a placement stands in. A scene may set another number;
/// such a value names no kind.
enum class ActiveScene : int { MainMenu = 0, Selection = 1, Level = 2, Gameplay = 3 };

}  // namespace ads
