// The real menu scenes with the real SDK client and test server, as a family
// meets them: what lies over what, what a press reaches, and the game
// standing still while a full-screen ad covers it.
#include "engine/camera.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "flow/grown_up_gate.h"
#include "sprite2d/render/offscreen.h"
#include "tests/ads/ads_fixture.h"

namespace {

class FamilyTest : public ads_testing::AdsTest {
 protected:
  /// The game as launched on a later day: notice, consent and privacy behind us.
  void launch(double closeAfter = 3) {
    auto faults = routes.faults();
    faults.closeAfter = closeAfter;
    routes.setFaults(faults);
    boot();
    int count = 0;
    const char* const* scenes = app::buildScenes(&count);
    engine->setBuildList(std::vector<std::string>(scenes, scenes + count));
    for (const char* key : {"PrivacyCheck", "onetimepolicy", "ConsentSet"}) engine->prefs().setInt(key, 1);
    engine->loadSceneNow("Main_Menu");
  }
  void go(const std::string& scene) {
    engine->loadScene(scene);
    frames(1);
  }
  void tapAt(eng::Vec2 p) {
    engine->input().press(p);
    frames(1);
    engine->input().release(p);
    frames(1);
  }
  bool up(const std::string& name) {
    eng::GameObject* o = engine->findAny(name);
    return o && o->activeInHierarchy();
  }
  eng::Rect uiRect(eng::GameObject& o) {
    for (const auto& p : engine->system<eng::ui::UiSystem>().layout())
      if (p.object == &o) return p.rect;
    ADD_FAILURE() << o.name() << " is not laid out";
    return {};
  }
  /// Where every control of the scene takes a press, in screen pixels.
  std::vector<std::pair<std::string, eng::Rect>> controls() {
    std::vector<std::pair<std::string, eng::Rect>> out;
    for (const auto& p : engine->system<eng::ui::UiSystem>().layout())
      if (p.object->get<eng::ui::Button>() && p.object->name().rfind("TestAd", 0) != 0)
        out.emplace_back(p.object->name(), p.rect);
    eng::Camera* camera = eng::Camera::main_(*engine);
    for (eng::BoxCollider* box : engine->behavioursOf<eng::BoxCollider>()) {
      eng::GameObject& o = box->object();
      if (!o.activeInHierarchy() || !camera) continue;
      eng::Vec3 at = o.position(), s = o.localScale();
      for (eng::GameObject* p = o.parent(); p; p = p->parent()) s = {s.x * p->localScale().x, s.y * p->localScale().y, 1};
      eng::Vec3 lo = camera->worldToScreen({at.x + (box->center.x - box->size.x / 2) * std::abs(s.x),
                                            at.y + (box->center.y - box->size.y / 2) * std::abs(s.y), at.z});
      eng::Vec3 hi = camera->worldToScreen({at.x + (box->center.x + box->size.x / 2) * std::abs(s.x),
                                            at.y + (box->center.y + box->size.y / 2) * std::abs(s.y), at.z});
      out.emplace_back(o.name(), eng::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
    }
    return out;
  }
};

bool overlap(const eng::Rect& a, const eng::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(FamilyTest, AFullScreenAdLiesOverEverythingTheBannerWaitsItOutAndTheGameStandsStillBelow) {
  launch(/*closeAfter=*/8);
  ASSERT_TRUE(untilLogged("HandleInterstitialLoaded event received"));
  go("Selection");
  ASSERT_TRUE(until([&] { return up("TestAdInterstitial"); }));
  eng::GameObject* title = engine->find("selection_txt");
  ASSERT_NE(title, nullptr);
  double shownAt = engine->time().unscaledTime;
  // Past the overlay's 3 s, the banner has come and waits behind the ad.
  ASSERT_TRUE(until([&] { return engine->time().unscaledTime - shownAt > 2.5 && logged("HandleAdLoaded event received"); }));
  frames(2);
  EXPECT_TRUE(up("TestAdInterstitial"));
  EXPECT_FALSE(up("TestAdBanner"));
  EXPECT_EQ(engine->time().timeScale, 1.0f);  // the overlay is done; the ad alone holds the game
  double gameTime = engine->time().time;
  float titleScale = title->localScale().x;
  frames(30);
  EXPECT_EQ(engine->time().time, gameTime);
  EXPECT_EQ(title->localScale().x, titleScale);  // the reveal waits for the player to see it

  // The upper part of the X closes the ad; nothing of the banner is in the way.
  tapAt({916, 600});
  frames(2);
  EXPECT_TRUE(logged("HandleInterstitialClosed event received"));
  EXPECT_EQ(engine->find("gate_canvas"), nullptr);
  EXPECT_TRUE(up("TestAdBanner"));
  frames(60);
  EXPECT_GT(engine->time().time, gameTime + 0.9);
  EXPECT_GT(title->localScale().x, titleScale);
}

TEST_F(FamilyTest, AGateAskedFromAFullScreenAdComesUpOverItAndTheBackKeyClosesOnlyTheGate) {
  launch(/*closeAfter=*/20);
  ASSERT_TRUE(untilLogged("HandleInterstitialLoaded event received"));
  go("Selection");
  ASSERT_TRUE(until([&] { return up("TestAdInterstitial"); }));
  tapAt({480, 320});  // the creative
  eng::GameObject* key = engine->find("gate_4");
  ASSERT_NE(key, nullptr) << "the gate did not come";
  EXPECT_EQ(engine->pick(*engine->screenCentre(*key)), key) << "the gate's keys lie under the ad";
  engine->input().back = true;
  frames(2);
  EXPECT_EQ(engine->find("gate_canvas"), nullptr);
  EXPECT_TRUE(up("TestAdInterstitial"));
}

TEST_F(FamilyTest, NoControlLiesUnderTheBannerInAnySceneThatShowsIt) {
  launch();
  // The menu shows the strip once the SDK is up, which a visit of the selection screen makes sure of.
  go("Selection");
  ASSERT_TRUE(until([&] { return up("TestAdBanner"); }));
  auto check = [&](const std::string& scene) {
    frames(300);  // the intro has brought every button to its place
    eng::GameObject* banner = engine->find("TestAdBannerCreative");
    ASSERT_NE(banner, nullptr) << scene;
    eng::Rect strip = uiRect(*banner);
    auto all = controls();
    EXPECT_GT(all.size(), 3u) << scene;
    for (const auto& [name, area] : all) EXPECT_FALSE(overlap(strip, area)) << scene << ": " << name << " lies under the banner";
  };
  check("Selection");
  go("Main_Menu");
  check("Main_Menu");
  // And a press where the menu's top buttons are reaches them, not the ad.
  EXPECT_EQ(engine->pick(*engine->screenCentre(*engine->find("sound_btn"))), engine->find("sound_btn"));
}

TEST_F(FamilyTest, TheBannersTestAdLabelReadsAtLeastFourteenPixelsHigh) {
  launch();
  go("Selection");
  ASSERT_TRUE(until([&] { return up("TestAdBanner"); }));
  frames(1);
  std::string error;
  auto frame = s2d::Offscreen::create(&error);
  ASSERT_TRUE(frame) << error;
  frame->draw(*engine);
  eng::Rect box = uiRect(*engine->find("TestAdBannerLabel"));
  // The white letters' rows within the label's dark box.
  int top = 640, bottom = -1;
  for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
    for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x) {
      uint32_t p = frame->pixelAt(x, y);
      if (((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) > 200 && (p & 0xff) > 200) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  ASSERT_GE(bottom, top);
  EXPECT_GE(bottom - top + 1, 14);
}

}  // namespace
