#pragma once
// The looks of the particle presets: one or more emitters each, in world
// units and seconds.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace eng {

struct ParticleEmitter {
  std::vector<std::string> frames;  ///< one is chosen at random per particle
  int burst = 0;                    ///< at the start of every cycle
  float rate = 0;                   ///< per second while emitting
  float lifeMin = 1, lifeMax = 1;
  Vec2 offset;   ///< centre of the spawn box, from the emitter
  Vec2 halfBox;  ///< half extents of the spawn box
  float speedMin = 0, speedMax = 0;
  float direction = 90;              ///< degrees, 90 is up
  float spread = 0;                  ///< plus or minus, degrees
  float gravity = 0;                 ///< units per second², up is positive
  float drag = 0;                    ///< fraction of the speed lost per second
  float sizeMin = 1, sizeMax = 1;    ///< scale of the frame at birth
  float sizeEnd = 1;                 ///< multiplier reached at the end of life
  float spinMax = 0;                 ///< plus or minus, degrees per second
  float wobble = 0;                  ///< sideways sway, units per second
  bool alongVelocity = false;        ///< turn with the flight (drops)
  float fadeIn = 0, fadeOut = 0.3f;  ///< fractions of life
};

struct ParticlePreset {
  std::string name;
  bool loop = false;
  float duration = 1;
  std::vector<ParticleEmitter> emitters;  ///< the first takes the scene's rate and burst
};

/// The preset of that name, or nullptr.
const ParticlePreset* findParticlePreset(std::string_view name);
/// Every preset's name, in a fixed order.
std::vector<std::string> particlePresetNames();

}  // namespace eng
