#pragma once
// The click of a button that has no sound of its own: the menu's click clip,
// at the menu's volume, on a press the button takes (a switched-off button
// stays silent). One kept source plays it for every such button.
#include "engine/behaviour.h"
#include "engine/registry.h"

namespace flow {

class ClickSound : public eng::Behaviour {
 public:
  void onPointerDown() override;
};

/// Plays the click now (the same sound every button gives).
void playClick(eng::Engine& engine);

void registerClickSound(eng::Registry& registry);

}  // namespace flow
