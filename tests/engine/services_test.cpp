// Deferred events, the default (unreachable) HTTP client and leaving the game.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

TEST(DeferredEvents, RunAtFrameStepInPostedOrderAndNotReentrantly) {
  eng::Engine engine;
  std::vector<int> seen;
  engine.post([&] {
    seen.push_back(1);
    // Posted while the queue is being run. It must not join the current batch, or an event that
    // posts itself again would keep one step from ever ending.
    engine.post([&] { seen.push_back(3); });  // waits for the next frame
  });
  engine.post([&] { seen.push_back(2); });
  EXPECT_TRUE(seen.empty());
  engine.step(1.0 / 60);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  engine.step(1.0 / 60);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(DeferredEvents, DefaultHttpFailsAsUnreachableLaterAndHonoursCancel) {
  eng::Engine engine;
  std::vector<std::string> errors;
  // The callback must not run inside get, even though the failure is certain. It is delivered by
  // the next step, which leaves time to cancel the second request by its id.
  engine.http().get({.url = "http://127.0.0.1:1/x"}, [&](const eng::HttpResponse& r) { errors.push_back(r.error); });
  uint64_t dropped = engine.http().get({.url = "http://127.0.0.1:1/y"}, [&](const eng::HttpResponse&) { errors.push_back("dropped ran"); });
  engine.http().cancel(dropped);
  EXPECT_TRUE(errors.empty());
  engine.step(1.0 / 60);
  EXPECT_EQ(errors, (std::vector<std::string>{"unreachable"}));
}

// Stores the continuation and decides nothing, so the test can look at the state before permission
// and then grant it by calling pending.
struct CountingGate : eng::GrownUpGate {
  std::function<void()> pending;
  void ask(std::function<void()> passed) override { pending = std::move(passed); }
};

TEST(LeaveGame, GoesThroughTheGateAndOnlyForHttpAddresses) {
  eng::Engine engine;
  CountingGate gate;
  engine.setGrownUpGate(&gate);
  engine.leaveGame("javascript:alert(1)");
  // An empty function shows that the address was turned down before the gate was asked.
  EXPECT_FALSE(gate.pending);
  engine.leaveGame("https://example.org/app");
  ASSERT_TRUE(gate.pending);
  EXPECT_FALSE(engine.log().contains("Open URL: https://example.org/app"));
  gate.pending();
  EXPECT_TRUE(engine.log().contains("Open URL: https://example.org/app"));
  // What follows the leaving runs only once the page has opened.
  int after = 0;
  engine.leaveGame("file:///etc/passwd", [&] { ++after; });
  EXPECT_EQ(after, 0);
  // Asking again replaces the continuation kept from the first address, so the later pending call
  // opens this one and raises the counter to 1.
  engine.leaveGame("https://example.org/b", [&] { ++after; });
  EXPECT_EQ(after, 0);
  gate.pending();
  EXPECT_EQ(after, 1);
  engine.setGrownUpGate(nullptr);
  engine.leaveGame("http://example.org/c", [&] { ++after; });  // no gate: refused
  EXPECT_EQ(after, 1);
}

TEST(LeaveGame, WithoutAnyGateNothingIsOpened) {
  eng::Engine engine;  // no gate set and none registered to make
  engine.leaveGame("https://example.org/app");
  EXPECT_FALSE(engine.log().contains("Open URL: https://example.org/app"));
  EXPECT_TRUE(engine.log().contains("Not opening https://example.org/app: no grown-up gate"));
}

TEST(EngineState, IsPerEngine) {
  struct Flags { int n = 0; };
  eng::Engine a, b;
  // State is looked up by type and created with its defaults on first use, so b reads 0 although a
  // holds 5.
  a.state<Flags>().n = 5;
  EXPECT_EQ(b.state<Flags>().n, 0);
  EXPECT_EQ(a.state<Flags>().n, 5);
}

}  // namespace

namespace {

// Global because the engine builds the systems from an Engine reference alone, which leaves no way
// to hand them a list. The test must clear it first.
std::vector<std::string> g_steps;

template <int Order>
struct Ranked : eng::System {
  static constexpr int kOrder = Order;
  explicit Ranked(eng::Engine& e) : engine(e) {}
  void lateStep(float) override {
    g_steps.push_back(std::to_string(Order));
    // Inserting order 5 ahead of the running system shifts the list during the loop, which could
    // run 30 twice. Later steps ask again and get the existing system, so 5 appears once.
    if (Order == 30) engine.system<Ranked<5>>();  // made while the steps run, placed before this one
  }
  eng::Engine& engine;
};

TEST(Systems, RunInTheirDeclaredOrderWhateverOrderTheyWereMadeIn) {
  g_steps.clear();
  eng::Engine engine;
  engine.system<Ranked<30>>();
  engine.system<Ranked<20>>();
  engine.step(1.0 / 60);
  // The one made during the step waits for the next; none runs twice.
  EXPECT_EQ(g_steps, (std::vector<std::string>{"20", "30"}));
  g_steps.clear();
  engine.step(1.0 / 60);
  EXPECT_EQ(g_steps, (std::vector<std::string>{"5", "20", "30"}));
}

}  // namespace
