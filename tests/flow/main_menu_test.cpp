/*
 * Plays through the main menu as a finger would: first launch, consent, sound switch, exit dialog,
 * and the grown-up gate in front of the store page. Taps go to an object's place on screen, so
 * whatever lies on top takes them, and results are read from saved preferences, the log, the ad
 * calls and the current scene. Saved preferences decide what a start shows, so they have to be set
 * before the scene is loaded. Tests that need several starts rebuild the engine, either on the
 * same folder or on an emptied one.
 */
#include <functional>
#include <random>
#include <set>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/platform/sdl/sdl_platform.h"
#include "engine/ui/ui.h"
#include "flow/grown_up_gate.h"
#include "flow/music.h"
#include "flow_fixture.h"
#include <nlohmann/json.hpp>

namespace flowtest {

class MainMenuTest : public FlowTest {
 protected:
  void back() {
    e().input().back = true;
    frames(30);  // the slide takes 0.3 s
  }
  // The dialog is parked out of view at x = 10 and slides to x = 0; the tests read its state from
  // that.
  float dialogX() { return obj("exit_dialog").position().x; }
  bool buttonOn(const std::string& name) { return obj(name).get<s2d::Button>()->enabled(); }
};

TEST_F(MainMenuTest, FirstLaunchRunsTheIntroAndKeepsTheBackKeyDeadUntilPrivacyIsConfirmed) {
  load("Main_Menu");
  EXPECT_EQ(pref("PrivacyCheck"), 1);
  // A missing key also reads as 0, so its presence is checked separately. The start stores this 0
  // although nobody answered, yet the consent panel below is open: the panel has to look for the
  // key before the 0 is written, or it would not ask on a first launch.
  EXPECT_TRUE(has("ConsentSet"));
  EXPECT_EQ(pref("ConsentSet"), 0);
  EXPECT_TRUE(active("play"));
  EXPECT_TRUE(active("rateus"));
  EXPECT_FALSE(active("privacy_panel"));
  // The manager is started, its banner not asked for.
  EXPECT_EQ(ads.calls, (std::vector<std::string>{"InitializeAds"}));
  // Consent was never answered on this install, and the notice is new.
  EXPECT_TRUE(active("consent_panel"));
  EXPECT_TRUE(active("privacy_notice"));
  EXPECT_EQ(pref("onetimepolicy"), 0);

  tap("consent_yes");
  EXPECT_EQ(pref("ConsentSet"), 1);
  EXPECT_FALSE(active("consent_panel"));
  tap("notice_ok");
  EXPECT_EQ(pref("onetimepolicy"), 1);
  EXPECT_FALSE(active("privacy_notice"));

  frames(180);  // the intro brings the buttons in
  EXPECT_NEAR(obj("play").position().y, -2.84f, 1e-3);
  EXPECT_NE(obj("play").get("ButtonJellyEffect"), nullptr);
  // The back key is tried before the privacy panel opens, while it is open and after it is
  // confirmed; only the last may bring in the dialog.
  back();
  EXPECT_FLOAT_EQ(dialogX(), 10);
  tap("privacybtn");
  EXPECT_TRUE(active("privacy_panel"));
  back();
  EXPECT_FLOAT_EQ(dialogX(), 10);
  tap("privacy_ok");
  EXPECT_FALSE(active("privacy_panel"));
  back();
  EXPECT_FLOAT_EQ(dialogX(), 0);

  // The notice stays confirmed on the next start.
  load("Main_Menu");
  EXPECT_FALSE(active("privacy_notice"));
  EXPECT_FALSE(active("consent_panel"));
}

TEST_F(MainMenuTest, ALaterStartShowsTheBannerOnceTheManagerIsStarted) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready);
    makeEngineWithAds();
    // The recorder outlives the engine, so the calls of the round before have to be cleared by
    // hand.
    ads.calls.clear();
    // With a manager already started the menu asks for the banner; otherwise it asks once more for
    // the start, so InitializeAds appears twice.
    ads.ready = ready;
    answered();
    gm().played_level = "Level_8";  // back through the closing screen's "home"
    load("Main_Menu");
    // The answered consent panel starts the manager first, then the menu.
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"InitializeAds", ready ? "ShowBanner" : "InitializeAds"}));
    EXPECT_EQ(pref("ConsentSet"), 0);  // every start resets it
    EXPECT_EQ(gm().played_level, "");
    EXPECT_FALSE(active("privacy_panel"));
    back();
    EXPECT_FLOAT_EQ(dialogX(), 0);
  }
}

