#pragma once
// The engine's scheduler: what runs later than it was asked for. Delayed
// invocations by operation name, timed routines, and the deferred events
// (HTTP answers, ad SDK events), each run at its place in the frame and in a
// repeatable order. The engine owns one and forwards its own calls to it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"

namespace eng {

class Behaviour;
class Engine;

class Scheduler {
 public:
  explicit Scheduler(Engine& engine) : engine_(engine) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Queues an event for the frame's deferred events, run in the order posted.
  void post(std::function<void()> event) { deferred_.push_back(std::move(event)); }
  /// Calls `op` at game time `due` on `behaviour`, or on every behaviour of
  /// the object when it is nullptr.
  void invoke(uint32_t objectId, Behaviour* behaviour, std::string_view op, double due);
  void cancelInvokes(const Behaviour& target);
  /// Drops every invocation aimed at the object (it is being freed).
  void forgetObject(uint32_t objectId);

  void startRoutine(Behaviour& owner, Routine routine);
  void stopRoutines(Behaviour& owner);

  // The frame's steps, in this order.
  void runInvocations();
  void runRoutines();
  /// Runs the events posted before this call; those posted meanwhile wait for the next frame.
  void runDeferred();

  /// Forgets routines already stopped (after the frame's destruction).
  void compact();
  /// Frees every routine (the engine is going).
  void clear();

 private:
  struct Invocation {
    double due;
    uint64_t order;
    uint32_t objectId;
    Behaviour* behaviour;  // nullptr: every behaviour of the object
    std::string op;
  };
  struct RunningRoutine {
    Behaviour* owner;
    Routine::Handle handle;
    bool stopped = false;  // stopped while running: freed once it suspends
  };
  void resumeRoutine(RunningRoutine& r);

  Engine& engine_;
  std::vector<std::function<void()>> deferred_;
  std::vector<Invocation> invocations_;
  uint64_t invokeOrder_ = 0;
  std::vector<RunningRoutine> routines_;
  std::vector<RunningRoutine> resuming_;  // running right now, innermost last (one may start another)
};

}  // namespace eng
