#pragma once
// A small particle emitter that draws: bubbles, splashes, rain, a fanfare
// burst, a pop, sparkles. The look comes from a preset name; settings may
// adjust it (a scene's rate, burst, duration or loop wins over the preset's).
// Particles live in world space, are simulated in update() with game time
// and the engine's seeded random source (so runs replay exactly), and are
// drawn from the "fx" art collection at the system's depth.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math.h"

namespace eng {

class Registry;
struct ParticlePreset;

struct Particle {
  Vec2 position;  ///< world units
  Vec2 velocity;  ///< world units per second
  float age = 0, life = 1;
  float size = 1;       ///< scale of the frame at birth
  float rotation = 0;   ///< degrees, counter-clockwise
  float spin = 0;       ///< degrees per second
  float phase = 0;      ///< of the sideways wobble
  uint8_t emitter = 0;  ///< which emitter of the preset made it
  uint8_t frame = 0;    ///< index into that emitter's frames
};

class ParticleSystem : public Behaviour {
 public:
  // Settings.
  std::string preset = "bubbles";  ///< "bubbles", "splash", "rain", "fanfare", "pop", "sparkle"
  bool playOnAwake = false;
  bool loop = false;
  float duration = 1;  ///< seconds of emission for one play (loop: repeats)
  float rate = 20;     ///< particles per second while emitting
  int burst = 0;       ///< particles emitted at once on play (and each loop)
  Color color{1, 1, 1, 1};
  int sortingOrder = 0;  ///< drawn after lower orders at the same depth
  std::string collection = "fx";

  void play();
  /// Stops emitting; the particles in flight live out their lives.
  void stop();
  /// Stops and removes every particle at once.
  void clear();
  bool isPlaying() const { return playing_; }
  int plays() const { return plays_; }

  void awake() override;
  void update() override;

  // Drawing.
  const std::vector<Particle>& particles() const { return particles_; }
  const std::string& frameOf(const Particle& p) const;
  /// Scale of the frame now (its size over its life).
  float scaleOf(const Particle& p) const;
  /// Colour now: the system's colour with the fade in and out.
  Color colorOf(const Particle& p) const;

  /// Scene settings that override the preset (set by the scene loader).
  enum Override : unsigned { kRate = 1, kBurst = 2, kDuration = 4, kLoop = 8 };
  void markOverride(unsigned what) { overrides_ |= what; }

 protected:
  bool playing_ = false;
  int plays_ = 0;
  double startedAt_ = 0;

 private:
  void applyPreset();
  void startCycle();
  void emit(size_t emitter);
  void simulate(float dt);

  const ParticlePreset* look_ = nullptr;
  std::string appliedPreset_;
  unsigned overrides_ = 0;
  bool emitting_ = false;
  bool stopped_ = false;
  float cycleTime_ = 0;
  std::vector<float> emitDebt_;  // fractional particles owed per emitter
  std::vector<Particle> particles_;
};

void registerParticles(Registry& registry);

}  // namespace eng
