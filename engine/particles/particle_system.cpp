/*
 * Plays a particle preset: play() starts a cycle with its bursts, and each update() first moves
 * and ages the living particles, then emits what the rates owe and ends or restarts the cycle.
 * applyPreset() has to set look_ and size emitDebt_ before a cycle can start, which awake() and
 * play() see to. With an unknown preset look_ is null and nothing is emitted. Drawing works out
 * frame, scale and colour from the particle's stored state.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/particles/particle_preset.h"
#include <nlohmann/json.hpp>

namespace eng {

namespace {
constexpr size_t kMaxParticles = 300;  // a runaway rate must not eat a frame
// A scene's rate and burst; far beyond anything that can live at once.
constexpr float kMaxRate = 10000;
constexpr int kMaxBurst = 1000;
const std::string kNoFrame;
}  // namespace

void ParticleSystem::applyPreset() {
  // Noted even when the lookup fails, so play() tries again only after the name has changed.
  appliedPreset_ = preset;
  look_ = findParticlePreset(preset);
  if (!look_) {
    engine().log().line("ParticleSystem '" + object().name() + "': no preset named '" + preset + "'");
    return;
  }
  const ParticleEmitter& first = look_->emitters.front();
  // A value written without markOverride() is replaced by the preset's whenever a preset is
  // applied.
  if (!(overrides_ & kRate)) rate = first.rate;
  if (!(overrides_ & kBurst)) burst = first.burst;
  if (!(overrides_ & kDuration)) duration = look_->duration;
  if (!(overrides_ & kLoop)) loop = look_->loop;
  emitDebt_.assign(look_->emitters.size(), 0.0f);
}

void ParticleSystem::awake() {
  applyPreset();
  if (playOnAwake) play();
}

void ParticleSystem::play() {
  if (preset != appliedPreset_) applyPreset();
  ++plays_;
  startedAt_ = engine().time().time;
  stopped_ = false;
  if (!look_) {
    emitting_ = playing_ = false;
    return;
  }
  emitting_ = playing_ = true;
  startCycle();
}

// stopped_ makes isPlaying() false at once, while a cycle that simply runs out counts as playing
// until its last particle dies.
void ParticleSystem::stop() {
  emitting_ = false;
  stopped_ = true;
  playing_ = false;
}

void ParticleSystem::clear() {
  stop();
  particles_.clear();
}

void ParticleSystem::startCycle() {
  cycleTime_ = 0;
  std::fill(emitDebt_.begin(), emitDebt_.end(), 0.0f);
  for (size_t i = 0; i < look_->emitters.size(); ++i) {
    // The first emitter uses the system's own burst, which already holds the preset's or the
    // scene's number.
    int n = i == 0 ? burst : look_->emitters[i].burst;
    for (int k = 0; k < n && particles_.size() < kMaxParticles; ++k) emit(i);
  }
}

void ParticleSystem::emit(size_t index) {
  if (particles_.size() >= kMaxParticles) return;
  const ParticleEmitter& e = look_->emitters[index];
  // The order and number of draws below are part of a replay: adding, dropping or swapping one
  // changes the values drawn after it.
  Random& rnd = engine().random();
  Vec3 at = object().position();
  Particle p;
  p.emitter = static_cast<uint8_t>(index);
  p.frame = static_cast<uint8_t>(rnd.range(0, static_cast<int>(e.frames.size())));
  p.position = {at.x + e.offset.x + rnd.range(-e.halfBox.x, e.halfBox.x),
                at.y + e.offset.y + rnd.range(-e.halfBox.y, e.halfBox.y)};
  float speed = rnd.range(e.speedMin, e.speedMax);
  float angle = (e.direction + rnd.range(-e.spread, e.spread)) * kDegToRad;
  p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
  // The floor keeps life above zero, since scaleOf() and colorOf() divide by it.
  p.life = std::max(0.05f, rnd.range(e.lifeMin, e.lifeMax));
  p.size = rnd.range(e.sizeMin, e.sizeMax);
  p.spin = rnd.range(-e.spinMax, e.spinMax);
  p.rotation = e.spinMax > 0 ? rnd.range(0.0f, 360.0f) : 0;
  p.phase = rnd.range(0.0f, 6.2831853f);
  // A drop falling straight down has a direction of -90, so it gets rotation 0.
  if (e.alongVelocity) p.rotation = std::atan2(p.velocity.y, p.velocity.x) * kRadToDeg + 90;
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  for (Particle& p : particles_) {
    const ParticleEmitter& e = look_->emitters[p.emitter];
    p.age += dt;
    p.velocity.y += e.gravity * dt;
    // With drag 2 and a step of 0.1 this keeps 0.8 of the speed; without the floor a long step
    // would turn the flight around.
    float keep = std::max(0.0f, 1 - e.drag * dt);
    p.velocity = p.velocity * keep;
    p.position = p.position + p.velocity * dt;
    if (e.wobble > 0) p.position.x += std::sin(p.phase + p.age * 5) * e.wobble * dt;
    if (e.alongVelocity) {
      if (p.velocity.length() > 1e-4f) p.rotation = std::atan2(p.velocity.y, p.velocity.x) * kRadToDeg + 90;
    } else {
      p.rotation += p.spin * dt;
    }
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleSystem::update() {
  if (!look_) return;
  float dt = engine().time().deltaTime;
  if (dt <= 0) return;
  // Moving comes before emitting, so a new particle keeps age 0 and its birth place until the next
  // step.
  simulate(dt);
  if (emitting_) {
    cycleTime_ += dt;
    for (size_t i = 0; i < look_->emitters.size(); ++i) {
      float r = i == 0 ? rate : look_->emitters[i].rate;
      // Owed at most what could live at once: a huge rate (set by code) must
      // neither loop for ever nor stall once the float stops counting.
      emitDebt_[i] = std::min(emitDebt_[i] + std::max(0.0f, r) * dt, static_cast<float>(kMaxParticles));
      // At rate 20 and steps of 0.02 the debt grows by 0.4: the third step reaches 1.2, emits one
      // and carries 0.2. At the particle cap emit() does nothing but the debt is still paid, so
      // the surplus is dropped.
      while (emitDebt_[i] >= 1) {
        emitDebt_[i] -= 1;
        emit(i);
      }
    }
    if (cycleTime_ >= duration) {
      // Without the duration test a looping system of zero length would burst again every frame.
      if (loop && duration > 0)
        startCycle();
      else
        emitting_ = false;
    }
  }
  playing_ = emitting_ || (!stopped_ && !particles_.empty());
}

const std::string& ParticleSystem::frameOf(const Particle& p) const {
  if (!look_ || p.emitter >= look_->emitters.size()) return kNoFrame;
  const auto& frames = look_->emitters[p.emitter].frames;
  return p.frame < frames.size() ? frames[p.frame] : kNoFrame;
}

float ParticleSystem::scaleOf(const Particle& p) const {
  if (!look_) return p.size;
  float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  // Size 2 with sizeEnd 0.5 is 1.5 at half life: 2 * (1 - 0.5 * 0.5).
  return p.size * (1 + (look_->emitters[p.emitter].sizeEnd - 1) * t);
}

Color ParticleSystem::colorOf(const Particle& p) const {
  Color c = color;
  if (!look_) return c;
  const ParticleEmitter& e = look_->emitters[p.emitter];
  float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
  float a = 1;
  if (e.fadeIn > 0 && t < e.fadeIn) a = t / e.fadeIn;
  // With fadeOut 0.3, t = 0.85 gives 0.15 / 0.3 = 0.5. The smaller value wins where both fades
  // overlap.
  if (e.fadeOut > 0 && t > 1 - e.fadeOut) a = std::min(a, (1 - t) / e.fadeOut);
  c.a *= a;
  return c;
}

void registerParticles(Registry& registry) {
  registry.add<ParticleSystem>("ParticleSystem")
      .setting("preset",
               [](ParticleSystem& s, const nlohmann::json& j) {
                 std::string name = j.get<std::string>();
                 if (!findParticlePreset(name)) throw SettingError("no particle preset named '" + name + "'");
                 s.preset = name;
               })
      .setting("playOnAwake", &ParticleSystem::playOnAwake)
      .setting("loop",
               [](ParticleSystem& s, const nlohmann::json& j) {
                 s.loop = j.get<bool>();
                 // Marked so that the next applyPreset() leaves the scene's value alone.
                 s.markOverride(ParticleSystem::kLoop);
               })
      .setting("duration",
               [](ParticleSystem& s, const nlohmann::json& j) {
                 s.duration = j.get<float>();
                 s.markOverride(ParticleSystem::kDuration);
               })
      .setting("rate",
               [](ParticleSystem& s, const nlohmann::json& j) {
                 float r = j.get<float>();
                 // Written as a negated range so that a NaN is refused too.
                 if (!(r >= 0 && r <= kMaxRate))
                   throw SettingError("expected particles per second from 0 to " + std::to_string(static_cast<int>(kMaxRate)));
                 s.rate = r;
                 s.markOverride(ParticleSystem::kRate);
               })
      .setting("burst",
               [](ParticleSystem& s, const nlohmann::json& j) {
                 s.burst = wholeNumber<int>(j, 0, kMaxBurst);
                 s.markOverride(ParticleSystem::kBurst);
               })
      .setting("color", &ParticleSystem::color)
      .setting("sortingOrder", &ParticleSystem::sortingOrder)
      .setting("collection", &ParticleSystem::collection)
      .op("play", &ParticleSystem::play)
      .op("stop", &ParticleSystem::stop);
}

}  // namespace eng