TEST_F(MainMenuTest, ExitDialogStopsTheButtonsAndAnswersYesAndNo) {
  answered();
  load("Main_Menu");
  frames(180);
  back();
  EXPECT_FLOAT_EQ(dialogX(), 0);
  for (const char* b : {"privacybtn", "play", "rateus"}) EXPECT_FALSE(buttonOn(b)) << b;
  // The button is switched off, so the tap must leave the scene as it is.
  tap("play");
  frames(1);
  EXPECT_EQ(e().sceneName(), "Main_Menu");
  back();  // again: the same move, still in view
  EXPECT_FLOAT_EQ(dialogX(), 0);
  tap("exit_no");
  frames(30);
  EXPECT_FLOAT_EQ(dialogX(), 10);
  for (const char* b : {"privacybtn", "play", "rateus"}) EXPECT_TRUE(buttonOn(b)) << b;
  EXPECT_FALSE(e().quitRequested());
  back();
  tap("exit_yes");
  EXPECT_TRUE(e().quitRequested());
}

TEST_F(MainMenuTest, ConsentAnsweredOrNotDecidesThePanelAndEveryAnswerStartsAds) {
  const char* scene = R"({"objects": [
    {"name": "consent", "components": [{"type": "ConcentAndPolicy", "consentPanel": "panel", "privacyPanel": "policy"}]},
    {"name": "panel"}, {"name": "policy", "active": false}]})";
  struct Case {
    int stored;  // -1: never answered
    bool asks;
  };
  // What counts is whether an answer is stored, not which one: a stored 0 is an answer too. The
  // unanswered case has to come last, because the steps after the loop go on with its engine and
  // its empty ad record.
  for (Case c : {Case{0, false}, Case{1, false}, Case{-1, true}}) {
    SCOPED_TRACE(c.stored);
    makeEngineWithAds();
    ads.calls.clear();
    if (c.stored >= 0) e().prefs().setInt("ConsentSet", c.stored);
    e().loadSceneFromJson("Consent", nlohmann::json::parse(scene), "consent");
    frames(1);
    EXPECT_EQ(active("panel"), c.asks);
    EXPECT_EQ(ads.count("InitializeAds"), c.asks ? 0 : 1);
  }
  // Unanswered: the policy panel opens and closes without touching anything.
  e().sendMessage(obj("consent"), "ShowPrivacy");
  EXPECT_TRUE(active("policy"));
  e().sendMessage(obj("consent"), "PrivacyOkay");
  EXPECT_FALSE(active("policy"));
  EXPECT_FALSE(has("ConsentSet"));
  EXPECT_TRUE(ads.calls.empty());
  // Declining starts the ads as well as accepting does, hence two starts in the end.
  for (auto [op, value] : {std::pair{"Decline", 0}, std::pair{"Accept", 1}}) {
    e().sendMessage(obj("consent"), op);
    EXPECT_EQ(pref("ConsentSet"), value) << op;
    EXPECT_FALSE(active("panel"));
  }
  EXPECT_EQ(ads.count("InitializeAds"), 2);
}

