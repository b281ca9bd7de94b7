// The tween system: one running tween per object and kind, advanced in the
// frame's late step with game time.
//
// Tweens live in slots of two parallel arrays: what moves every frame
// (Motion, small and contiguous, so ten thousand advance well within a
// millisecond) and what was asked for (Request, read when a tween begins,
// calls back or meets a repeated request). Freed slots are reused, so the
// per-frame order is the slot order: the same from run to run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "tween/tween.h"

namespace tween {

namespace {

enum class Kind : uint8_t { Move, Scale, Rotate, Shake };
constexpr size_t kKinds = 4;

// Smaller differences between what a tween wrote and what it finds are
// float round-off (a child's world position read back), not a move.
constexpr float kMovedSlack = 1e-4f;
// Below this much curve left, a rebased leg would divide by almost nothing:
// the push is carried to the end instead.
constexpr float kMinCurveLeft = 0.02f;

// Leg ends are compared with a little slack so that a leg of 0.7 s ends on
// the 42nd frame of 1/60 s despite float rounding.
constexpr double kTimeSlack = 1e-6;
// A very short looping leg under a large time step must not spin forever.
constexpr int kMaxLegsPerStep = 64;

float axis(eng::Vec3 v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
void setAxis(eng::Vec3& v, int i, float value) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = value; }
const std::optional<float>& axis(const Axes& a, int i) { return i == 0 ? a.x : i == 1 ? a.y : a.z; }

struct Motion {
  eng::GameObject* object = nullptr;  // valid while alive: objectDestroyed ends the tween first
  double delayLeft = 0;
  double duration = 0;
  double legTime = 0;
  eng::Vec3 from, to;
  eng::Vec3 written;    // what this tween last wrote, to notice other moves
  float curveBase = 0;  // ease value at which the leg was last rebased
  Kind kind = Kind::Move;
  Ease ease = Ease::Linear;
  Loop loop = Loop::None;
  uint8_t axes = 0;  // bit i set: axis i is written
  bool alive = false;
  bool paused = false;
  bool begun = false;
  bool returning = false;  // on a ping-pong's way back
  bool wrote = false;
  bool heldThisPass = false;  // asked for during the running pass: moves from the next one
};

struct Request {
  Axes target;       // move, scale, rotate
  eng::Vec3 amount;  // shake
  Options options;
  uint32_t callbackId = 0;
};

eng::Vec3 current(const Motion& m) {
  const eng::GameObject& o = *m.object;
  return m.kind == Kind::Scale ? o.localScale() : m.kind == Kind::Rotate ? o.localEulerAngles() : o.position();
}

bool sameRequest(const Request& r, const Motion& m, Kind kind, const Axes& target, eng::Vec3 amount, const Options& o,
                 uint32_t callbackId) {
  const Options& ro = r.options;
  return m.kind == kind && r.target == target && r.amount == amount && ro.time == o.time && ro.speed == o.speed &&
         ro.delay == o.delay && ro.ease == o.ease && ro.loop == o.loop && r.callbackId == callbackId &&
         ro.callback == o.callback;
}

}  // namespace

struct Tweens::Impl {
  explicit Impl(eng::Engine& e) : engine(e) {}

  eng::Engine& engine;
  std::vector<Motion> motions;    // by slot
  std::vector<Request> requests;  // by slot
  std::vector<uint32_t> freeSlots;
  // Per object, the slot + 1 of its tween of each kind (0: none).
  std::unordered_map<uint32_t, std::array<uint32_t, kKinds>> byObject;
  size_t live = 0;
  bool inPass = false;
  std::vector<uint32_t> held;  // slots taken during the running pass

