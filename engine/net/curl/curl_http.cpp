#include "engine/net/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "engine/engine.h"
#include "engine/ui/image_decode.h"
#include "engine/worker_library.h"

namespace eng {

namespace {

constexpr long kMaxRedirects = 5;
constexpr double kDefaultTimeoutMs = 15000;
constexpr double kMaxTimeoutMs = 10 * 60 * 1000;

bool isHttpUrl(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// libcurl (with OpenSSL, GnuTLS, Kerberos, LDAP, ... behind it) is opened on
// a worker from the first client on, not linked: loading it would cost every
// start milliseconds before main, and its start-up (the TLS library's) more.
// The first request waits for what is left of it.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
};
Curl curl;  // filled on the worker; read only once curlLibrary().ready()

// Ids whose answers are queued but not yet delivered, and the ones of those
// cancelled since. Shared with the queued events so they stay valid even if
// the client is replaced before the queue drains.
struct Queued {
  std::unordered_set<uint64_t> waiting;
  std::unordered_set<uint64_t> cancelled;
};

struct Transfer {
  uint64_t id = 0;
  CURL* easy = nullptr;
  size_t maxBytes = 0;
  bool tooLarge = false;
  std::string body;
  HttpCallback done;
  char errorText[CURL_ERROR_SIZE] = {};
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * count;
  if (t->body.size() + len > t->maxBytes) {
    t->tooLarge = true;
    return 0;  // curl stops the transfer with a write error
  }
  t->body.append(data, len);
  return len;
}

std::string errorFor(CURLcode code, const Transfer& t) {
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return "too large";
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return "timed out";
    case CURLE_COULDNT_CONNECT: return "couldn't connect";
    case CURLE_COULDNT_RESOLVE_HOST: return "couldn't resolve host";
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR: return "cut off";
    case CURLE_UNSUPPORTED_PROTOCOL: return "not an http address";
    default: return t.errorText[0] ? std::string(t.errorText) : std::string(curl.easy_strerror(code));
  }
}

WorkerLibrary& curlLibrary() {
  static WorkerLibrary library(
      "libcurl.so.4",
      [](WorkerLibrary& l) {
        l.symbol("curl_global_init", curl.global_init);
        l.symbol("curl_easy_init", curl.easy_init);
        l.symbol("curl_easy_cleanup", curl.easy_cleanup);
        l.symbol("curl_easy_setopt", curl.easy_setopt);
        l.symbol("curl_easy_getinfo", curl.easy_getinfo);
        l.symbol("curl_easy_strerror", curl.easy_strerror);
        l.symbol("curl_multi_init", curl.multi_init);
        l.symbol("curl_multi_cleanup", curl.multi_cleanup);
        l.symbol("curl_multi_add_handle", curl.multi_add_handle);
        l.symbol("curl_multi_remove_handle", curl.multi_remove_handle);
        l.symbol("curl_multi_perform", curl.multi_perform);
        l.symbol("curl_multi_info_read", curl.multi_info_read);
      },
      []() -> std::string {
        CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT);
        return code == CURLE_OK ? "" : "libcurl's start-up failed: " + std::string(curl.easy_strerror(code));
      });
  return library;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(Engine& engine) : engine_(engine), queued_(std::make_shared<Queued>()) {
    curlLibrary().start();
    // Images reach the game only in HTTP answers: their decoder loads beside libcurl.
    startImageDecoder();
  }

  ~CurlHttpClient() override {
    // The start-up must be over before the process can end: OpenSSL's exit
    // handler would pull its locks from under a start-up still running.
    if (!curlLibrary().ready()) return;  // nothing was ever made
    for (auto& [easy, t] : running_) {
      curl.multi_remove_handle(multi_, easy);
      curl.easy_cleanup(easy);
    }
    if (multi_) curl.multi_cleanup(multi_);
  }

