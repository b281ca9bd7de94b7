// Rewarded ads, rewarded interstitials, app-open ads and the native panel
// through the real manager, the SDK client and the test server.
#include "ads/app_open_ad_manager.h"
#include "ads/mob_ads_app_open.h"
#include "ads/mob_ads_native.h"
#include "ads/mob_ads_rewarded_interstitial.h"
#include "engine/ui/ui.h"
#include "tests/ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;
using namespace std::chrono_literals;

// Base of the fixtures below: starts a manager with chosen formats, taps ads by name, and counts
// how often the reward and failure callbacks ran. GoogleTest builds a new fixture for each test,
// so both counters start at 0.
class FormatsTest : public AdsTest {
 protected:
  /// A manager with only `flag` of the formats on.
  void managerWith(const char* flag, nlohmann::json more = nlohmann::json::object()) {
    nlohmann::json settings = {{"bannerUsed", false}, {"intersitialUsed", false}, {flag, true}};
    // Merged last, so an entry in `more` beats `flag`. Passing appOpenAdUsed as the flag and again
    // as false therefore gives a manager with all formats off, which the app-open tests use to do
    // their own loading.
    for (auto& [k, v] : more.items()) settings[k] = v;
    loadManagerScene("Main_Menu", settings);
  }
  void tap(const std::string& name) {
    eng::GameObject* o = drawn(name);
    // A fatal assertion here ends only this helper, not the test that called it. The check must
    // precede the next line, which dereferences both the object and its screen position.
    ASSERT_NE(o, nullptr) << name;
    eng::Vec2 at = *engine->screenCentre(*o);
    engine->input().press(at);
    // A frame runs between press and release so that the engine sees them as two separate events.
    frames(1);
    engine->input().release(at);
    frames(1);
  }
  int paid = 0, failed = 0;
  std::function<void()> pay() {
    return [this] { ++paid; };
  }
  std::function<void()> fail() {
    return [this] { ++failed; };
  }
};

TEST_F(FormatsTest, RewardedBeforeTheSdkIsReadyRunsFailOnceAndLogsAndLoadsNothing) {
  // The SDK never finishes starting, so the show below meets a manager that cannot have an ad.
  routes.setFaults({.startNever = true});
  boot();
  managerWith("rewardedAdUsed");
  frames(5);
  manager().ShowRewardedAd(pay(), fail());
  // Half a second of further frames, in which a second run of the failure callback or a late
  // request would show up in the counts.
  frames(30);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(paid, 0);
  // That line belongs to a started SDK without a loaded ad, the case FailingFormat covers; before
  // the start only the callback runs.
  EXPECT_FALSE(logged("Rewarded ad is not ready yet"));
  EXPECT_EQ(server.counter().count("/ads/ad"), 0);
}

TEST_F(FormatsTest, AWatchedRewardedAdPaysTheLastPairAlsoWhenShownWithoutOne) {
  // Shortens the ad to half a second. The test taps nothing, so the ad has to run out and close by
  // itself.
  routes.setFaults({.closeAfter = 0.5});
  boot();
  managerWith("rewardedAdUsed");
  ASSERT_TRUE(untilLogged("RewardedAdLoaded event received"));
  manager().ShowRewardedAd(pay(), fail());
  frames(1);
  ASSERT_NE(drawn("TestAdRewarded"), nullptr);
  EXPECT_NE(drawn("TestAdRewardedLabelText"), nullptr);  // says it is a test ad
  ASSERT_TRUE(untilLogged("RewardedAdClosed event received"));
  EXPECT_EQ(paid, 1);
  // The close loaded the next one; shown without callbacks, it pays the same pair.
  ASSERT_TRUE(untilLogged("RewardedAdLoaded event received", 2));
  // No callbacks are passed, so paid can reach 2 only if the manager kept the pair from the first
  // show.
  manager().ShowRewardedAd();
  ASSERT_TRUE(untilLogged("RewardedAdClosed event received", 2));
  EXPECT_EQ(paid, 2);
  EXPECT_EQ(failed, 0);
}

