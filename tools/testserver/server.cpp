#include "tools/testserver/server.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace testserver {

namespace {

// "gzip" among the codings a request accepts, not refused with q=0.
bool acceptsGzip(const std::string& accepted) {
  size_t at = 0;
  while (at < accepted.size()) {
    size_t end = accepted.find(',', at);
    if (end == std::string::npos) end = accepted.size();
    std::string item = accepted.substr(at, end - at);
    at = end + 1;
    item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
    const size_t semi = item.find(';');
    const std::string coding = item.substr(0, semi);
    if (coding != "gzip" && coding != "*") continue;
    const std::string params = semi == std::string::npos ? "" : item.substr(semi + 1);
    if (params.starts_with("q=") && std::strtod(params.c_str() + 2, nullptr) <= 0) return false;
    return true;
  }
  return false;
}

}  // namespace

void RequestCounter::hit(const std::string& path, const std::string& unit, const std::string& query) {
  std::lock_guard lock(mutex_);
  ++counts_[{path, unit}];
  lastQuery_[path] = query;
}

int RequestCounter::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  // Adds up the units: 2 requests for unit "a" and 1 for "b" on the same path give 3.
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
  // A second start() keeps the running server and ignores the new port.
  if (thread_.joinable()) return true;
  stopping_ = false;
  if (port == 0) {
    port_ = http_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
  } else {
    if (!http_.bind_to_port("127.0.0.1", port)) return false;
    port_ = port;
  }
  // The port is already bound here, so a failure was reported before the thread exists. The wait
  // below matters because httplib's stop() does nothing to a server that isn't running yet.
  thread_ = std::thread([this] { http_.listen_after_bind(); });
  while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void TestServer::stop() {
  if (!thread_.joinable()) return;
  // Set before the join, which waits for running handlers; otherwise a held answer would delay it
  // for its full time.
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
  // The page's big files go gzipped, as any real static host sends them (the
  // library itself compresses only text, HTML and JavaScript).
  http_.set_file_request_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string type = res.get_header_value("Content-Type");
    if (type != "application/wasm" && type != "application/octet-stream") return;
    if (req.has_header("Range") || !acceptsGzip(req.get_header_value("Accept-Encoding"))) return;
    std::string packed;
    if (!gzipped(req.path, res.body, &packed)) return;  // sent as it is
    res.body = std::move(packed);
    res.set_header("Content-Encoding", "gzip");
    res.set_header("Vary", "Accept-Encoding");
  });
  return http_.set_mount_point("/", dir);
}

bool TestServer::gzipped(const std::string& path, const std::string& body, std::string* packed) {
  // Each file is compressed once; a page rebuilt meanwhile is compressed again.
  const size_t hash = std::hash<std::string>{}(body);
  std::lock_guard lock(gzipMutex_);
  if (auto it = gzipCache_.find(path); it != gzipCache_.end() && it->second.first == hash) {
    *packed = it->second.second;
    return true;
  }
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  packed->resize(deflateBound(&z, body.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(packed->data());
  z.avail_out = static_cast<uInt>(packed->size());
  const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  packed->resize(z.total_out);
  deflateEnd(&z);
  if (ok) gzipCache_[path] = {hash, *packed};
  return ok;
}

}  // namespace testserver
