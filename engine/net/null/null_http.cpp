/*
 * Answers each request with an error from a posted event, which first checks whether the id was
 * cancelled.
 */
#include "engine/net/null/null_http.h"

#include <unordered_set>

#include "engine/engine.h"

namespace eng {

namespace {

class NullHttp final : public HttpClient {
 public:
  explicit NullHttp(Engine& engine) : engine_(engine) {}
  uint64_t get(HttpRequest, HttpCallback done) override {
    uint64_t id = ++next_;
    engine_.post([this, id, done = std::move(done)] {
      // If id 1 was cancelled before this runs, erase returns 1: the callback is skipped and the
      // mark removed.
      if (cancelled_.erase(id)) return;
      HttpResponse r;
      r.error = "unreachable";
      done(r);
    });
    return id;
  }
  void cancel(uint64_t id) override { cancelled_.insert(id); }
  void poll() override {}

 private:
  Engine& engine_;
  uint64_t next_ = 0;
  std::unordered_set<uint64_t> cancelled_;
};

}  // namespace

std::unique_ptr<HttpClient> makeNullHttpClient(Engine& engine) { return std::make_unique<NullHttp>(engine); }

}  // namespace eng
