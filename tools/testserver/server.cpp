#include "tools/testserver/server.h"

#include <chrono>

namespace testserver {

void RequestCounter::hit(const std::string& path, const std::string& unit, const std::string& query) {
  std::lock_guard lock(mutex_);
  ++counts_[{path, unit}];
  lastQuery_[path] = query;
}

int RequestCounter::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& [key, c] : counts_)
    if (key.first == path) n += c;
  return n;
}

int RequestCounter::count(const std::string& path, const std::string& unit) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find({path, unit});
  return it == counts_.end() ? 0 : it->second;
}

std::string RequestCounter::lastQuery(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = lastQuery_.find(path);
  return it == lastQuery_.end() ? "" : it->second;
}

void RequestCounter::reset() {
  std::lock_guard lock(mutex_);
  counts_.clear();
  lastQuery_.clear();
}

TestServer::TestServer() {
  // Handlers that hold an answer must not starve the others.
  http_.new_task_queue = [] { return new httplib::ThreadPool(8); };
  // A header and a body written apart would otherwise wait out the client's
  // delayed acknowledgement on a kept-alive connection (about 40 ms a request).
  http_.set_tcp_nodelay(true);
}

TestServer::~TestServer() { stop(); }

bool TestServer::start(int port) {
  if (thread_.joinable()) return true;
  stopping_ = false;
  if (port == 0) {
    port_ = http_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
  } else {
    if (!http_.bind_to_port("127.0.0.1", port)) return false;
    port_ = port;
  }
  thread_ = std::thread([this] { http_.listen_after_bind(); });
  while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void TestServer::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  http_.stop();
  thread_.join();
}

std::string TestServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool TestServer::hold(double seconds) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping_;
}

bool TestServer::serveFiles(const std::string& dir) {
  // Browsers compile WebAssembly as it streams in only when it says what it is.
  http_.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
  http_.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
  return http_.set_mount_point("/", dir);
}

}  // namespace testserver
