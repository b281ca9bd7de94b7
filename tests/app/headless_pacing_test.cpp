// Headless frames keep to real time only while the network is out, so a
// script against a live server sees answers after a window's game time.
#include <gtest/gtest.h>

#include <chrono>

#include "app/frontend.h"
#include "engine/engine.h"

namespace {

struct OpenRequests : eng::HttpClient {
  size_t open = 0;
  uint64_t get(eng::HttpRequest, eng::HttpCallback) override { return 0; }
  void cancel(uint64_t) override {}
  void poll() override {}
  size_t inFlight() const override { return open; }
};

double secondsFor(eng::Engine& engine, app::FrontEnd& fe, int frames) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) fe.pumpEvents(engine);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(HeadlessPacing, KeepsToSixtyFramesASecondOnlyWhileARequestIsOut) {
  OpenRequests* open = nullptr;
  eng::Engine engine(eng::EngineConfig{.http = [&open](eng::Engine&) {
    auto client = std::make_unique<OpenRequests>();
    open = client.get();
    return client;
  }});
  OpenRequests& requests = *open;
  auto fe = app::makeHeadlessFrontEnd();

  requests.open = 1;
  fe->pumpEvents(engine);  // the pace starts from here
  EXPECT_GE(secondsFor(engine, *fe, 12), 11.5 / 60);

  requests.open = 0;
  EXPECT_LT(secondsFor(engine, *fe, 600), 1.0);  // ten seconds of frames, not paced
}

}  // namespace
