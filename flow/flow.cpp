/*
 * Passes one registry to each part of the flow in turn, so a single call is enough to register
 * them all.
 */
#include "flow/flow.h"

#include "flow/click_sound.h"
#include "flow/exit_dialog.h"
#include "flow/grown_up_gate.h"
#include "flow/loading.h"
#include "flow/main_menu.h"
#include "flow/music.h"
#include "flow/privacy.h"
#include "flow/selection.h"

namespace flow {

void registerFlow(eng::Registry& registry) {
  registerSelection(registry);
  registerMainMenu(registry);
  registerLoading(registry);
  registerExitDialog(registry);
  registerPrivacy(registry);
  registerMusic(registry);
  registerGrownUpGate(registry);
  registerClickSound(registry);
}

}  // namespace flow
