#pragma once
// The answers of an HTTP client on their way to the game: each is posted to
// the engine's deferred events (frame step 6) in the order given, and its
// callback runs there unless the request was cancelled in between. Shared by
// every client backend.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/net/http.h"

namespace eng {

class Engine;

class DeferredAnswers {
 public:
  explicit DeferredAnswers(Engine& engine) : engine_(engine), queued_(std::make_shared<Queued>()) {}

  /// Posts the answer; `done` runs at the deferred-events step, never inside this call.
  void deliver(uint64_t id, HttpCallback done, HttpResponse response);
  /// Posts an answer that is only an error word; returns `id`.
  uint64_t fail(uint64_t id, HttpCallback done, std::string error);
  /// A posted answer of `id` that has not run yet will not run.
  void cancel(uint64_t id);

 private:
  // Shared with the posted events, so they stay valid if the client goes
  // before the queue drains.
  struct Queued {
    std::unordered_set<uint64_t> waiting;
    std::unordered_set<uint64_t> cancelled;
  };
  Engine& engine_;
  std::shared_ptr<Queued> queued_;
};

}  // namespace eng
