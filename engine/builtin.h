#pragma once
namespace eng {
class Registry;
/// Registers the engine's own behaviour types (Camera, Control).
void registerEngineTypes(Registry& registry);
}  // namespace eng
