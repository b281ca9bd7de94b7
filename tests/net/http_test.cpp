// The libcurl client against a real server on 127.0.0.1 that the test starts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "engine/engine.h"
#include "engine/net/curl/curl_http.h"

namespace {

using namespace std::chrono_literals;

// Runs the curl client against a small httplib server whose routes each give one kind of answer:
// plain, binary, failing, slow, cut short, too big or redirected. A test queues requests through
// get(), and callbacks collect the answers while the engine steps, so a test has to step or call
// pumpUntil() before it reads them. The server works on threads of its own and counts, under a
// lock, the requests that reach it, which shows when the client stayed off the network.
class LoopbackServer {
 public:
  LoopbackServer() {
    svr_.Get("/ok", [this](const httplib::Request& req, httplib::Response& res) { count(req), res.set_content("hello", "text/plain"); });
    svr_.Get("/bytes", [this](const httplib::Request& req, httplib::Response& res) {
      count(req);
      // The length is given because the bytes hold a zero: taken as a C string they would end
      // after 4 of the 7.
      res.set_content(std::string("\x89PNG\0\r\n", 7), "image/png");
    });
    svr_.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    svr_.Get("/broken", [this](const httplib::Request& req, httplib::Response& res) { count(req), res.status = 500; });
    svr_.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
      count(req);
      std::this_thread::sleep_for(400ms);  // the server is slow, not the test: the client must not wait
      res.set_content("slow", "text/plain");
    });
    svr_.Get("/cut", [this](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        return false;  // closes the connection 90 bytes short
      });
    });
    svr_.Get("/big", [this](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    svr_.Get("/big-chunked", [this](const httplib::Request& req, httplib::Response& res) {
      count(req);
      // httplib calls this repeatedly with the count of bytes sent so far: ten parts of 500 reach
      // 5000, and the eleventh call ends the body. A chunked answer states no length, so the
      // client can't refuse it by its headers.
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 5000) {
          sink.done();
          return true;
        }
        std::string part(500, 'y');
        return sink.write(part.data(), part.size());
      });
    });
    svr_.Get("/to-file", [this](const httplib::Request& req, httplib::Response& res) {
      count(req);
      res.set_redirect("file:///etc/passwd");
    });
    // The system picks a free port, which is known before the thread starts; the constructor then
    // returns only once the server is running, so a test can send requests at once.
    port_ = svr_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr_.listen_after_bind(); });
    while (!svr_.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() { stop(); }
  // May be called twice: after a test has stopped the server, the thread is no longer joinable and
  // the destructor's call does nothing.
  void stop() {
    if (!thread_.joinable()) return;
    svr_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // An empty path sums the counts of all paths. The query isn't part of the key, so "/slow?first"
  // counts under "/slow".
  int hits(const std::string& path = "") const {
    std::lock_guard lock(mutex_);
    if (path.empty()) {
      int all = 0;
      for (auto& [p, n] : hits_) all += n;
      return all;
    }
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }

 private:
  void count(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    ++hits_[req.path];
  }
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, int> hits_;
};

class HttpTest : public ::testing::Test {
 protected:
  explicit HttpTest(bool offline = false) : engine(eng::EngineConfig{.offline = offline, .http = eng::makeCurlHttpClient}) {}

  uint64_t get(const std::string& url, size_t maxBytes = 1 << 20, double timeout = 5) {
    // The callback keeps its own copy of the address asked for, so answers that come out of order
    // can be told apart.
    return engine.http().get({.url = url, .timeoutSeconds = timeout, .maxBytes = maxBytes}, [this, url](const eng::HttpResponse& r) {
      answers.push_back({url, r});
    });
  }
  // Frames until `want` answers came; a real server answers in real time, so
  // this is bounded by a wall deadline rather than a frame count.
  void pumpUntil(size_t want) {
    // Running out of time isn't a failure here: the loop just ends, so callers check the number of
    // answers themselves.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (answers.size() < want && std::chrono::steady_clock::now() < deadline) {
      engine.step(1.0 / 60);
      std::this_thread::sleep_for(1ms);
    }
  }

  struct Answer {
    std::string url;
    eng::HttpResponse response;
  };
  LoopbackServer server;
  eng::Engine engine;
  std::vector<Answer> answers;
};

struct Case {
  const char* path;
  size_t maxBytes;
  double timeout;
  // Status and error are independent: a body cut off or too large still has the 200 that came with
  // its headers, while a timeout before the headers leaves 0.
  int status;
  const char* error;
  std::string body;
};

