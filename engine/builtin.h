#pragma once
namespace eng {
class Registry;
/// Registers the engine's own behaviour types (Camera, Control, Probe).
void registerEngineTypes(Registry& registry);
}  // namespace eng
