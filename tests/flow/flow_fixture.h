#pragma once
// The real menu scenes headless, with a recording ad manager standing in for
// the scene's own.
#include <string>
#include <vector>

#include "../gameplay/level_fixture.h"
#include "engine/services.h"
#include "sprite2d/sprite.h"

namespace flowtest {

/// Records what the menus ask of the ad manager, in order.
struct RecordingAds : eng::AdsHost {
  bool ready = false;
  std::vector<std::string> calls;
  bool initialized() const override { return ready; }
  void InitializeAds() override { calls.push_back("InitializeAds"); }
  void ShowBanner() override { calls.push_back("ShowBanner"); }
  void HideBanner() override { calls.push_back("HideBanner"); }
  void ShowInterstitial() override { calls.push_back("ShowInterstitial"); }
  void levelStarted() override { calls.push_back("levelStarted"); }
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

class FlowTest : public gametest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    e().setAds(&ads);
    gm().played_level.clear();
  }
  /// A fresh install: a new engine on an empty preference folder.
  void makeEngineWithAds() {
    engine_.reset();
    std::filesystem::remove_all(dir_);
    makeEngine();
    e().setAds(&ads);
  }
  /// A later start: the first-start step, the notice and consent are behind us.
  void answered() {
    e().prefs().setInt("PrivacyCheck", 1);
    e().prefs().setInt("onetimepolicy", 1);
    e().prefs().setInt("ConsentSet", 1);
  }
  int pref(const std::string& key) { return e().prefs().getInt(key); }
  bool has(const std::string& key) { return e().prefs().hasKey(key); }
  std::string frame(const std::string& name) { return obj(name).get<s2d::Sprite>()->frame; }
  bool active(const std::string& name) { return obj(name).activeInHierarchy(); }
  /// Presses and releases at the object's place on screen, as a finger would.
  void tap(const std::string& name) {
    auto centre = e().screenCentre(obj(name));
    if (!centre) throw std::runtime_error("nothing to tap on " + name);
    tapAt(*centre);
  }
  void tapAt(eng::Vec2 p) {
    e().input().press(p);
    frames(1);
    e().input().release(p);
    frames(1);
  }
  /// Runs frames until the condition holds; the number of frames it took, or -1.
  template <class F>
  int until(F done, int limit = 1200) {
    for (int i = 1; i <= limit; ++i) {
      frames(1);
      if (done()) return i;
    }
    return -1;
  }

  RecordingAds ads;
};

}  // namespace flowtest
