// Icon views over the feed from the test server: when they show, what they
// show, the canvas across scene changes, the placements and the tap.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/ui/ui.h"
#include "flow/grown_up_gate.h"
#include "tests/promo/promo_fixture.h"

namespace {

using promo_test::firstScene;
using promo_test::PromoTest;
using promo_test::view;

constexpr double kFrame = 1.0 / 60;

class IconViewTest : public PromoTest {
 protected:
  eng::GameObject& object(const std::string& name) {
    eng::GameObject* o = engine->findAny(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  eng::ui::Image* image(const std::string& name) { return object(name).get<eng::ui::Image>(); }
  bool shows(const std::string& name) { return iconView(name).showingAd; }
  /// The icon is on screen: image, button and frame on, badge active.
  void expectShown(const std::string& name, bool on) {
    SCOPED_TRACE(name);
    EXPECT_EQ(iconView(name).showingAd, on);
    EXPECT_EQ(image(name)->enabled(), on);
    EXPECT_EQ(object(name).get<eng::ui::Button>()->enabled(), on);
    EXPECT_EQ(image(name + "_frame")->enabled(), on);
    EXPECT_EQ(object(name + "_badge").activeSelf(), on);
  }
  void tap(const std::string& name) {
    auto at = engine->screenCentre(object(name));
    ASSERT_TRUE(at.has_value()) << name << " is not on screen";
    engine->input().press(*at);
    frames(1);
    engine->input().release(*at);
    frames(1);
  }
};

TEST_F(IconViewTest, AViewShowsItsRecordWithinASecondOfItsImageBeingReady) {
  start(firstScene(server.url("/feed")));
  frames(1);
  expectShown("icon_1", false);
  double readyAt = -1, shownAt = -1;
  ASSERT_TRUE(runUntil([&] {
    auto* f = promo::ServerIconAD::instance(*engine);
    if (readyAt < 0 && f->adsFetched && f->fetchedAds[0].ready) readyAt = engine->time().time;
    if (shownAt < 0 && shows("icon_1")) shownAt = engine->time().time;
    return shownAt >= 0;
  }));
  ASSERT_GE(readyAt, 0);
  EXPECT_LE(shownAt - readyAt, 1 + kFrame);
  // Looks fall 0.5 s after the view is enabled and every second after.
  double sinceFirstLook = shownAt - 0.5;
  EXPECT_NEAR(sinceFirstLook - std::round(sinceFirstLook), 0, 2 * kFrame);
  expectShown("icon_1", true);
  EXPECT_EQ(image("icon_1")->sprite, feed().fetchedAds[0].spriteRunTime);
}

TEST_F(IconViewTest, InactiveRecordsNeverShowAndSharedSlotsShowTheSameRecord) {
  start(firstScene(server.url("/feed"), view("icon_4", 4, 150) + ", " + view("icon_1b", 1, -150)));
  ASSERT_TRUE(settle());
  frames(5 * 60);
  expectShown("icon_4", false);  // record 4 is inactive
  expectShown("icon_1b", true);
  EXPECT_EQ(image("icon_1b")->sprite, image("icon_1")->sprite);
  EXPECT_EQ(iconView("icon_1b").tempIndex, iconView("icon_1").tempIndex);
  // Hidden and back: the view keeps its record and stays on.
  auto sprite = image("icon_2")->sprite;
  engine->findAny("icon_2")->setActive(false);
  frames(3 * 60);
  engine->findAny("icon_2")->setActive(true);
  frames(1);
  expectShown("icon_2", true);
  EXPECT_EQ(image("icon_2")->sprite, sprite);
}

TEST_F(IconViewTest, TheCanvasShowsOnlyInTheFirstSceneThroughItsCamera) {
  start(firstScene(server.url("/feed")));
  ASSERT_TRUE(settle());
  frames(90);
  auto* canvas = engine->findAny("ServerIconAD")->get<eng::ui::Canvas>();
  auto* firstCamera = engine->find("StageCamera")->get<eng::Camera>();
  EXPECT_TRUE(canvas->enabled());
  EXPECT_EQ(canvas->renderMode, eng::ui::RenderMode::Camera);
  EXPECT_EQ(canvas->drawingCamera(), firstCamera);
  EXPECT_EQ(feed().sp, firstCamera);

  engine->loadScene("Promo_Away");
  frames(2);
  EXPECT_FALSE(canvas->enabled());
  EXPECT_TRUE(feed().onetime2);
  EXPECT_FALSE(feed().onetime);

  engine->loadScene("Promo_First");
  frames(2);
  auto* secondCamera = engine->find("StageCamera")->get<eng::Camera>();
  EXPECT_TRUE(canvas->enabled());
  EXPECT_EQ(canvas->drawingCamera(), secondCamera);
  EXPECT_EQ(feed().sp, secondCamera);
  // The scene's own copy of the feed object went at once; the first one keeps its icons.
  EXPECT_EQ(engine->behavioursOf<promo::ServerIconAD>().size(), 1u);
  EXPECT_EQ(&feed(), engine->behavioursOf<promo::ServerIconAD>()[0]);
  EXPECT_EQ(server.counter.count("/feed"), 1);
  expectShown("icon_1", true);
}

TEST_F(IconViewTest, PlacementsAreSwitchedByTheirOperations) {
  start(firstScene(server.url("/feed")));
  ASSERT_TRUE(settle());
  auto& host = *engine->findAny("ServerIconAD");
  auto active = [&](const char* name) { return engine->findAny(name)->activeSelf(); };
  EXPECT_FALSE(active("popup"));
  engine->sendMessage(host, "EnablePopupIconAd");
  EXPECT_TRUE(active("popup"));
  // A freshly opened placement's view asks for its icon at once and looks
  // every second: it shows soon after the icon's download.
  EXPECT_TRUE(runUntil([&] { return shows("icon_pop"); }, 5));
  expectShown("icon_pop", true);
  engine->sendMessage(host, "DisablePopupIconAd");
  EXPECT_FALSE(active("popup"));
  engine->sendMessage(host, "DisableMenuIconAd");
  EXPECT_FALSE(active("menu_1"));
  EXPECT_FALSE(active("menu_2"));
  engine->sendMessage(host, "EnableMenuIconAd");
  EXPECT_TRUE(active("menu_1"));
  EXPECT_TRUE(active("menu_2"));
}

class Gate : public eng::GrownUpGate {
 public:
  void ask(std::function<void()> passed) override { waiting.push_back(std::move(passed)); }
  void pass() {
    auto all = std::move(waiting);
    waiting.clear();
    for (auto& p : all) p();
  }
  std::vector<std::function<void()>> waiting;
};

TEST_F(IconViewTest, ATapPassesTheGateThenOpensTheStorePageAndCountsTheHit) {
  server.routes.setFeedBody(R"feed([
    {"id": 1, "bundle_id": "com.kids.a&id=other#x", "active": true, "image_link": "{base}/icons/turtle.png",
     "hit_link": "javascript:alert(1)"},
    {"id": 2, "bundle_id": "com.kids.b", "active": true, "image_link": "{base}/icons/bunny.png", "hit_link": "{base}/hit/first"},
    {"id": 2, "bundle_id": "com.kids.c", "active": true, "image_link": "{base}/icons/balloons.png", "hit_link": "{base}/hit/second"}])feed");
  start(firstScene(server.url("/feed")));
  Gate gate;
  engine->setGrownUpGate(&gate);
  ASSERT_TRUE(settle());
  frames(90);
  const std::string store(promo::kStorePagePrefix);

  // The gate stands first: nothing opens and nothing is counted until it is passed.
  tap("icon_2");
  ASSERT_EQ(gate.waiting.size(), 1u);
  EXPECT_TRUE(logged("Open URL").empty());
  gate.waiting.clear();  // dismissed
  tap("icon_2");
  ASSERT_EQ(gate.waiting.size(), 1u);  // one tap, one question, though two records share the slot
  gate.pass();
  // The slot shows the last of its records whose icon was in when it looked:
  // which one that is depends on the order the server answered. What opens
  // and is counted is the record it shows, and only that one.
  auto* view = engine->find("icon_2")->get<promo::TSIconAds>();
  ASSERT_TRUE(view && view->showingAd);
  const promo::IconAd& shown = promo::ServerIconAD::instance(*engine)->fetchedAds.at(static_cast<size_t>(view->tempIndex));
  ASSERT_TRUE(shown.bundle_id == "com.kids.b" || shown.bundle_id == "com.kids.c") << shown.bundle_id;
  const bool second = shown.bundle_id == "com.kids.c";
  EXPECT_EQ(logged("Open URL"), std::vector<std::string>{"Open URL: " + store + shown.bundle_id});
  ASSERT_TRUE(runUntil([&] { return server.counter.count(second ? "/hit/second" : "/hit/first") == 1; }, 5));
  EXPECT_EQ(server.counter.count(second ? "/hit/first" : "/hit/second"), 0);

  // A feed can't change the address opened, nor have anything but http fetched.
  size_t requests = sent->size();
  tap("icon_1");
  gate.pass();
  EXPECT_EQ(logged("Open URL").back(), "Open URL: " + store + "com.kids.a%26id%3Dother%23x");
  EXPECT_EQ(sent->size(), requests);
  EXPECT_EQ(logged("Icon hit link not requested").size(), 1u);
  engine->setGrownUpGate(nullptr);
}

}  // namespace

namespace {

// The real main menu, played with taps as a child would.
TEST_F(IconViewTest, TheMainMenuShowsTwoIconsAndAPopUpThatOpensAndCloses) {
  startGame();
  frames(1);
  // The pop-up's opener waits for the pop-up's icon: nothing to tap until then.
  EXPECT_FALSE(object("promo_more").get<eng::ui::Button>()->enabled());
  ASSERT_TRUE(settle());
  frames(2 * 60);
  EXPECT_TRUE(object("promo_more").get<eng::ui::Button>()->enabled());
  EXPECT_EQ(image("promo_more")->frame, "btn_more");  // its own picture, not the record's
  EXPECT_EQ(image("promo_more")->sprite, nullptr);
  expectShown("promo_icon_1", true);
  expectShown("promo_icon_2", true);
  EXPECT_FALSE(engine->findAny("promo_popup")->activeSelf());

  tap("promo_more");
  EXPECT_TRUE(engine->findAny("promo_popup")->activeSelf());
  tap("play");  // the pop-up's shade keeps presses off the menu behind it
  EXPECT_EQ(engine->sceneName(), "Main_Menu");
  EXPECT_TRUE(logged("play").empty());
  frames(60);
  expectShown("promo_icon_3", true);
  tap("promo_icon_3");
  // The game's own gate asks first.
  auto* gate = dynamic_cast<flow::GrownUpGate*>(engine->grownUpGate());
  ASSERT_TRUE(gate && gate->isOpen());
  EXPECT_TRUE(logged("Open URL").empty());
  for (char d : std::to_string(gate->answer())) tap(std::string("gate_") + d);
  EXPECT_EQ(logged("Open URL"),
            std::vector<std::string>{"Open URL: " + std::string(promo::kStorePagePrefix) + "com.splashstudio.bunnyhop"});
  ASSERT_TRUE(runUntil([&] { return server.counter.count("/hit/bunny") == 1; }, 5));
  tap("promo_close");
  EXPECT_FALSE(engine->findAny("promo_popup")->activeSelf());

  // Away from the menu the icons are gone; back on it they are there again, from the one fetch.
  engine->loadScene("Selection");
  frames(2);
  EXPECT_FALSE(engine->screenCentre(*engine->findAny("promo_icon_1")).has_value());
  engine->loadScene("Main_Menu");
  frames(2);
  EXPECT_TRUE(engine->screenCentre(*engine->findAny("promo_icon_1")).has_value());
  EXPECT_EQ(server.counter.count("/feed"), 1);
}

}  // namespace