TEST_F(FormatsTest, ClosingARewardedAdBeforeTheRewardRunsNeitherCallbackAndLoadsANewOne) {
  boot();
  managerWith("rewardedAdUsed");
  ASSERT_TRUE(untilLogged("RewardedAdLoaded event received"));
  manager().ShowRewardedAd(pay(), fail());
  // The tap looks up the close control by name, so the ad has to be open first.
  ASSERT_TRUE(untilLogged("RewardedAdOpening event received"));
  tap("TestAdClose");  // long before its 3 s are up
  ASSERT_TRUE(untilLogged("RewardedAdClosed event received"));
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(failed, 0);
  // One request was for the ad just closed, the second for its replacement. It is polled because
  // the request reaches the server on another thread.
  ASSERT_TRUE(until([&] { return adRequests("test-rewarded") == 2; }));
  EXPECT_EQ(drawn("TestAdRewarded"), nullptr);
}

TEST_F(FormatsTest, ARewardedInterstitialShownLoadsTheNextAtOnceAndStaysUpUntilDismissed) {
  routes.setFaults({.closeAfter = 0.5});
  boot();
  managerWith("rewardedInterstitialUsed");
  // Request count through this test: 1 for this first load, 2 once the ad is shown, 3 after it is
  // dismissed.
  ASSERT_TRUE(until([&] { return manager().format<ads::MobAdsRewardedInterstitial>().rewardedInterstitialAd != nullptr; }));
  // No frame runs between the show and the null check that follows, so the handle has to be given
  // up inside the call itself.
  manager().format<ads::MobAdsRewardedInterstitial>().ShowRewardedInterstitialAd();
  // The next load went out with the show, and the shown ad's handle is gone.
  EXPECT_EQ(manager().format<ads::MobAdsRewardedInterstitial>().rewardedInterstitialAd, nullptr);
  ASSERT_TRUE(until([&] { return adRequests("test-rewarded-interstitial") == 2; }));
  ASSERT_TRUE(untilLogged("Rewarded interstitial ad has presented."));
  frames(1);
  EXPECT_NE(drawn("TestAdRewardedInterstitial"), nullptr);  // still on screen
  ASSERT_TRUE(untilLogged("Rewarded interstitial ad has dismissed presentation."));
  EXPECT_TRUE(logged("Reward Interstitial"));
  ASSERT_TRUE(until([&] { return adRequests("test-rewarded-interstitial") == 3; }));  // and once more at the dismissal
  frames(2);
  EXPECT_EQ(drawn("TestAdRewardedInterstitial"), nullptr);

  // Before any has loaded: only the line, no load.
  manager().format<ads::MobAdsRewardedInterstitial>().rewardedInterstitialAd.reset();
  // Compared with a saved count instead of a fixed number, so the check says only that this show
  // sent nothing.
  int before = adRequests("test-rewarded-interstitial");
  manager().format<ads::MobAdsRewardedInterstitial>().ShowRewardedInterstitialAd();
  frames(5);
  EXPECT_TRUE(logged("Rewarded Interstitial ad is not ready yet"));
  EXPECT_EQ(adRequests("test-rewarded-interstitial"), before);
}

// Both app-open holders: the ad manager's and the stand-alone one.
struct Holder {
  const char* name;
  // The callables take the engine as an argument because the parameter values are built before any
  // test has booted one.
  std::function<void(eng::Engine&)> load;
  std::function<bool(eng::Engine&)> held;
  std::function<void(eng::Engine&)> show;
};

class AppOpenAge : public FormatsTest, public ::testing::WithParamInterface<Holder> {};

TEST_P(AppOpenAge, ShownUnderFourHoursNotAtFourAndNotTwiceWhileOnScreen) {
  const Holder& h = GetParam();
  eng::ManualClock* clock = nullptr;
  // The engine owns the clock; the test keeps a raw pointer to move it. The pointer is set when
  // the factory runs inside boot(), so it must not be used before that, nor after the engine is
  // gone.
  wallClock = [&clock](eng::Engine&) {
    auto made = std::make_unique<eng::ManualClock>(eng::UtcTime{} + 1000h);
    clock = made.get();
    return made;
  };
  boot();
  eng::ManualClock& now = *clock;
  // All formats are off, so the ad under test comes from h.load alone and its age counts from
  // there.
  managerWith("appOpenAdUsed", {{"appOpenAdUsed", false}});
  ASSERT_TRUE(until([&] { return manager().initialized(); }));
  h.load(*engine);
  ASSERT_TRUE(until([&] { return h.held(*engine); }));

  now.advance(4h);  // exactly four hours old: too old
  h.show(*engine);
  frames(10);
  EXPECT_FALSE(logged("Displayed app open ad"));

  // Going back one minute makes the same wait 239 minutes, just under the limit of 240. The show
  // must now succeed, which also proves that the refusal above did not block later ones.
  now.advance(-1min);  // 3 h 59 min
  h.show(*engine);
  ASSERT_TRUE(untilLogged("Displayed app open ad"));
  EXPECT_TRUE(logged("Recorded ad impression"));
  // Asked again while the ad is up; the count must stay at 1 after ten more frames.
  h.show(*engine);  // on screen already
  frames(10);
  EXPECT_EQ(count("Displayed app open ad"), 1u);
  frames(1);
  EXPECT_NE(drawn("TestAdAppOpen"), nullptr);
  tap("TestAdClose");
  ASSERT_TRUE(untilLogged("Closed app open ad"));
  // A new one is asked for at once, and shows once it has come.
  ASSERT_TRUE(until([&] { return h.held(*engine); }));
  h.show(*engine);
  ASSERT_TRUE(untilLogged("Displayed app open ad", 2));
}