  void request(eng::GameObject& object, Kind kind, const Axes& target, eng::Vec3 amount, const Options& options);
  uint32_t allocate();
  void retire(uint32_t slot);
  void end(uint32_t slot);
  void advance(uint32_t slot, double dt);
  void begin(uint32_t slot);
  // `seen`: the object's value as just read, when nothing can have moved it since.
  void apply(uint32_t slot, float curveT, const eng::Vec3* seen = nullptr);
  void rebaseIfMoved(uint32_t slot, eng::Vec3 now);
  void applyLegEnd(uint32_t slot);
  void fireCallback(uint32_t slot);
};

void Tweens::Impl::request(eng::GameObject& object, Kind kind, const Axes& target, eng::Vec3 amount,
                           const Options& options) {
  uint32_t callbackId =
      options.callback.empty() ? 0 : (options.callbackTarget ? options.callbackTarget : &object)->id();
  uint32_t& entry = byObject[object.id()][static_cast<size_t>(kind)];
  if (entry) {
    uint32_t old = entry - 1;
    if (sameRequest(requests[old], motions[old], kind, target, amount, options, callbackId)) return;
    retire(old);
  }
  uint32_t slot = allocate();
  Motion& m = motions[slot];
  m = Motion{};
  m.object = &object;
  m.kind = kind;
  m.ease = options.ease;
  m.loop = options.loop;
  m.delayLeft = std::max(0.0f, options.delay);
  m.alive = true;
  if (inPass) {
    m.heldThisPass = true;
    held.push_back(slot);
  }
  for (int i = 0; i < 3; ++i)
    if (kind == Kind::Shake ? axis(amount, i) != 0 : axis(target, i).has_value())
      m.axes |= static_cast<uint8_t>(1 << i);
  Request& r = requests[slot];
  r.target = target;
  r.amount = amount;
  r.options = options;
  r.callbackId = callbackId;
  entry = slot + 1;
  ++live;
}

uint32_t Tweens::Impl::allocate() {
  // Reused during a pass too (a wander's next leg is asked for from the last
  // one's callback): appending instead grew the table by a slot a leg, and
  // every frame walked all of it. Such a tween is held until the next pass.
  if (!freeSlots.empty()) {
    uint32_t slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
  }
  motions.emplace_back();
  requests.emplace_back();
  return static_cast<uint32_t>(motions.size() - 1);
}

// Marks a tween over and frees its slot; the object's entry is the caller's business.
void Tweens::Impl::retire(uint32_t slot) {
  Motion& m = motions[slot];
  if (!m.alive) return;
  m.alive = false;
  --live;
  freeSlots.push_back(slot);
}

// Ends a tween without its callback and clears its object's entry.
void Tweens::Impl::end(uint32_t slot) {
  if (!motions[slot].alive) return;
  retire(slot);
  auto it = byObject.find(motions[slot].object->id());
  if (it == byObject.end()) return;
  auto& entries = it->second;
  uint32_t& entry = entries[static_cast<size_t>(motions[slot].kind)];
  // The object's entry stays, empty, until the object goes: the next tween
  // it is given (a level's each frame) takes it without allocating.
  if (entry == slot + 1) entry = 0;
}

void Tweens::Impl::begin(uint32_t slot) {
  Motion& m = motions[slot];
  const Request& r = requests[slot];
  m.begun = true;
  eng::GameObject& o = *m.object;
  switch (m.kind) {
    case Kind::Move:
    case Kind::Shake:
      m.from = o.position();
      break;
    case Kind::Scale:
      m.from = o.localScale();
      break;
    case Kind::Rotate:
      m.from = o.localEulerAngles();
      break;
  }
  m.to = m.from;
  if (m.kind != Kind::Shake)
    for (int i = 0; i < 3; ++i)
      if (const auto& v = axis(r.target, i)) setAxis(m.to, i, *v);

  const Options& op = r.options;
  m.duration = op.time.value_or(1.0f);
  if (op.speed && m.kind != Kind::Shake) {  // a shake has no speed
    if (*op.speed > 0) {
      m.duration = eng::distance(m.from, m.to) / *op.speed;  // zero distance: done at once
    } else {
      engine.log().line("Tween on '" + o.name() + "': speed must be above 0, using its time instead");
    }
  }
  if (!(m.duration > 0)) m.duration = 0;
}

void Tweens::Impl::apply(uint32_t slot, float curveT, const eng::Vec3* seen) {
  Motion& m = motions[slot];
  eng::GameObject& o = *m.object;
  if (m.kind == Kind::Shake) {
    const eng::Vec3 amount = requests[slot].amount;
    float fade = 1 - curveT;
    eng::Vec3 p = o.position();
    for (int i = 0; i < 3; ++i)
      if (m.axes & (1 << i))
        setAxis(p, i, axis(m.from, i) + engine.random().range(-1.0f, 1.0f) * axis(amount, i) * fade);
    o.setPosition(p);
    return;
  }
  float e = ease(m.ease, curveT);
  if (m.curveBase != 0) e = curveT >= 1 ? 1 : (e - m.curveBase) / (1 - m.curveBase);
  eng::Vec3 v = m.from + (m.to - m.from) * e;
  // Only the requested axes are written, so other code may move the rest.
  eng::Vec3 now = seen ? *seen : current(m);
  for (int i = 0; i < 3; ++i)
    if (m.axes & (1 << i)) setAxis(now, i, axis(v, i));
  m.written = now;
  m.wrote = true;
  switch (m.kind) {
    case Kind::Move:
      o.setPosition(now);
      break;
    case Kind::Scale:
      o.setLocalScale(now);
      break;
    default:
      o.setLocalEulerAngles(now);
      break;
  }
}

// Something else moved the object since this tween's last write (a drag,
// physics, a parent, or anything while the tween was paused or kept): the
// tween goes on from where the object now is instead of jumping back onto
// its own path. A single leg heads on to its target, at its speed when it
// was asked for one; a loop carries the move along, so its swing keeps its size.
void Tweens::Impl::rebaseIfMoved(uint32_t slot, eng::Vec3 now) {
  Motion& m = motions[slot];
  if (!m.wrote) return;
  eng::Vec3 moved{};
  bool any = false;
  for (int i = 0; i < 3; ++i)
    if (m.axes & (1 << i)) {
      float d = axis(now, i) - axis(m.written, i);
      setAxis(moved, i, d);
      any = any || !(std::fabs(d) <= kMovedSlack);
    }
  if (!any) return;
  m.written = now;
  if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z)) return;
  const Options& op = requests[slot].options;
  const double t = m.duration > 0 ? std::min(1.0, m.legTime / m.duration) : 1.0;
  const float left = 1 - ease(m.ease, static_cast<float>(t));
  if (m.loop != Loop::None || (!(op.speed && *op.speed > 0) && !(left >= kMinCurveLeft))) {
    m.from = m.from + moved;
    m.to = m.to + moved;
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (m.axes & (1 << i)) setAxis(m.from, i, axis(now, i));
  if (op.speed && *op.speed > 0) {
    m.legTime = 0;
    m.curveBase = 0;
    m.duration = eng::distance(m.from, m.to) / *op.speed;
  } else {
    m.curveBase = 1 - left;
  }
}