TEST_F(MainMenuTest, OneMusicKeeperLivesThroughEveryScene) {
  answered();
  load("Main_Menu");
  auto keepers = [&] { return e().behavioursOf<flow::BgSoundController>(); };
  flow::BgSoundController* first = keepers().at(0);
  // The round ends in the menu, where the first keeper came from, so a second copy made by that
  // scene would be counted here.
  for (const char* scene : {"Selection", "Level_1", "Main_Menu"}) {
    load(scene);
    frames(2);
    ASSERT_EQ(keepers().size(), 1u) << scene;
    EXPECT_EQ(keepers()[0], first) << scene;
  }
  auto* music = first->object().get<eng::AudioSource>();
  EXPECT_EQ(music->plays(), 1);  // never restarted
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(MainMenuTest, SoundSwitchMutesEverythingAndIsRememberedAcrossLaunches) {
  answered();
  load("Main_Menu");
  // No stored value means the sound is on; the key appears with the first tap.
  EXPECT_FALSE(has("SoundOn"));
  EXPECT_FALSE(e().system<eng::AudioSystem>().muted());
  tap("sound_btn");
  EXPECT_EQ(pref("SoundOn"), 0);
  EXPECT_TRUE(e().system<eng::AudioSystem>().muted());
  EXPECT_EQ(frame("sound_btn"), "btn_sound_off");

  // Only the engine is rebuilt and the folder stays, so the stored 0 has to mute the sound during
  // the load, before anything is tapped.
  makeEngine();  // the next launch, same saved prefs
  e().setAds(&ads);
  load("Main_Menu");
  EXPECT_TRUE(e().system<eng::AudioSystem>().muted());
  EXPECT_EQ(frame("sound_btn"), "btn_sound_off");
  tap("sound_btn");
  EXPECT_EQ(pref("SoundOn"), 1);
  EXPECT_FALSE(e().system<eng::AudioSystem>().muted());
  EXPECT_EQ(frame("sound_btn"), "btn_sound");
}

TEST_F(MainMenuTest, EnterPressesPlayOnlyWhenAFingerCould) {
  load("Main_Menu");  // first launch: the consent panel lies over play
  frames(180);
  e().input().enter.press();
  // Two frames, although one is enough for the successful press at the end, so a late scene change
  // would still be noticed.
  frames(2);
  EXPECT_EQ(e().sceneName(), "Main_Menu");
  tap("consent_no");
  tap("notice_ok");
  tap("privacybtn");  // confirming the privacy panel arms the exit dialog
  tap("privacy_ok");
  back();
  e().input().enter.press();
  frames(2);
  EXPECT_EQ(e().sceneName(), "Main_Menu");
  tap("exit_no");
  e().input().enter.press();
  frames(1);
  EXPECT_EQ(e().sceneName(), "Selection");
}

// ---------------------------------------------------------------- the grown-up gate

class GateTest : public MainMenuTest {
 protected:
  // Null when the scene has no gate yet, so callers check it before they look inside.
  flow::GrownUpGate* gate() { return dynamic_cast<flow::GrownUpGate*>(e().grownUpGate()); }
  // Taps the keys from left to right: 98 becomes gate_9 and then gate_8.
  void enter(int number) {
    for (char d : std::to_string(number)) tap(std::string("gate_") + d);
  }
  static constexpr const char* kStore = "Open URL: https://play.google.com/store/apps/details?id=com.bluepoolgames.dolphinsplash";
};

TEST_F(GateTest, TheRateButtonsStorePageWaitsForTheRightSum) {
  answered();
  load("Main_Menu");
  frames(180);
  tap("rateus");
  EXPECT_TRUE(e().log().contains("Rate Us !"));
  ASSERT_TRUE(gate() && gate()->isOpen());
  EXPECT_FALSE(e().log().contains(kStore));
  // A wrong answer asks a new sum; presses behind the panel reach nothing.
  int first = gate()->answer();
  // 99 is wrong unless it happens to be the sum, and then 98 is typed.
  enter(first == 99 ? 98 : 99);
  EXPECT_TRUE(gate()->isOpen());
  EXPECT_EQ(e().log().count("Grown-up gate: not the answer"), 1u);
  tap("play");
  EXPECT_EQ(e().sceneName(), "Main_Menu");
  // 200 frames are about 3.3 seconds, just past the three-second rest that follows a wrong answer.
  // The sum has changed by then, so the answer is read again.
  frames(200);  // the keys' breath after a wrong answer
  EXPECT_GE(gate()->answer(), 10);
  enter(gate()->answer());
  EXPECT_FALSE(gate()->isOpen());
  EXPECT_EQ(e().log().count(kStore), 1u);

  // Closed instead of answered: nothing leaves.
  tap("rateus");
  tap("gate_close");
  EXPECT_FALSE(gate()->isOpen());
  EXPECT_EQ(e().log().count(kStore), 1u);
}

TEST_F(GateTest, LevelEightsRateButtonAsksAGateMadeOnFirstNeed) {
  load("Level_8");
  ASSERT_EQ(e().grownUpGate(), nullptr);
  // The press is handed straight to the component, without a tap on the screen; the gate exists
  // only from this call on.
  obj("rateus").add<eng::Behaviour>("Drag_Final")->onPointerDown();
  EXPECT_TRUE(e().log().contains("Rateus !"));
  ASSERT_TRUE(gate() && gate()->isOpen());
  enter(gate()->answer());
  EXPECT_EQ(e().log().count(kStore), 1u);
  load("Selection");  // the gate went with its scene
  // The engine must let go of its gate when the scene goes, or the next request would reach a
  // destroyed object.
  EXPECT_EQ(e().grownUpGate(), nullptr);
}

// A tap takes 0.2 seconds and the pause after it 2 seconds on average, so an hour holds about 1600
// taps, or 800 pairs of digits. At one chance in a hundred that would make some eight passes; the
// rests after wrong answers have to bring it down to one at most.
TEST_F(GateTest, AChildTappingKeysAtRandomForAnHourRarelyPassesAndNeverInTheFirstTenMinutes) {
  // Frames of 0.1 s; between taps the child stops for 0 to 4 s, sometimes long enough to outwait a short rest.
  constexpr double kHour = 3600, kTenMinutes = 600;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    answered();
    load("Main_Menu");
    frames(180);
    std::mt19937 child(static_cast<uint32_t>(seed));
    std::vector<double> passes;
    double start = e().time().unscaledTime;
    while (e().time().unscaledTime - start < kHour) {
      if (!gate() || !gate()->isOpen()) {
        // The gate is closed after a pass, so the store lines in the log are compared with the
        // passes noted so far and the difference is added with the current time.
        for (size_t n = e().log().count(kStore); passes.size() < n;) passes.push_back(e().time().unscaledTime - start);
        tap("rateus");
        ASSERT_TRUE(gate() && gate()->isOpen());
      }
      eng::Vec2 key = *e().screenCentre(obj("gate_" + std::to_string(child() % 10)));
      e().input().press(key);
      // Press and release need a frame each, or the key would not see a full tap.
      e().step(0.1);
      e().input().release(key);
      e().step(0.1);
      for (int gap = static_cast<int>(child() % 41); gap > 0; --gap) e().step(0.1);
    }
    EXPECT_LE(passes.size(), 1u) << "seed " << seed;
    for (double t : passes) EXPECT_GE(t, kTenMinutes) << "seed " << seed;
    // A new engine starts with an empty log and empty preferences, so passes and rests of one seed
    // don't reach into the next.
    makeEngineWithAds();
  }
}

