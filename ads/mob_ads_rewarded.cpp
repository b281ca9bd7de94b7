#include "ads/mob_ads_rewarded.h"

#include "engine/engine.h"

namespace ads {

void MobAdsRewarded::CreateAndLoadRewardedAd() {
  // The previous handle is dropped, not destroyed: one on screen stays until it closes.
  rewardedAd = adsdk::createRewardedAd(sdk(), RewardedVideoId);
  rewardedAd->onAdLoaded.attach(this, [this] { HandleRewardedAdLoaded(); });
  rewardedAd->onAdOpening.attach(this, [this] { HandleRewardedAdOpening(); });
  rewardedAd->onAdFailedToShow.attach(this, [this](const adsdk::AdError& e) { HandleRewardedAdFailedToShow(e); });
  rewardedAd->onUserEarnedReward.attach(this, [this](const adsdk::Reward& r) { OnSuccess(r); });
  rewardedAd->onAdClosed.attach(this, [this] { HandleRewardedAdClosed(); });
  rewardedAd->loadAd(manager_.CreateAdRequest());
}

void MobAdsRewarded::ShowRewardedAd() {
  if (rewardedAd && rewardedAd->isLoaded())
    rewardedAd->show();
  else
    engine().log().line("Rewarded ad is not ready yet");
}

void MobAdsRewarded::ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail) {
  successAction = std::move(Success);
  failAction = std::move(Fail);
  if (rewardedAd && rewardedAd->isLoaded()) {
    rewardedAd->show();
    return;
  }
  const bool existed = rewardedAd != nullptr;
  if (engine().networkReachable() && manager_.initialized_ && rewardedAdUsed) CreateAndLoadRewardedAd();
  if (failAction) failAction();
  if (existed) engine().log().line("Rewarded ad is not ready yet");
}

void MobAdsRewarded::RemoveRewardedEvents() {
  if (!rewardedAd) return;
  rewardedAd->onAdLoaded.detach(this);
  rewardedAd->onAdOpening.detach(this);
  rewardedAd->onAdFailedToShow.detach(this);
  rewardedAd->onUserEarnedReward.detach(this);
  rewardedAd->onAdClosed.detach(this);
}

void MobAdsRewarded::HandleRewardedAdLoaded() { engine().log().line("RewardedAdLoaded event received"); }
void MobAdsRewarded::HandleRewardedAdOpening() { engine().log().line("RewardedAdOpening event received"); }

void MobAdsRewarded::HandleRewardedAdFailedToShow(const adsdk::AdError& error) {
  RemoveRewardedEvents();
  if (failAction) failAction();
  CreateAndLoadRewardedAd();
  engine().log().line("RewardedAdFailedToShow event received with message: " + error.message);
}

void MobAdsRewarded::OnSuccess(const adsdk::Reward&) {
  if (successAction) successAction();
}

void MobAdsRewarded::HandleRewardedAdClosed() {
  RemoveRewardedEvents();
  CreateAndLoadRewardedAd();
  engine().log().line("RewardedAdClosed event received");
}

void MobAdsRewarded::sdkStarted() {
  if (rewardedAdUsed) CreateAndLoadRewardedAd();
}

void MobAdsNetwork::ShowRewardedAd() { format<MobAdsRewarded>().ShowRewardedAd(); }
void MobAdsNetwork::ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail) {
  format<MobAdsRewarded>().ShowRewardedAd(std::move(Success), std::move(Fail));
}

namespace {
using M = MobAdsNetwork;
using F = MobAdsRewarded;
const M::FormatType kRewarded(
    10, &M::make<F>, [](eng::TypeBuilder<M>& type) {
      type.setting("RewardedVideoId", M::field(&F::RewardedVideoId))
          .setting("rewardedAdUsed", M::field(&F::rewardedAdUsed))
          .op("CreateAndLoadRewardedAd", M::call(&F::CreateAndLoadRewardedAd))
          .op("ShowRewardedAd", [](M& m) { m.ShowRewardedAd(); });
    });
}  // namespace

}  // namespace ads
