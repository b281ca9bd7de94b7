#pragma once
// A small HTTP server on 127.0.0.1 for the game's network features. Groups of
// routes (the ad server, the promo feed) register themselves on one server and
// share one request counter, so a test can ask what the game requested.
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace testserver {

/// Requests seen, by path and by the `unit` they named (empty when none).
class RequestCounter {
 public:
  void hit(const std::string& path, const std::string& unit, const std::string& query);
  /// Requests of that path, whatever their unit.
  int count(const std::string& path) const;
  /// Requests of that path for one unit.
  int count(const std::string& path, const std::string& unit) const;
  /// The query string of the last request of that path ("" when none came).
  std::string lastQuery(const std::string& path) const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, int> counts_;
  std::map<std::string, std::string> lastQuery_;
};

/// What a route group gets to register its routes with.
struct Routes {
  httplib::Server& http;
  RequestCounter& counter;
  /// Waits up to `seconds` in small steps; false once the server is stopping,
  /// so a delayed answer never holds up stop().
  std::function<bool(double seconds)> hold;
};

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  Routes routes() { return {http_, counter_, [this](double s) { return hold(s); }}; }
  /// Serves the files of `dir` (the web build's page) at the root, beside the
  /// routes, so the page and its ads and feed share one origin. False when
  /// `dir` is no folder.
  bool serveFiles(const std::string& dir);
  RequestCounter& counter() { return counter_; }

  /// Listens on 127.0.0.1 at `port` (0: a free one) on a thread of its own;
  /// false when the port can't be had.
  bool start(int port = 0);
  /// Stops listening and waits for the thread; the port is refused afterwards.
  void stop();
  int port() const { return port_; }
  /// "http://127.0.0.1:PORT"
  std::string url() const;

 private:
  bool hold(double seconds) const;
  bool gzipped(const std::string& path, const std::string& body, std::string* packed);

  httplib::Server http_;
  std::mutex gzipMutex_;
  std::map<std::string, std::pair<size_t, std::string>> gzipCache_;  // by path: the body's hash, its gzip
  RequestCounter counter_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  int port_ = 0;
};

}  // namespace testserver
