#pragma once
// HTTP GET for the game's network features (ads, the promo feed). Requests
// never block a frame: the client is polled once a frame on the main thread
// and each answer reaches its callback through the engine's deferred events
// (drained once a frame, after the routines), in the order the requests finished.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace eng {

struct HttpRequest {
  std::string url;               ///< http or https only; anything else fails at once
  double timeoutSeconds = 15;    ///< whole request, connect included
  size_t maxBytes = 1 << 20;     ///< a longer body fails the request
};

struct HttpResponse {
  int status = 0;       ///< HTTP status; 0 when no answer came
  std::string body;     ///< text or bytes (images) as received
  /// Empty when an answer came (any status); else why not: "unreachable"
  /// (offline), "not an http address", "couldn't connect", "timed out",
  /// "too large", "cut off", or the transport's own message.
  std::string error;
  bool ok() const { return error.empty() && status == 200; }
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  /// Starts a GET; the callback runs later, never inside this call.
  virtual uint64_t get(HttpRequest request, HttpCallback done) = 0;
  /// Drops a request's callback (its owner went away).
  virtual void cancel(uint64_t id) = 0;
  /// Once a frame, before the deferred events are drained.
  virtual void poll() = 0;
  /// Requests sent and not yet answered.
  virtual size_t inFlight() const { return 0; }
};

}  // namespace eng
