#include "ads/loading_ad.h"

#include "ads/mob_ads_network.h"
#include "engine/engine.h"

namespace ads {

namespace {
eng::GameObject* found(LoadingAd& self, eng::ObjectRef& ref, const char* what) {
  eng::GameObject* o = ref.get(self.engine());
  if (!o) self.engine().log().line(std::string("LoadingAd: no ") + what + " '" + ref.name + "'");
  return o;
}
}  // namespace

void LoadingAd::setBarWidth(float width) {
  if (eng::GameObject* o = found(*this, bar, "bar")) {
    eng::Vec3 s = o->localScale();
    o->setLocalScale({width, kBarHeight, s.z});
  }
}

float LoadingAd::barWidth() {
  eng::GameObject* o = bar.get(engine());
  return o ? o->localScale().x : kFullWidth;  // no bar: nothing to wait for
}

void LoadingAd::activate(eng::ObjectRef& ref, bool on) {
  if (eng::GameObject* o = found(*this, ref, "overlay part")) o->setActive(on);
}

void LoadingAd::onEnable() { setBarWidth(0); }

void LoadingAd::start() {
  if (MobAdsNetwork* m = MobAdsNetwork::instance(engine())) m->ShowBanner();
  setBarWidth(0);
  engine().time().timeScale = 0;
  ok = true;
  activate(loadingS, true);
  activate(engine().networkReachable() ? loadingad : loading, true);
}

void LoadingAd::update() {
  if (!ok) return;
  float width = barWidth();
  if (width >= kFullWidth) {
    ok = false;
    engine().time().timeScale = 1;
    activate(loadingS, false);
    return;
  }
  // Real time: the game's own time stands still meanwhile.
  width += engine().time().unscaledDeltaTime * kGrowthPerSecond;
  setBarWidth(width);
  if (width >= kAdWidth && !interstitialShownOnce) {
    engine().log().line("showads");
    if (MobAdsNetwork* m = MobAdsNetwork::instance(engine())) m->ShowInterstitial();
    interstitialShownOnce = true;
  }
}

void LoadingAd::onDestroy() {
  // Left with its scene before the bar was full: the next scene must not stand still for ever.
  if (ok) engine().time().timeScale = 1;
}

}  // namespace ads