TEST_F(GateTest, AParentPassesAtTheFirstTryWithTwoDigitsForAnyAnswerFrom20To99) {
  answered();
  load("Main_Menu");
  frames(180);
  std::set<int> answers, firstDigits;
  for (int i = 0; i < 200; ++i) {
    tap("rateus");
    ASSERT_TRUE(gate()->isOpen());
    int answer = gate()->answer();
    ASSERT_GE(answer, 20);
    ASSERT_LE(answer, 99);
    answers.insert(answer);
    firstDigits.insert(answer / 10);
    // The tens first, then the units: for 47 the keys are gate_4 and gate_7.
    tap("gate_" + std::to_string(answer / 10));
    EXPECT_TRUE(gate()->isOpen());  // one digit is never an answer
    tap("gate_" + std::to_string(answer % 10));
    ASSERT_FALSE(gate()->isOpen());
  }
  EXPECT_EQ(e().log().count(kStore), 200u);
  EXPECT_EQ(firstDigits.size(), 8u);  // 2 to 9: no first key gives half the answers
  // There are 80 possible answers from 20 to 99. Even draws would show about 73 of them in 200
  // rounds, so 60 leaves room for chance but catches a gate that repeats a few sums.
  EXPECT_GT(answers.size(), 60u);
}

TEST_F(GateTest, ThreeWrongAnswersRestTheKeysForAMinuteWithAFriendlyLine) {
  answered();
  load("Main_Menu");
  frames(180);
  tap("rateus");
  auto words = [&] { return obj("gate_question").get<eng::ui::Text>()->text; };
  for (int i = 0; i < 3; ++i) {
    enter(gate()->answer() == 99 ? 98 : 99);
    // The third wrong answer brings the long rest, which is measured right away, so the loop is
    // left before the wait.
    if (i == 2) break;
    EXPECT_NEAR(gate()->restLeft(), 3.0, 0.1);
    EXPECT_NE(words().find("Not quite"), std::string::npos) << words();
    // 185 frames are a little over three seconds, so the keys are awake for the next wrong answer.
    frames(185);
  }
  EXPECT_GE(gate()->restLeft(), 59.0);
  EXPECT_NE(words().find("rest"), std::string::npos) << words();
  // Closing and asking again does not wake the keys, and the right sum does nothing while they rest.
  tap("gate_close");
  tap("rateus");
  enter(gate()->answer());
  EXPECT_TRUE(gate()->isOpen());
  EXPECT_EQ(e().log().count(kStore), 0u);
  // 61 seconds at 60 frames each, one more than the rest lasts. The remaining time then has to be
  // exactly zero and not run below it.
  frames(61 * 60);
  EXPECT_EQ(gate()->restLeft(), 0.0);
  EXPECT_NE(words().find("what is"), std::string::npos) << words();
  enter(gate()->answer());
  EXPECT_EQ(e().log().count(kStore), 1u);
}