INSTANTIATE_TEST_SUITE_P(
    BothHolders, AppOpenAge,
    ::testing::Values(
        Holder{"Manager", [](eng::Engine& e) { ads::MobAdsNetwork::instance(e)->format<ads::MobAdsAppOpen>().LoadAppOpenAd(); },
               [](eng::Engine& e) { return ads::MobAdsNetwork::instance(e)->format<ads::MobAdsAppOpen>().OpenAppAd != nullptr; },
               [](eng::Engine& e) { ads::MobAdsNetwork::instance(e)->format<ads::MobAdsAppOpen>().ShowAppOpenAd(); }},
        Holder{"StandAlone", [](eng::Engine& e) { ads::AppOpenAdManager::Instance(e).LoadAd(); },
               [](eng::Engine& e) { return ads::AppOpenAdManager::Instance(e).ad != nullptr; },
               [](eng::Engine& e) { ads::AppOpenAdManager::Instance(e).ShowAdIfAvailable(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormatsTest, TheStandAloneHolderKeepsItsAdWhileTheNextLoadsAndLogsThePaidEvent) {
  boot();
  managerWith("appOpenAdUsed", {{"appOpenAdUsed", false}});
  auto& holder = ads::AppOpenAdManager::Instance(*engine);
  holder.LoadAd();
  ASSERT_TRUE(until([&] { return holder.ad != nullptr; }));
  auto first = holder.ad;
  // No frame runs before the next check, so the new answer cannot have been delivered yet and the
  // old ad must still be held.
  holder.LoadAd();
  EXPECT_EQ(holder.ad, first);  // kept until the new one arrives
  ASSERT_TRUE(until([&] { return holder.ad != first; }));
  holder.ShowAdIfAvailable();
  ASSERT_TRUE(untilLogged("Received paid event. (currency: USD, value: 0"));
}

// A native ad the test hands over itself, to deliver two in one frame.
class CountedNative : public adsdk::NativeAd {
 public:
  // Stands in for a loaded ad without the server. It has no textures, so whoever fills the panel
  // must cope with a missing icon and logo.
  explicit CountedNative(std::string headline) : headline_(std::move(headline)) {}
  std::shared_ptr<eng::Texture> iconTexture() const override { return nullptr; }
  std::shared_ptr<eng::Texture> adChoicesLogoTexture() const override { return nullptr; }
  std::string headlineText() const override { return headline_; }
  std::string callToActionText() const override { return "Go"; }
  std::string advertiserText() const override { return "Us"; }
  // The comma operator counts the call and then returns true, the answer for a successful
  // registration. All five register methods share the counter, so a panel filled once leaves it at
  // 5.
  bool registerIconImageGameObject(eng::GameObject&) override { return ++registered, true; }
  bool registerAdChoicesLogoGameObject(eng::GameObject&) override { return ++registered, true; }
  bool registerHeadlineTextGameObject(eng::GameObject&) override { return ++registered, true; }
  bool registerCallToActionTextGameObject(eng::GameObject&) override { return ++registered, true; }
  bool registerAdvertiserTextGameObject(eng::GameObject&) override { return ++registered, true; }
  int registered = 0;

 private:
  std::string headline_;
};

TEST_F(FormatsTest, TheNativePanelFillsOnceWithTheLaterOfTwoAdsAndSurvivesASceneLoad) {
  boot();
  engine->loadSceneNow("Ads_Test");
  frames(1);
  auto first = std::make_shared<CountedNative>("first"), second = std::make_shared<CountedNative>("second");
  // Posting one function that delivers both ads puts them in the same frame, before the panel can
  // fill with the first. It captures locals by reference, so it has to run before the test
  // returns; the frames below see to that.
  engine->post([&] {
    manager().format<ads::MobAdsNative>().HandleNativeAdLoaded(first);
    manager().format<ads::MobAdsNative>().HandleNativeAdLoaded(second);
  });
  frames(2);
  auto* headline = engine->findAny("AdHeadline");
  ASSERT_NE(headline, nullptr);
  EXPECT_EQ(headline->get<eng::ui::Text>()->text, "second");
  // Zero shows that the first ad was replaced before the panel touched it; 5 is one registration
  // each for icon, logo, headline, call to action and advertiser.
  EXPECT_EQ(first->registered, 0);
  EXPECT_EQ(second->registered, 5);
  EXPECT_TRUE(engine->findAny("AdNativePanel")->activeSelf());

  // The panel came with the Ads_Test scene, so finding it filled after this load shows that it
  // outlives its scene.
  engine->loadSceneNow("Selection");
  frames(2);
  ASSERT_NE(engine->find("AdHeadline"), nullptr);  // kept, filled and shown
  EXPECT_EQ(engine->find("AdHeadline")->get<eng::ui::Text>()->text, "second");
}

TEST_F(FormatsTest, TheServersNativeAdFillsThePanelAndItsCallToActionLeavesOnlyThroughTheGate) {
  struct CountingGate : eng::GrownUpGate {
    int asked = 0;
    // The callback is dropped, so whatever waits behind the gate never runs. A logged URL would
    // mean that the tap went round it.
    void ask(std::function<void()>) override { ++asked; }  // nobody passes it
  } gate;
  boot();
  engine->setGrownUpGate(&gate);
  engine->loadSceneNow("Ads_Test");
  ASSERT_TRUE(untilLogged("Native ad loaded."));
  frames(1);
  EXPECT_EQ(engine->find("AdHeadline")->get<eng::ui::Text>()->text, "Test ad: Starfish Puzzles");
  EXPECT_EQ(engine->find("AdAdvertiser")->get<eng::ui::Text>()->text, "Dolphin Splash test ads");
  EXPECT_NE(engine->find("AdIcon")->get<eng::ui::RawImage>()->texture, nullptr);
  EXPECT_NE(engine->find("AdChoices")->get<eng::ui::RawImage>()->texture, nullptr);
  tap("AdCallToAction");
  EXPECT_EQ(gate.asked, 1);
  EXPECT_FALSE(logged("Open URL:"));

  // Hidden, the canvas draws nothing of it, though the panel stays filled and active.
  manager().format<ads::MobAdsNative>().HideNativeAd();
  // Hiding switches off the canvas and leaves the panel active, so showing again needs no new ad
  // and no second fill.
  EXPECT_FALSE(engine->find("NativeAdCanvas")->get<eng::ui::Canvas>()->enabled());
  EXPECT_TRUE(engine->find("AdNativePanel")->activeSelf());
  manager().format<ads::MobAdsNative>().ShowNativeAd();
  EXPECT_TRUE(engine->find("NativeAdCanvas")->get<eng::ui::Canvas>()->enabled());
}

// The server failing one format at a time: that format's failure path, the
// others unharmed, the game going on.
struct Failing {
  const char* unit;
  // Also gives the test its name, so each entry needs a different flag that ends in four letters
  // to cut.
  const char* flag;
  const char* line;  ///< logged for the failure; nullptr: the format logs none
};

class FailingFormat : public FormatsTest, public ::testing::WithParamInterface<Failing> {};

TEST_P(FailingFormat, TakesItsFailurePathAndTheGameGoesOn) {
  const Failing& f = GetParam();
  routes.setFaults({.failUnits = {f.unit}});
  boot();
  // Turns the other formats on beside the failing one, to show that they still load. Native stays
  // off except in its own case.
  managerWith(f.flag, {{"rewardedAdUsed", true}, {"rewardedInterstitialUsed", true}, {"appOpenAdUsed", true}});
  // For the entry without a log line, this request is the only sign that the load was tried.
  ASSERT_TRUE(until([&] { return adRequests(f.unit) >= 1; }));
  if (f.line) {
    ASSERT_TRUE(untilLogged(f.line));
  }
  const bool rewardedFails = std::string(f.unit) == "test-rewarded";
  if (!rewardedFails) {
    // The healthy rewarded ad has to be loaded before it is shown below; otherwise the failure
    // callback would run for the wrong reason.
    ASSERT_TRUE(untilLogged("RewardedAdLoaded event received"));
  }
  frames(60);
  ads::MobAdsNetwork& m = manager();
  m.format<ads::MobAdsRewardedInterstitial>().ShowRewardedInterstitialAd();
  m.format<ads::MobAdsAppOpen>().ShowAppOpenAd();
  m.ShowRewardedAd(pay(), fail());
  frames(10);
  // Only the rewarded ad takes callbacks, so failed becomes 1 when that unit fails and stays 0 in
  // the other three cases.
  EXPECT_EQ(failed, rewardedFails ? 1 : 0);
  EXPECT_EQ(logged("Rewarded ad is not ready yet"), rewardedFails);
}

INSTANTIATE_TEST_SUITE_P(
    EachInTurn, FailingFormat,
    ::testing::Values(Failing{"test-rewarded", "rewardedAdUsed", nullptr},
                      Failing{"test-rewarded-interstitial", "rewardedInterstitialUsed", "Rewarded Interstitial Ad Not Loaded"},
                      Failing{"test-app-open", "appOpenAdUsed", "Failed to load the ad. (reason: No fill for unit test-app-open)"},
                      Failing{"test-native", "nativeAdUsed", "Native ad failed to load: No fill for unit test-native"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, which rules out the
      // hyphenated unit. Cutting the last four characters turns "rewardedAdUsed" into
      // "rewardedAd".
      std::string n = info.param.flag;
      return n.substr(0, n.size() - 4);
    });

TEST_F(FormatsTest, ABrokenNativeLogoFailsTheNativeLoadWithItsReason) {
  routes.setFaults({.brokenCreative = true});
  boot();
  managerWith("nativeAdUsed");
  ASSERT_TRUE(untilLogged("Native ad failed to load: Creative: not a PNG image"));
  // Half a second more, in which a load wrongly reported as good would still reach the log.
  frames(30);
  EXPECT_FALSE(logged("Native ad loaded."));
}

TEST_F(FormatsTest, AnUnusableNativeAnswerIsAskedAgainOnlyAfterTheGrowingWait) {
  // The fetch itself succeeded, so the SDK cleared its back-off and the
  // manager asked again at once: 86 to 128 requests in 10 s, each logged.
  struct Case {
    const char* what;
    nlohmann::json assets;
    const char* line;
  };
  const Case cases[] = {
      {"no headline",
       {{"callToAction", "Open"}, {"advertiser", "a"}, {"adChoices", "/ads/creative/adchoices.png"}},
       "Native ad failed to load: Native ad answer has no headline"},
      {"a logo that is no picture",
       {{"headline", "h"}, {"callToAction", "Open"}, {"advertiser", "a"}, {"adChoices", "/ads/config"}},
       "Native ad failed to load: AdChoices logo: not a PNG image"},
  };
  // Both cases share one server, but each boots a new engine, so the log and the waiting times
  // start afresh while the request counter has to be reset by hand.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    routes.addFormat("native", "native_icon", c.assets);
    boot();
    managerWith("nativeAdUsed");
    ASSERT_TRUE(until([&] { return count(c.line) >= 1; }));
    // Ten seconds of game time, the server given a millisecond a frame.
    for (int i = 0; i < 600; ++i) {
      // 600 steps of 1/60 s make the ten seconds; the sleep lets the server's threads answer in
      // between.
      engine->step(1.0 / 60);
      std::this_thread::sleep_for(1ms);
    }
    // Waits of 1, 2, 4 and 8 s: at most five requests and five lines in the ten seconds.
    EXPECT_GE(adRequests("test-native"), 3);
    // Waits of 1, 2 and 4 s put requests near 0, 1, 3 and 7 s, and the next, 8 s later, falls
    // outside the ten seconds. That makes about four, and the bounds of 3 and 5 leave one either
    // way.
    EXPECT_LE(adRequests("test-native"), 5);
    size_t lines = 0;
    // Matches the common beginning instead of c.line, so failures logged with another reason count
    // towards the limit too.
    for (const std::string& l : engine->log().recent()) lines += l.starts_with("Native ad failed to load");
    EXPECT_LE(lines, 5u);
    server.counter().reset();
  }
}

}  // namespace
