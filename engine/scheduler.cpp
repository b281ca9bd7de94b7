/*
 * Holds work until its moment in the frame: calls by operation name, coroutine routines and posted
 * callbacks. A routine takes its first step inside startRoutine and enters routines_ only if it
 * suspends unfinished; runRoutines then resumes it once its wait is over. Both go through
 * resumeRoutine, whose resuming_ stack tells stopRoutines which routines are executing and must be
 * marked instead of freed. A stopped or finished routine leaves an empty handle in its slot until
 * compact removes it.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/engine.h"

namespace eng {

namespace {
// Absorbs rounding in summed times: ten additions of 0.1 give 0.9999999999999999, which still
// counts as reaching 1.0.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

void Scheduler::invoke(uint32_t objectId, Behaviour* behaviour, std::string_view op, double due) {
  invocations_.push_back({due, invokeOrder_++, objectId, behaviour, std::string(op)});
}

void Scheduler::cancelInvokes(const Behaviour& target) {
  // Invocations aimed at a whole object hold a null behaviour, so they never match here.
  std::erase_if(invocations_, [&](const Invocation& i) { return i.behaviour == &target; });
}

void Scheduler::forgetObject(uint32_t objectId) {
  std::erase_if(invocations_, [&](const Invocation& i) { return i.objectId == objectId; });
}

void Scheduler::runInvocations() {
  const Time& time = engine_.time();
  // Due entries leave invocations_ before any runs, because an operation may queue or cancel
  // others and so change that vector. One queued meanwhile waits for the next call, even if
  // already due.
  std::vector<Invocation> due;
  for (auto& i : invocations_)
    if (i.due <= time.time + kTimeEpsilon) due.push_back(i);
  if (due.empty()) return;
  std::erase_if(invocations_, [&](const Invocation& i) { return i.due <= time.time + kTimeEpsilon; });
  std::sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (auto& i : due) {
    GameObject* obj = engine_.resolve(i.objectId);
    if (!obj) continue;
    if (i.behaviour) {
      // The liveness test must come first, since the stored pointer may dangle after an earlier
      // operation.
      if (engine_.liveBehaviour(i.behaviour) && &i.behaviour->object() == obj) engine_.callOp(*i.behaviour, i.op);
    } else if (!engine_.sendMessage(*obj, i.op)) {
      engine_.log().line("Nothing on '" + obj->name() + "' answers '" + i.op + "'");
    }
  }
}

void Scheduler::startRoutine(Behaviour& owner, Routine routine) {
  if (!routine.valid() || routine.done()) return;
  RunningRoutine r{&owner, routine.release()};
  resumeRoutine(r);
  if (!r.handle) return;  // stopped in its first step
  if (r.handle.done()) {
    r.handle.destroy();
    return;
  }
  routines_.push_back(r);
}

void Scheduler::resumeRoutine(RunningRoutine& r) {
  const Time& time = engine_.time();
  auto handle = r.handle;
  // A step that suspends without choosing a wait keeps None and resumes on a later frame.
  handle.promise().wait = WaitKind::None;
  resuming_.push_back({r.owner, handle});
  handle.resume();
  // The mark is set on the stack's copy, not on r. Nested starts have popped their own entries by
  // now, so back() is this routine again.
  bool stopped = resuming_.back().stopped;
  resuming_.pop_back();
  if (stopped) {
    // It stopped itself (deactivated or unloaded its own object): free it now that it has suspended.
    handle.destroy();
    r.handle = {};
    return;
  }
  if (handle.done()) return;
  auto& p = handle.promise();
  switch (p.wait) {
    // The wait counts from this suspension: 0.5 seconds asked at 10.0 gives 10.5.
    case WaitKind::GameTime: p.until = time.time + p.seconds; break;
    case WaitKind::RealTime: p.until = time.unscaledTime + p.seconds; break;
    case WaitKind::Frame:
    case WaitKind::None: p.until = static_cast<double>(time.frameCount); break;
  }
}

void Scheduler::stopRoutines(Behaviour& owner) {
  // A routine that is running right now can't be freed under its own feet.
  for (auto& r : resuming_)
    if (r.owner == &owner) r.stopped = true;
  for (auto& r : routines_)
    if (r.owner == &owner && r.handle) {
      // Destroying a coroutine that is not suspended is undefined behaviour, so a running one is
      // left to resumeRoutine.
      bool running = std::any_of(resuming_.begin(), resuming_.end(), [&](auto& q) { return q.handle == r.handle; });
      if (!running) r.handle.destroy();
      r.handle = {};
    }
}

void Scheduler::runRoutines() {
  const Time& time = engine_.time();
  // Routines started during the pass are appended beyond n and wait for the next pass.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RunningRoutine r = routines_[i];
    if (!r.handle) continue;
    auto& p = r.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::GameTime: ready = time.time + kTimeEpsilon >= p.until; break;
      case WaitKind::RealTime: ready = time.unscaledTime + kTimeEpsilon >= p.until; break;
      // Strictly greater: a routine that suspended in frame 120 resumes in 121 at the earliest.
      default: ready = static_cast<double>(time.frameCount) > p.until; break;
    }
    if (!ready || !engine_.liveBehaviour(r.owner)) continue;
    resumeRoutine(r);
    // The handle is empty if the routine stopped itself; resumeRoutine has then freed it and
    // stopRoutines has emptied its slot.
    if (r.handle && r.handle.done()) {
      r.handle.destroy();
      // Find it again: the resume may have started routines and moved the vector.
      for (auto& q : routines_)
        if (q.handle == r.handle) q.handle = {};
    }
  }
  compact();
}

void Scheduler::runDeferred() {
  // Events posted while draining wait for the next frame, so a handler that
  // posts again can never spin the frame.
  std::vector<std::function<void()>> now;
  now.swap(deferred_);
  for (auto& e : now) e();
}

void Scheduler::compact() {
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.handle; });
}

void Scheduler::clear() {
  // Must not be called from within a routine held here, as each one has to be suspended to be
  // destroyed.
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
}

}  // namespace eng
