/*
 * Gives all placements of a run one rewarded ad, kept with its unit id in the engine's state. The
 * first start to find FirstTimeFlag unset sets it and has the engine invoke the load; later starts
 * return at once. Any placement can then show the ad once it is loaded. Its events are only
 * logged, and closing it does not load another.
 */
#include "ads/rewarded_video.h"

#include "engine/engine.h"

namespace ads {

namespace {

const char* successLine(ActiveScene kind) {
  switch (kind) {
    case ActiveScene::MainMenu: return "onSuccess: MM";
    case ActiveScene::Selection: return "onSuccess: SS";
    case ActiveScene::Level: return "onSuccess: LS";
    case ActiveScene::Gameplay: return "onSuccess: GP";
  }
  // Reached only by a value outside the four cases; the reward handler tests for null and then
  // logs nothing.
  return nullptr;
}

}  // namespace

RewardedVideo::Shared& RewardedVideo::shared(eng::Engine& engine) { return engine.state<Shared>(); }

void RewardedVideo::start() {
  Shared& s = shared(engine());
  if (s.FirstTimeFlag) return;
  s.FirstTimeFlag = true;
  // Has to be set before the load runs, which copies it into adUnitId; until then it is empty.
  s.RewardedInterstitialFinal = s.DefaultRewardedVideoID;
  engine().invoke(*this, "CreateAndLoadRewardedAd", 1);
}

adsdk::AdRequest RewardedVideo::CreateAdRequest() const { return {.keywords = {"game"}, .extras = {}}; }

void RewardedVideo::CreateAndLoadRewardedAd() {
  Shared& s = shared(engine());
  s.adUnitId = s.RewardedInterstitialFinal;
  s.rewardedAd = adsdk::createRewardedAd(adsdk::sdk(engine()), s.adUnitId);
  // The handlers outlive this placement's scene: they hold the engine and the
  // scene kind of the placement that loaded, never the placement itself.
  eng::Engine& e = engine();
  // Copied now, so a reward logs the loading placement's scene even when another placement shows
  // the ad.
  const ActiveScene kind = activeScene;
  adsdk::RewardedAd& ad = *s.rewardedAd;
  ad.onAdLoaded.attach(&s, [&e] { e.log().line("RewardedAdLoaded event received"); });
  ad.onAdOpening.attach(&s, [&e] { e.log().line("RewardedAdOpening event received"); });
  ad.onAdFailedToShow.attach(&s, [&e](const adsdk::AdError& err) {
    e.log().line("RewardedAdFailedToShow event received with message: " + err.message);
  });
  ad.onUserEarnedReward.attach(&s, [&e, kind](const adsdk::Reward&) {
    if (const char* line = successLine(kind)) e.log().line(line);
  });
  ad.onAdClosed.attach(&s, [&e] { e.log().line("RewardedAdClosed event received"); });
  ad.loadAd(CreateAdRequest());
}

void RewardedVideo::ShowRewardedAd() {
  Shared& s = shared(engine());
  if (s.rewardedAd && s.rewardedAd->isLoaded())
    s.rewardedAd->show();
  else
    engine().log().line("Rewarded ad is not ready yet");
}

}  // namespace ads
