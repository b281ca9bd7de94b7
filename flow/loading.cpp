/*
 * Runs an overlay whose bar is its own clock: setUp empties the bar and stops scaled time, then
 * update adds a fixed step per call, and the half and full marks set off the ad and the closing.
 * The flags sit in the engine's state, not in the overlay, so another behaviour can ask for a run
 * without an interstitial before the overlay exists. The small helpers after it share nothing with
 * it.
 */
#include "flow/loading.h"

#include "engine/engine.h"
#include "engine/ui/graphics.h"
#include "sprite2d/sprite.h"

namespace flow {

namespace {
struct LoadingFlags {
  bool check_which_is_loading = false;
  bool stop_ads_at_play = false;
};
constexpr float kBarStep = 0.0055f;  // a frame's worth: full in 182 frames
}  // namespace

bool loading_controller::check_which_is_loading(eng::Engine& engine) {
  return engine.state<LoadingFlags>().check_which_is_loading;
}
void loading_controller::stop_ads_at_play(eng::Engine& engine) { engine.state<LoadingFlags>().stop_ads_at_play = true; }

// With no slider the bar reads as full, so the first update passes both marks and closes the
// overlay; a 0 here would leave time stopped for good.
float loading_controller::barValue() {
  eng::GameObject* o = bar.get(engine());
  auto* slider = o ? o->get<eng::ui::Slider>() : nullptr;
  return slider ? slider->value() : 1.0f;  // no bar: nothing to wait for
}

void loading_controller::setBar(float v) {
  eng::GameObject* o = bar.get(engine());
  if (auto* slider = o ? o->get<eng::ui::Slider>() : nullptr) slider->setValue(v);
  else find_.missing("progress bar '" + bar.name + "'");
}

// Both calls do the same reset; the argument decides only the banner, which onEnable shows and
// start hides.
void loading_controller::onEnable() { setUp(true); }
void loading_controller::start() { setUp(false); }

void loading_controller::setUp(bool enabling) {
  setBar(0);
  engine().time().timeScale = 0;
  eng::AdsHost* ads = engine().ads();
  if (enabling && ads) ads->ShowBanner();
  LoadingFlags& flags = engine().state<LoadingFlags>();
  const bool online = flags.check_which_is_loading = engine().networkReachable();
  if (!online) engine().log().line("No internet connection");
  AdShown = false;
  engine().time().targetFrameRate = 60;
  setBar(0);
  bool adsMayFollow = !flags.stop_ads_at_play && online;
  if (eng::GameObject* t = loadingtext.get(engine())) t->setActive(!adsMayFollow);
  if (eng::GameObject* t = adsloadingtext.get(engine())) t->setActive(adsMayFollow);
  if (!enabling && ads) ads->HideBanner();
}

void loading_controller::update() {
  // Frames count here even though the time scale is 0.
  float v = barValue();
  // The value is read again after the step, so a mark counts in the frame that reaches it: from 0,
  // step 91 gives 0.5005 and asks for the ad at once.
  if (v < 1) setBar(v + kBarStep);
  v = barValue();
  LoadingFlags& flags = engine().state<LoadingFlags>();
  if (v >= 0.5f && !AdShown && !flags.stop_ads_at_play) {
    AdShown = true;
    if (eng::AdsHost* ads = engine().ads()) ads->ShowInterstitial();
    engine().log().line("show interstitial ads");
  }
  if (v >= 1) {
    // Cleared only at a full bar, so a skip asked for earlier holds through one completed run.
    flags.stop_ads_at_play = false;
    engine().time().timeScale = 1;
    object().setActive(false);
    if (eng::AdsHost* ads = engine().ads()) ads->ShowBanner();
  }
}

void SwitchScene::ChangeScene(int index) { engine().loadScene(index); }

// The string has to match the op name "delay" registered below.
void off_this::Reset_akll() { invoke("delay", 1); }

void off_this::delay() {
  if (eng::GameObject* parent = object().parent()) parent->setActive(false);
}

void TimeHandler::start() { timer = object().get<s2d::TextMesh>(); }

void registerLoading(eng::Registry& registry) {
  registry.add<loading_controller>("loading_controller")
      .setting("bar", &loading_controller::bar)
      .setting("loadingtext", &loading_controller::loadingtext)
      .setting("adsloadingtext", &loading_controller::adsloadingtext);
  // The op hands over no index of its own, so the lambda passes the object's num.
  registry.add<SwitchScene>("SwitchScene")
      .setting("num", &SwitchScene::num)
      .op("ChangeScene", [](SwitchScene& s) { s.ChangeScene(s.num); });
  registry.add<off_this>("off_this").op("Reset_akll", &off_this::Reset_akll).op("delay", &off_this::delay);
  registry.add<TimeHandler>("TimeHandler")
      .setting("f_Seconds", &TimeHandler::f_Seconds)
      .setting("f_Munites", &TimeHandler::f_Munites)
      .setting("f_Miliseconds", &TimeHandler::f_Miliseconds);
}

}  // namespace flow