void Tweens::Impl::applyLegEnd(uint32_t slot) {
  Motion& m = motions[slot];
  if (m.kind == Kind::Shake) {
    eng::Vec3 p = m.object->position();
    for (int i = 0; i < 3; ++i)
      if (m.axes & (1 << i)) setAxis(p, i, axis(m.from, i));
    m.object->setPosition(p);
    return;
  }
  apply(slot, m.returning ? 0.0f : 1.0f);
}

void Tweens::Impl::fireCallback(uint32_t slot) {
  const Request& r = requests[slot];
  if (r.options.callback.empty()) return;
  // A copy: the callback may ask for tweens and move the requests.
  const std::string op = r.options.callback;
  eng::GameObject* target = engine.resolve(r.callbackId);
  if (!target) {
    engine.log().line("Tween callback '" + op + "': its object is gone");
    return;
  }
  if (!engine.sendMessage(*target, op)) engine.log().line("Nothing on '" + target->name() + "' answers '" + op + "'");
}

void Tweens::Impl::advance(uint32_t slot, double dt) {
  Motion* m = &motions[slot];
  eng::Vec3 seen;
  bool fresh = false;  // `seen` still holds: no leg ended and nothing ran since it was read
  if (!m->begun) {
    m->delayLeft -= dt;
    if (m->delayLeft > kTimeSlack) return;
    dt = std::max(0.0, -m->delayLeft);
    begin(slot);
  } else if (m->kind != Kind::Shake) {
    seen = current(*m);
    rebaseIfMoved(slot, seen);
    fresh = true;
  }
  m->legTime += dt;
  for (int legs = 0; m->legTime + kTimeSlack >= m->duration; ++legs) {
    fresh = false;
    applyLegEnd(slot);
    bool zeroLength = m->duration <= 0;  // a looping tween of no length would call back forever
    if (m->loop == Loop::None || zeroLength) {
      // Ended before the callback, so the callback may ask for the same kind again.
      end(slot);
      fireCallback(slot);
      return;
    }
    // The time past the leg's end goes into the next leg, so a loop does not jerk.
    m->legTime = std::max(0.0, m->legTime - m->duration);
    if (m->loop == Loop::PingPong) m->returning = !m->returning;
    fireCallback(slot);
    m = &motions[slot];  // the callback may have asked for tweens and moved the slots
    if (!m->alive || m->paused || m->heldThisPass) return;  // held: the slot now holds a new tween
    if (legs + 1 >= kMaxLegsPerStep) {
      m->legTime = 0;
      break;
    }
  }
  float f = static_cast<float>(m->legTime / m->duration);
  // The way back runs the curve mirrored in time.
  apply(slot, m->returning ? 1 - f : f, fresh ? &seen : nullptr);
}

