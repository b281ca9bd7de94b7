/*
 * Tracks each answer by id from posting until its event runs, so a cancel in between can stop the
 * callback.
 */
#include "engine/net/deferred_answers.h"

#include "engine/engine.h"

namespace eng {

void DeferredAnswers::deliver(uint64_t id, HttpCallback done, HttpResponse response) {
  queued_->waiting.insert(id);
  engine_.post([q = queued_, id, done = std::move(done), r = std::move(response)] {
    q->waiting.erase(id);
    if (q->cancelled.erase(id)) return;
    if (done) done(r);
  });
}

uint64_t DeferredAnswers::fail(uint64_t id, HttpCallback done, std::string error) {
  HttpResponse r;
  r.error = std::move(error);
  deliver(id, std::move(done), std::move(r));
  return id;
}

void DeferredAnswers::cancel(uint64_t id) {
  // Marks only a waiting id, since its event is what erases the mark again.
  if (queued_->waiting.count(id)) queued_->cancelled.insert(id);
}

}  // namespace eng
