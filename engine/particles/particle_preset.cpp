/*
 * Builds a fixed table of particle looks once, on first use, and serves it by name. Since the
 * table never changes afterwards, the pointers from findParticlePreset stay valid until the
 * program shuts down, and an unknown name gives nullptr. In each entry the emitter order matters:
 * the scene's rate and burst act on the first one, while later ones keep the numbers given here.
 */
#include "engine/particles/particle_preset.h"

namespace eng {

namespace {

std::vector<ParticlePreset> makePresets() {
  std::vector<ParticlePreset> all;

  {  // A trail of bubbles that wobble up and fade.
    ParticleEmitter e;
    e.frames = {"bubble"};
    e.rate = 8;
    e.lifeMin = 1.4f, e.lifeMax = 2.2f;
    e.halfBox = {0.25f, 0.08f};
    e.speedMin = 0.5f, e.speedMax = 0.9f;
    e.spread = 20;
    // Lift and drag balance at 0.3 / 0.4 = 0.75 units per second, so slow bubbles speed up and
    // fast ones slow down.
    e.gravity = 0.3f;
    e.drag = 0.4f;
    e.sizeMin = 0.6f, e.sizeMax = 1.2f, e.sizeEnd = 1.25f;
    e.wobble = 0.5f;
    e.fadeIn = 0.1f, e.fadeOut = 0.3f;
    all.push_back({"bubbles", true, 1, {e}});
  }
  {  // Drops thrown up in a fan that fall back.
    ParticleEmitter e;
    e.frames = {"drop"};
    e.burst = 16;
    e.lifeMin = 0.55f, e.lifeMax = 0.9f;
    e.halfBox = {0.3f, 0.02f};
    e.speedMin = 2.2f, e.speedMax = 3.6f;
    e.spread = 45;
    // The fastest drop, thrown straight up at 3.6, peaks after 3.6 / 9 = 0.4 seconds, about 0.7
    // units up.
    e.gravity = -9;
    e.sizeMin = 0.9f, e.sizeMax = 1.4f, e.sizeEnd = 0.7f;
    e.alongVelocity = true;
    e.fadeOut = 0.25f;
    all.push_back({"splash", false, 0.2f, {e}});
  }
  {  // Water falling back after a leap: a shower of drops from above the emitter.
    ParticleEmitter e;
    e.frames = {"drop"};
    // Over the 1.2 second play this makes about 36 * 1.2 = 43 drops.
    e.rate = 36;
    e.lifeMin = 0.6f, e.lifeMax = 0.9f;
    e.offset = {0, 1.0f};
    e.halfBox = {1.1f, 0.2f};
    e.speedMin = 0.5f, e.speedMax = 1.5f;
    e.direction = -90;
    e.spread = 4;
    e.gravity = -6;
    e.sizeMin = 0.8f, e.sizeMax = 1.1f;
    e.alongVelocity = true;
    e.fadeIn = 0.1f, e.fadeOut = 0.2f;
    all.push_back({"rain", false, 1.2f, {e}});
  }
  {  // Confetti bursting up with a few sparkles: the level is done.
    ParticleEmitter confetti;
    confetti.frames = {"confetti_1", "confetti_2", "confetti_3", "confetti_4"};
    confetti.burst = 48;
    confetti.lifeMin = 1.6f, confetti.lifeMax = 2.6f;
    confetti.halfBox = {0.3f, 0.1f};
    confetti.speedMin = 3, confetti.speedMax = 6;
    confetti.spread = 35;
    confetti.gravity = -4;
    confetti.drag = 1.1f;
    confetti.sizeMin = 1, confetti.sizeMax = 1.6f;
    confetti.spinMax = 400;
    confetti.wobble = 0.4f;
    confetti.fadeOut = 0.25f;
    ParticleEmitter sparkles;
    sparkles.frames = {"sparkle"};
    sparkles.burst = 8;
    sparkles.lifeMin = 0.6f, sparkles.lifeMax = 1.0f;
    sparkles.halfBox = {0.8f, 0.6f};
    // No speed is set, so these twinkle in place around a point 1.2 units above the emitter.
    sparkles.offset = {0, 1.2f};
    sparkles.sizeMin = 0.5f, sparkles.sizeMax = 0.9f, sparkles.sizeEnd = 0.2f;
    sparkles.fadeIn = 0.2f, sparkles.fadeOut = 0.5f;
    all.push_back({"fanfare", false, 0.2f, {confetti, sparkles}});
  }
  {  // A ball pops: a ring that grows and fades, and a few sparkles flying off.
    ParticleEmitter ring;
    ring.frames = {"pop_ring"};
    ring.burst = 1;
    ring.lifeMin = ring.lifeMax = 0.35f;
    ring.sizeMin = ring.sizeMax = 0.5f;
    // A multiplier on the birth size: the ring grows from 0.5 to 0.5 * 3.2 = 1.6.
    ring.sizeEnd = 3.2f;
    ring.fadeOut = 0.7f;
    ParticleEmitter bits;
    bits.frames = {"sparkle", "drop"};
    bits.burst = 8;
    bits.lifeMin = 0.35f, bits.lifeMax = 0.55f;
    bits.speedMin = 1.4f, bits.speedMax = 2.4f;
    // Plus or minus 180 covers the full circle, so the default direction has no effect.
    bits.spread = 180;
    bits.drag = 2;
    bits.sizeMin = 0.5f, bits.sizeMax = 0.8f, bits.sizeEnd = 0.4f;
    bits.spinMax = 180;
    bits.fadeOut = 0.5f;
    all.push_back({"pop", false, 0.1f, {ring, bits}});
  }
  {  // Twinkles around the emitter (a star earned, a button calling).
    ParticleEmitter e;
    e.frames = {"sparkle"};
    e.rate = 7;
    e.lifeMin = 0.5f, e.lifeMax = 0.9f;
    e.halfBox = {0.5f, 0.5f};
    e.speedMax = 0.15f;
    e.spread = 180;
    e.sizeMin = 0.5f, e.sizeMax = 1.0f, e.sizeEnd = 0.3f;
    e.spinMax = 90;
    // Full opacity lasts only from 40% to 50% of life, which makes the twinkle.
    e.fadeIn = 0.4f, e.fadeOut = 0.5f;
    all.push_back({"sparkle", true, 1, {e}});
  }
  return all;
}

const std::vector<ParticlePreset>& presets() {
  // A function-local static is initialized once even if threads race to the first call.
  static const std::vector<ParticlePreset> all = makePresets();
  return all;
}

}  // namespace

const ParticlePreset* findParticlePreset(std::string_view name) {
  for (const ParticlePreset& p : presets())
    if (p.name == name) return &p;
  return nullptr;
}

std::vector<std::string> particlePresetNames() {
  std::vector<std::string> names;
  for (const ParticlePreset& p : presets()) names.push_back(p.name);
  return names;
}

}  // namespace eng