// ---------------------------------------------------------------- Tweens

Tweens::Tweens(eng::Engine& engine) : impl_(new Impl(engine)) {}

Tweens::~Tweens() { delete impl_; }

void Tweens::moveTo(eng::GameObject& object, Axes worldTarget, const Options& options) {
  impl_->request(object, Kind::Move, worldTarget, {}, options);
}

void Tweens::scaleTo(eng::GameObject& object, Axes localScale, const Options& options) {
  impl_->request(object, Kind::Scale, localScale, {}, options);
}

void Tweens::rotateTo(eng::GameObject& object, Axes eulerDegrees, const Options& options) {
  impl_->request(object, Kind::Rotate, eulerDegrees, {}, options);
}

void Tweens::shakePosition(eng::GameObject& object, eng::Vec3 amount, const Options& options) {
  impl_->request(object, Kind::Shake, {}, amount, options);
}

void Tweens::pause(eng::GameObject& object) {
  auto it = impl_->byObject.find(object.id());
  if (it == impl_->byObject.end()) return;
  for (uint32_t entry : it->second)
    if (entry) impl_->motions[entry - 1].paused = true;
}

void Tweens::resume(eng::GameObject& object) {
  auto it = impl_->byObject.find(object.id());
  if (it == impl_->byObject.end()) return;
  for (uint32_t entry : it->second)
    if (entry) impl_->motions[entry - 1].paused = false;
}

void Tweens::stop(eng::GameObject& object) {
  auto it = impl_->byObject.find(object.id());
  if (it == impl_->byObject.end()) return;
  for (uint32_t entry : it->second)
    if (entry) impl_->retire(entry - 1);
  impl_->byObject.erase(it);
}

bool Tweens::isTweening(const eng::GameObject& object) const {
  auto it = impl_->byObject.find(object.id());
  return it != impl_->byObject.end() && it->second != std::array<uint32_t, kKinds>{};
}

size_t Tweens::running() const { return impl_->live; }

void Tweens::lateStep(float dt) {
  if (!(dt > 0)) return;  // a time scale of 0 holds every tween, delays too
  impl_->inPass = true;
  auto n = static_cast<uint32_t>(impl_->motions.size());
  for (uint32_t slot = 0; slot < n; ++slot) {
    const Motion& m = impl_->motions[slot];
    if (m.alive && !m.paused && !m.heldThisPass) impl_->advance(slot, dt);
  }
  impl_->inPass = false;
  for (uint32_t slot : impl_->held) impl_->motions[slot].heldThisPass = false;
  impl_->held.clear();
}

void Tweens::objectDestroyed(eng::GameObject& object) { stop(object); }

Tweens& tweens(eng::Engine& engine) { return engine.system<Tweens>(); }

}  // namespace tween