TEST_F(HttpTest, AnswersCarryStatusBodyOrWhyNot) {
  const Case cases[] = {
      {"/ok", 1 << 20, 5, 200, "", "hello"},
      {"/bytes", 1 << 20, 5, 200, "", std::string("\x89PNG\0\r\n", 7)},
      {"/missing", 1 << 20, 5, 404, "", "nope"},
      {"/broken", 1 << 20, 5, 500, "", ""},
      {"/cut", 1 << 20, 5, 200, "cut off", ""},
      {"/slow", 1 << 20, 0.1, 0, "timed out", ""},
      {"/big", 1000, 5, 200, "too large", ""},
      {"/big-chunked", 1000, 5, 200, "too large", ""},  // no length up front: stopped while reading
      {"/big", 5000, 5, 200, "", std::string(5000, 'x')},
      {"/to-file", 1 << 20, 5, 302, "not an http address", ""},  // a redirect may not leave http either
      {"/ok", 1 << 20, std::numeric_limits<double>::quiet_NaN(), 200, "", "hello"},  // no number: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    answers.clear();
    get(server.url(c.path), c.maxBytes, c.timeout);
    EXPECT_TRUE(answers.empty()) << "answered inside get()";
    pumpUntil(1);
    ASSERT_EQ(answers.size(), 1u);
    const eng::HttpResponse& r = answers[0].response;
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    // A 404 has no error yet isn't ok, and a cut-off 200 isn't either: both conditions must hold.
    EXPECT_EQ(r.ok(), c.status == 200 && !*c.error);
  }
}

TEST_F(HttpTest, AnswersArriveInTheOrderRequestsFinished) {
  get(server.url("/slow"));
  get(server.url("/ok"));
  pumpUntil(2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].url, server.url("/ok"));
  EXPECT_EQ(answers[1].url, server.url("/slow"));
}

TEST_F(HttpTest, CancelledRequestNeverAnswers) {
  uint64_t dropped = get(server.url("/slow?first"));
  engine.step(1.0 / 60);  // under way
  engine.http().cancel(dropped);
  // A like request started later: once it is answered, the dropped one would have been too.
  get(server.url("/slow?second"));
  pumpUntil(1);
  // One more step, so that a late answer from the dropped request would still be seen.
  engine.step(1.0 / 60);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].url, server.url("/slow?second"));
}

TEST_F(HttpTest, NothingListeningFailsToConnect) {
  std::string url = server.url("/ok");
  // The address is taken first, then the server is stopped and its thread joined, which leaves no
  // listener on that port.
  server.stop();
  get(url);
  pumpUntil(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].response.error, "couldn't connect");
  EXPECT_EQ(answers[0].response.status, 0);
}

// One step must be enough, as a refused address needs no connection. "HTTP-ish" checks that merely
// starting with those four letters doesn't make an http address.
TEST_F(HttpTest, OnlyHttpAddressesAreFetched) {
  for (std::string url : {"ftp://127.0.0.1/ok", "file:///etc/passwd", "gopher://127.0.0.1/", "HTTP-ish"}) {
    answers.clear();
    get(url);
    engine.step(1.0 / 60);
    ASSERT_EQ(answers.size(), 1u) << url;
    EXPECT_EQ(answers[0].response.error, "not an http address") << url;
    EXPECT_TRUE(answers[0].response.body.empty());
  }
}

TEST_F(HttpTest, NetOffFailsNewAndRunningRequestsWithoutTheNetwork) {
  get(server.url("/slow"));
  engine.step(1.0 / 60);
  engine.setNetworkReachable(false);
  get(server.url("/ok"));
  engine.step(1.0 / 60);
  ASSERT_EQ(answers.size(), 2u);
  // The new request is answered first: it failed inside get(), the running one at the next poll.
  EXPECT_EQ(answers[0].url, server.url("/ok"));
  for (auto& a : answers) EXPECT_EQ(a.response.error, "unreachable") << a.url;
  // Checked before the network is back on, as the next /ok request does reach the server.
  EXPECT_EQ(server.hits("/ok"), 0);
  engine.setNetworkReachable(true);
  get(server.url("/ok"));
  pumpUntil(3);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[2].response.ok());
}

class OfflineHttpTest : public HttpTest {
 protected:
  OfflineHttpTest() : HttpTest(true) {}
};

TEST_F(OfflineHttpTest, EveryRequestFailsAsUnreachableWithoutTouchingTheNetwork) {
  get(server.url("/ok"));
  get(server.url("/missing"));
  // A single step instead of pumpUntil(): offline, both failures must be there without waiting.
  engine.step(1.0 / 60);
  ASSERT_EQ(answers.size(), 2u);
  for (auto& a : answers) EXPECT_EQ(a.response.error, "unreachable");
  EXPECT_EQ(server.hits(), 0);
}

}  // namespace