  uint64_t get(HttpRequest request, HttpCallback done) override {
    uint64_t id = ++nextId_;
    if (!engine_.networkReachable()) return fail(id, std::move(done), "unreachable");
    if (!isHttpUrl(request.url)) return fail(id, std::move(done), "not an http address");
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->maxBytes = request.maxBytes;
    t->done = std::move(done);
    if (!curlLibrary().ready()) {
      if (curlLibrary().firstToReport()) engine_.log().error("HTTP: " + curlLibrary().problem());
      return fail(id, std::move(t->done), "network library missing");
    }
    if (!multi_) multi_ = curl.multi_init();
    t->easy = curl.easy_init();
    if (!t->easy || !multi_) {
      if (t->easy) curl.easy_cleanup(t->easy);
      return fail(id, std::move(t->done), "couldn't start the request");
    }
    configure(*t, request);
    if (curl.multi_add_handle(multi_, t->easy) != CURLM_OK) {
      curl.easy_cleanup(t->easy);
      return fail(id, std::move(t->done), "couldn't start the request");
    }
    CURL* easy = t->easy;
    running_.emplace(easy, std::move(t));
    return id;
  }

  void cancel(uint64_t id) override {
    auto it = std::find_if(running_.begin(), running_.end(), [id](auto& kv) { return kv.second->id == id; });
    if (it != running_.end()) {
      drop(it->first);
      return;
    }
    if (queued_->waiting.count(id)) queued_->cancelled.insert(id);
  }

  size_t inFlight() const override { return running_.size(); }

  void poll() override {
    if (running_.empty()) return;
    if (!engine_.networkReachable()) {
      failRunning("unreachable");
      return;
    }
    int still = 0;
    curl.multi_perform(multi_, &still);
    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = running_.find(msg->easy_handle);
      if (it == running_.end()) continue;
      Transfer& t = *it->second;
      HttpResponse r;
      long status = 0;
      curl.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      r.status = static_cast<int>(status);
      if (msg->data.result == CURLE_OK) r.body = std::move(t.body);
      else r.error = errorFor(msg->data.result, t);
      deliver(t.id, std::move(t.done), std::move(r));
      drop(t.easy);
    }
  }

 private:
  void configure(Transfer& t, const HttpRequest& request) {
    // A timeout that is no number or out of range would be undefined as a long: keep it sane.
    double ms = std::isfinite(request.timeoutSeconds) ? request.timeoutSeconds * 1000.0 : kDefaultTimeoutMs;
    long timeoutMs = static_cast<long>(std::clamp(ms, 1.0, kMaxTimeoutMs));
    CURL* e = t.easy;
    curl.easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // the game's threads must never see SIGALRM or SIGPIPE
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl.easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl.easy_setopt(e, CURLOPT_USERAGENT, "dolphin/" DOLPHIN_VERSION);
  }

  uint64_t fail(uint64_t id, HttpCallback done, std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    deliver(id, std::move(done), std::move(r));
    return id;
  }

  // Every answer reaches its callback at the deferred-events step, never inside get() or poll().
  void deliver(uint64_t id, HttpCallback done, HttpResponse r) {
    queued_->waiting.insert(id);
    engine_.post([q = queued_, id, done = std::move(done), r = std::move(r)] {
      q->waiting.erase(id);
      if (q->cancelled.erase(id)) return;
      if (done) done(r);
    });
  }

  void failRunning(const std::string& error) {
    // Fail in the order the requests were made, so offline runs repeat exactly.
    std::vector<Transfer*> order;
    for (auto& [easy, t] : running_) order.push_back(t.get());
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (Transfer* t : order) {
      fail(t->id, std::move(t->done), error);
      drop(t->easy);
    }
  }

  void drop(CURL* easy) {
    curl.multi_remove_handle(multi_, easy);
    curl.easy_cleanup(easy);
    running_.erase(easy);
  }

  Engine& engine_;
  CURLM* multi_ = nullptr;
  uint64_t nextId_ = 0;
  std::map<CURL*, std::unique_ptr<Transfer>> running_;
  std::shared_ptr<Queued> queued_;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(Engine& engine) { return std::make_unique<CurlHttpClient>(engine); }

}  // namespace eng