TEST_F(GateTest, AStorePageThatCannotOpenSaysSoOnceAndLeavesTheMenuAsItWas) {
  // A platform on which opening a page fails. It writes its own line, so the engine must not add a
  // second one or claim that the page was opened.
  struct NoOpener : eng::Platform {
    eng::Log* log = nullptr;
    bool openUrl(std::string_view url) override {
      log->line("Can't open " + std::string(url) + ": no browser");
      return false;
    }
    void quit() override {}
    bool networkReachable() const override { return true; }
    std::unique_ptr<eng::AudioDevice> openAudio(std::string* error) override {
      *error = "none in this test";
      return nullptr;
    }
  } platform;
  // The old engine goes before a new one is built on the same data folder.
  engine_.reset();
  eng::EngineConfig c;
  c.seed = 7;
  c.dataDir = dir_;
  c.sceneDirs = eng::sceneDirs();
  c.sharedPlatform = &platform;
  engine_ = std::make_unique<eng::Engine>(c);
  app::registerAllTypes(e().registry());
  int count = 0;
  const char* const* scenes = app::buildScenes(&count);
  e().setBuildList(std::vector<std::string>(scenes, scenes + count));
  e().setAds(&ads);
  // The log belongs to the engine, so the platform can get it only now, and it must have it before
  // the first page is asked for.
  platform.log = &e().log();
  answered();
  load("Main_Menu");
  frames(180);
  tap("rateus");
  enter(gate()->answer());
  EXPECT_FALSE(gate()->isOpen());
  EXPECT_EQ(e().log().count("Can't open https://play.google.com/store/apps/details?id=com.bluepoolgames.dolphinsplash: no browser"), 1u);
  EXPECT_FALSE(e().log().contains("Open URL"));
  tap("play");
  EXPECT_EQ(e().sceneName(), "Selection");
}

