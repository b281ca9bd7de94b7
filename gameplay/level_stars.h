#pragma once
// What a child sees at a level's end beyond the lit "next": the stars just
// earned popping in beside it, and, after the last level, a celebration.
#include "gameplay/lookup.h"

namespace game {

/// Pops in "star_1" to "star_3" one after another: full for the `earned`
/// stars of this run, empty for the rest.
void revealStars(eng::Engine& engine, Lookup& find, int earned);

/// The closing screen's celebration: "celebration" grows in, its particles
/// play, and the small stars beside the gone "next" make way.
void celebrate(eng::Engine& engine, Lookup& find);

}  // namespace game
