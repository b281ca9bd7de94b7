#include "engine/net/web/fetch_http.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "engine/engine.h"
#include "engine/net/deferred_answers.h"

namespace eng {

namespace {

constexpr double kDefaultTimeoutMs = 15000;
constexpr double kMaxTimeoutMs = 10 * 60 * 1000;

bool isHttpUrl(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Answers the browser gave since the last poll, oldest first. Shared with the
// transfers so a late answer after the client went away lands nowhere.
struct Inbox {
  struct Answer {
    uint64_t id;
    HttpResponse response;
  };
  std::vector<Answer> answers;
  bool open = true;
};

struct Transfer {
  uint64_t id = 0;
  size_t maxBytes = 0;
  double startedMs = 0;
  double timeoutMs = 0;
  bool tooLarge = false;
  bool heard = false;  // the server began to answer
  std::shared_ptr<Inbox> inbox;
};

void finish(emscripten_fetch_t* f, HttpResponse r) {
  auto* t = static_cast<Transfer*>(f->userData);
  if (t->inbox->open) t->inbox->answers.push_back({t->id, std::move(r)});
  f->userData = nullptr;
  delete t;
}

void onSuccess(emscripten_fetch_t* f) {
  auto* t = static_cast<Transfer*>(f->userData);
  HttpResponse r;
  r.status = f->status;
  if (t->tooLarge || f->numBytes > t->maxBytes) r.error = "too large";
  else r.body.assign(f->data, static_cast<size_t>(f->numBytes));
  finish(f, std::move(r));
  emscripten_fetch_close(f);
}

// Any status outside 2xx comes here too: that is an answer, with its body.
void onError(emscripten_fetch_t* f) {
  auto* t = static_cast<Transfer*>(f->userData);
  HttpResponse r;
  if (t->tooLarge) {
    r.error = "too large";
  } else if (f->status > 0 && f->status < 600 && f->readyState == 4) {
    r.status = f->status;
    r.body.assign(f->data ? f->data : "", f->data ? static_cast<size_t>(std::min<uint64_t>(f->numBytes, t->maxBytes)) : 0);
  } else if (emscripten_get_now() - t->startedMs >= t->timeoutMs - 1) {
    r.error = "timed out";
  } else {
    r.error = t->heard ? "cut off" : "couldn't connect";
  }
  finish(f, std::move(r));
  emscripten_fetch_close(f);
}

// A fetch is closed only once it is over: closing one in flight frees it
// while the browser may still write its answer into it. An answer too large
// is read to its end and thrown away.
void onProgress(emscripten_fetch_t* f) {
  auto* t = static_cast<Transfer*>(f->userData);
  t->heard = true;
  if (f->totalBytes > t->maxBytes || f->dataOffset + f->numBytes > t->maxBytes) t->tooLarge = true;
}

class FetchHttpClient final : public HttpClient {
 public:
  explicit FetchHttpClient(Engine& engine) : engine_(engine), inbox_(std::make_shared<Inbox>()) {}
  ~FetchHttpClient() override { inbox_->open = false; }

  uint64_t get(HttpRequest request, HttpCallback done) override {
    uint64_t id = ++nextId_;
    if (!engine_.networkReachable()) return answers_.fail(id, std::move(done), "unreachable");
    if (!isHttpUrl(request.url)) return answers_.fail(id, std::move(done), "not an http address");
    double ms = std::isfinite(request.timeoutSeconds) ? request.timeoutSeconds * 1000.0 : kDefaultTimeoutMs;
    auto* t = new Transfer{id, request.maxBytes, emscripten_get_now(), std::clamp(ms, 1.0, kMaxTimeoutMs), false, false, inbox_};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(t->timeoutMs);
    attr.onsuccess = onSuccess;
    attr.onerror = onError;
    attr.onprogress = onProgress;
    attr.userData = t;
    emscripten_fetch_t* f = emscripten_fetch(&attr, request.url.c_str());
    if (!f) {
      delete t;
      return answers_.fail(id, std::move(done), "couldn't start the request");
    }
    running_.emplace(id, f);
    callbacks_.emplace(id, std::move(done));
    return id;
  }

  void cancel(uint64_t id) override {
    if (auto it = running_.find(id); it != running_.end()) {
      running_.erase(it);
    }
    callbacks_.erase(id);
    answers_.cancel(id);
  }

  size_t inFlight() const override { return running_.size(); }

  void poll() override {
    if (!engine_.networkReachable() && !running_.empty()) {
      // In the order the requests were made, so offline runs repeat exactly.
      // The browser's requests run on; their answers find no callback.
      for (auto& [id, f] : running_) inbox_->answers.push_back({id, HttpResponse{0, {}, "unreachable"}});
      running_.clear();
    }
    std::vector<Inbox::Answer> answers = std::move(inbox_->answers);
    inbox_->answers.clear();
    for (Inbox::Answer& a : answers) {
      running_.erase(a.id);
      auto cb = callbacks_.find(a.id);
      if (cb == callbacks_.end()) continue;  // cancelled
      HttpCallback done = std::move(cb->second);
      callbacks_.erase(cb);
      answers_.deliver(a.id, std::move(done), std::move(a.response));
    }
  }

 private:
  Engine& engine_;
  uint64_t nextId_ = 0;
  std::map<uint64_t, emscripten_fetch_t*> running_;
  std::map<uint64_t, HttpCallback> callbacks_;
  std::shared_ptr<Inbox> inbox_;
  DeferredAnswers answers_{engine_};
};

}  // namespace

std::unique_ptr<HttpClient> makeFetchHttpClient(Engine& engine) { return std::make_unique<FetchHttpClient>(engine); }

}  // namespace eng