TEST(DesktopOpener, AMachineWithoutOneIsReportedAsAFailureNotAsOpened) {
  eng::Log log;
  eng::SdlPlatform platform(log);
  // The path is copied because setenv may change the text that getenv points to. It holds for the
  // whole process, so it is put back before the checks.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  bool opened = platform.openUrl("https://example.org/");
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(log.count("Error: Can't open https://example.org/: this machine has no program to open web addresses (xdg-open)"), 1u);
  EXPECT_FALSE(log.contains("Open URL"));
}

// ---------------------------------------------------------------- one panel at a time

TEST_F(MainMenuTest, TheBackKeyBelongsToTheTopPanelAndNeverOpensTheDialogBehindIt) {
  struct Case {
    const char* what;
    std::function<void()> open;
    const char* panel;
    // False means that the panel takes the key and stays open, since it wants a real answer.
    bool backCloses;
  };
  std::vector<Case> cases = {
      {"the one-time notice", [this] { e().prefs().setInt("onetimepolicy", 0); }, "privacy_notice", false},
      {"the gate", [this] { tap("rateus"); }, "gate_canvas", true},
      {"the privacy panel", [this] { tap("privacybtn"); }, "privacy_panel", false},
      {"the policy panel", [this] { e().findAny("policy_panel")->setActive(true); }, "policy_panel", true},
      {"the more-games pop-up", [this] { e().findAny("promo_popup")->setActive(true); }, "promo_popup", true},
  };
  for (const Case& c : cases) {
    makeEngineWithAds();
    answered();
    // The notice is decided while the scene loads, so its preference is set back to 0 before that.
    // The other panels are opened once the intro is over and their buttons are in place.
    bool beforeStart = std::string(c.what) == "the one-time notice";
    if (beforeStart) c.open();
    load("Main_Menu");
    frames(180);
    if (!beforeStart) c.open();
    frames(1);
    ASSERT_TRUE(active(c.panel)) << c.what;
    back();
    EXPECT_EQ(dialogX(), 10) << c.what;
    // Closing may remove the panel altogether, so its existence is tested first; active would not
    // find it.
    EXPECT_EQ(!e().findAny(c.panel) || !active(c.panel), c.backCloses) << c.what;
    if (c.backCloses) {
      frames(2);
      back();
      EXPECT_EQ(dialogX(), 0) << c.what << ": with the panel gone the key is the dialog's again";
    }
  }
}

TEST_F(MainMenuTest, WithTheExitDialogUpNothingElseTakesAPress) {
  answered();
  load("Main_Menu");
  frames(180);
  // The pop-up's opener, as it shows once the feed has an icon for it.
  eng::GameObject& more = obj("promo_more");
  more.get<eng::ui::Image>()->setEnabled(true);
  more.get<eng::ui::Button>()->setEnabled(true);
  back();
  ASSERT_EQ(dialogX(), 0);
  tap("promo_more");
  EXPECT_FALSE(active("promo_popup"));
  tap("sound_btn");
  EXPECT_FALSE(e().log().contains("Sound off"));
  tap("exit_no");
  frames(30);
  // The same tap works once the dialog is gone, which shows that it was the dialog that stopped it
  // before and not a missed button.
  tap("promo_more");
  EXPECT_TRUE(active("promo_popup"));
}

TEST_F(GateTest, ASceneCanTurnTheGateOff) {
  e().loadSceneFromJson("Parents", nlohmann::json::parse(R"({"objects": [
    {"name": "gate", "components": [{"type": "GrownUpGate", "on": false}]}]})"), "parents");
  frames(1);
  // With the gate switched off the page opens at once, in the same call, although the gate object
  // is in the scene.
  e().leaveGame("https://example.org/");
  EXPECT_TRUE(e().log().contains("Open URL: https://example.org/"));
  EXPECT_FALSE(gate()->isOpen());
}

}  // namespace flowtest
