#include "engine/net/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "engine/engine.h"
#include "engine/net/deferred_answers.h"
#include "engine/ui/image_decode.h"
#include "engine/worker_library.h"
#include "runtime_libraries.h"

namespace eng {

namespace {

constexpr long kMaxRedirects = 5;
constexpr double kDefaultTimeoutMs = 15000;
constexpr double kMaxTimeoutMs = 10 * 60 * 1000;

bool isHttpUrl(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// libcurl (with OpenSSL, GnuTLS, Kerberos, LDAP, ... behind it) is opened on
// a worker, not linked: loading it cost every start milliseconds before main.
// A dlopen under way holds the loader's lock, and the main thread needs that
// lock to make a thread or look up a symbol (the art workers, SDL's audio),
// so the load starts only in the frame after the first request: the first
// frame is drawn by then. Requests made before it is in are held, not waited on.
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
      kCurlLibrary,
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
  explicit CurlHttpClient(Engine& engine) : engine_(engine), answers_(engine) {}

  ~CurlHttpClient() override {
    // The start-up must be over before the process can end: OpenSSL's exit
    // handler would pull its locks from under a start-up still running.
    curlLibrary().settle();
    if (!curlIn_) return;  // nothing was ever made
    dropRunning();
    if (multi_) curl.multi_cleanup(multi_);
  }

  uint64_t get(HttpRequest request, HttpCallback done) override {
    uint64_t id = ++nextId_;
    if (!engine_.networkReachable()) return answers_.fail(id, std::move(done), "unreachable");
    if (!isHttpUrl(request.url)) return answers_.fail(id, std::move(done), "not an http address");
    if (!curlIn_) {
      held_.push_back({id, std::move(request), std::move(done)});
      return id;
    }
    begin(id, request, std::move(done));
    return id;
  }

  void cancel(uint64_t id) override {
    auto it = std::find_if(running_.begin(), running_.end(), [id](auto& kv) { return kv.second->id == id; });
    if (it != running_.end()) {
      drop(it->first);
      return;
    }
    auto held = std::find_if(held_.begin(), held_.end(), [id](const Held& h) { return h.id == id; });
    if (held != held_.end()) {
      held_.erase(held);
      return;
    }
    answers_.cancel(id);
  }

  size_t inFlight() const override { return running_.size() + held_.size(); }

  void poll() override {
    if (running_.empty() && held_.empty()) return;
    if (!engine_.networkReachable()) {
      failAll("unreachable");
      return;
    }
    if (!held_.empty() && !bringCurlIn()) return;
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
      answers_.deliver(t.id, std::move(t.done), std::move(r));
      drop(t.easy);
    }
  }

 private:
  struct Held {
    uint64_t id;
    HttpRequest request;
    HttpCallback done;
  };

  // Loads libcurl a frame after the first request and then starts the held
  // requests in the order they were made; false while it is not in.
  bool bringCurlIn() {
    long frame = engine_.time().frameCount;
    if (firstHeldFrame_ < 0) firstHeldFrame_ = frame;
    if (frame == firstHeldFrame_) return false;
    curlLibrary().start();
    if (!curlLibrary().finished()) return false;
    std::vector<Held> held = std::move(held_);
    held_.clear();
    if (!curlLibrary().ready()) {
      if (curlLibrary().firstToReport()) engine_.log().error("HTTP: " + curlLibrary().problem());
      for (Held& h : held) answers_.fail(h.id, std::move(h.done), "network library missing");
      return false;
    }
    curlIn_ = true;
    // Images reach the game only in HTTP answers: their decoder loads next,
    // one library after the other rather than both at once.
    startImageDecoder();
    for (Held& h : held) begin(h.id, h.request, std::move(h.done));
    return true;
  }

  void begin(uint64_t id, const HttpRequest& request, HttpCallback done) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->maxBytes = request.maxBytes;
    t->done = std::move(done);
    if (!multi_) multi_ = curl.multi_init();
    t->easy = curl.easy_init();
    if (!t->easy || !multi_) {
      if (t->easy) curl.easy_cleanup(t->easy);
      answers_.fail(id, std::move(t->done), "couldn't start the request");
      return;
    }
    configure(*t, request);
    if (curl.multi_add_handle(multi_, t->easy) != CURLM_OK) {
      curl.easy_cleanup(t->easy);
      answers_.fail(id, std::move(t->done), "couldn't start the request");
      return;
    }
    CURL* easy = t->easy;
    running_.emplace(easy, std::move(t));
  }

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


  void failAll(const std::string& error) {
    // Fail in the order the requests were made, so offline runs repeat exactly.
    std::vector<std::pair<uint64_t, HttpCallback*>> order;
    for (auto& [easy, t] : running_) order.emplace_back(t->id, &t->done);
    for (Held& h : held_) order.emplace_back(h.id, &h.done);
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [id, done] : order) answers_.fail(id, std::move(*done), error);
    dropRunning();
    held_.clear();
  }

  void dropRunning() {
    for (auto& [easy, t] : running_) {
      curl.multi_remove_handle(multi_, easy);
      curl.easy_cleanup(easy);
    }
    running_.clear();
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
  std::vector<Held> held_;  // made before libcurl was in, oldest first
  long firstHeldFrame_ = -1;
  bool curlIn_ = false;
  DeferredAnswers answers_;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(Engine& engine) { return std::make_unique<CurlHttpClient>(engine); }

}  // namespace eng
