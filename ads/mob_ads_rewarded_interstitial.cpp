/*
 * Keeps at most one loaded rewarded interstitial in rewardedInterstitialAd and replaces it as it
 * is used. sdkStarted requests the first ad, adLoadCallback stores it and attaches the handlers,
 * and ShowRewardedInterstitialAd shows it and at once requests the next. Dismissal and failure to
 * present also lead back to CreateAndLoadRewardedInterstitialAd. The field is null from each
 * request until a load succeeds, and null is what the code reads as "not ready".
 */
#include "ads/mob_ads_rewarded_interstitial.h"

#include "engine/engine.h"

namespace ads {

void MobAdsRewardedInterstitial::CreateAndLoadRewardedInterstitialAd() {
  if (rewardedInterstitialAd) {
    // One on screen stays up until it is dismissed, and its dismissal still comes.
    rewardedInterstitialAd->destroy();
    rewardedInterstitialAd.reset();
  }
  // The request is built by the manager, while the answer comes back to this format. The weak copy
  // of alive_ keeps a late answer from reaching an object that no longer exists.
  adsdk::loadRewardedInterstitialAd(sdk(), RewardedInterstitialId, manager_.CreateAdRequest(),
                                   [alive = std::weak_ptr<bool>(alive_), this](
                                       std::shared_ptr<adsdk::RewardedInterstitialAd> ad, const adsdk::AdError* error) {
                                     if (alive.lock()) adLoadCallback(std::move(ad), error);
                                   });
}

void MobAdsRewardedInterstitial::adLoadCallback(std::shared_ptr<adsdk::RewardedInterstitialAd> ad, const adsdk::AdError* error) {
  // An answer without an ad is a failure too: there is nothing to attach to.
  if (error || !ad) {
    // The field stays null and no retry starts here. Showing does not start one either while the
    // field is null, so the next load needs another call to CreateAndLoadRewardedInterstitialAd.
    engine().log().line("Rewarded Interstitial Ad Not Loaded");
    return;
  }
  rewardedInterstitialAd = std::move(ad);
  rewardedInterstitialAd->onAdFailedToPresentFullScreenContent.attach(
      this, [this](const adsdk::AdError& e) { HandleAdFailedToPresent(e); });
  rewardedInterstitialAd->onAdDidPresentFullScreenContent.attach(this, [this] { HandleAdDidPresent(); });
  rewardedInterstitialAd->onAdDidDismissFullScreenContent.attach(this, [this] { HandleAdDidDismiss(); });
  rewardedInterstitialAd->onPaidEvent.attach(this, [this](const adsdk::AdValue& v) { HandlePaidEvent(v); });
}

void MobAdsRewardedInterstitial::ShowRewardedInterstitialAd() {
  if (!rewardedInterstitialAd) {
    engine().log().line("Rewarded Interstitial ad is not ready yet");
    return;
  }
  rewardedInterstitialAd->show([alive = std::weak_ptr<bool>(alive_), this](const adsdk::Reward& r) {
    if (alive.lock()) UserEarnedRewardCallback(r);
  });
  // Must follow show, since it resets the field that show was called through. The ad on screen is
  // from then on no longer the one this object holds.
  CreateAndLoadRewardedInterstitialAd();
}

void MobAdsRewardedInterstitial::UserEarnedRewardCallback(const adsdk::Reward&) { engine().log().line("Reward Interstitial"); }

void MobAdsRewardedInterstitial::RemoveRewardedInterstitialEvents() {
  // The field may be null when a dismissal arrives, if the load begun at the showing has not
  // answered yet or has failed.
  if (!rewardedInterstitialAd) return;
  rewardedInterstitialAd->onAdFailedToPresentFullScreenContent.detach(this);
  rewardedInterstitialAd->onAdDidPresentFullScreenContent.detach(this);
  rewardedInterstitialAd->onAdDidDismissFullScreenContent.detach(this);
  rewardedInterstitialAd->onPaidEvent.detach(this);
}

void MobAdsRewardedInterstitial::HandleAdFailedToPresent(const adsdk::AdError&) {
  // Detaching comes before the reload, which empties the field and would leave nothing to detach
  // from.
  RemoveRewardedInterstitialEvents();
  CreateAndLoadRewardedInterstitialAd();
  engine().log().line("Rewarded interstitial ad has failed to present.");
}

void MobAdsRewardedInterstitial::HandleAdDidPresent() { engine().log().line("Rewarded interstitial ad has presented."); }

void MobAdsRewardedInterstitial::HandleAdDidDismiss() {
  RemoveRewardedInterstitialEvents();
  CreateAndLoadRewardedInterstitialAd();
  engine().log().line("Rewarded interstitial ad has dismissed presentation.");
}

void MobAdsRewardedInterstitial::HandlePaidEvent(const adsdk::AdValue&) {
  engine().log().line("Rewarded interstitial ad has received a paid event.");
}

void MobAdsRewardedInterstitial::sdkStarted() {
  if (rewardedInterstitialUsed) CreateAndLoadRewardedInterstitialAd();
}

namespace {
using M = MobAdsNetwork;
using F = MobAdsRewardedInterstitial;
const M::FormatType kRewardedInterstitial(
    20, &M::make<F>, [](eng::TypeBuilder<M>& type) {
      // The settings and ops are registered on the manager's type M, but the members belong to F,
      // so M::field and M::call wrap them.
      type.setting("RewardedInterstitialId", M::field(&F::RewardedInterstitialId))
          .setting("rewardedInterstitialUsed", M::field(&F::rewardedInterstitialUsed))
          .op("CreateAndLoadRewardedInterstitialAd", M::call(&F::CreateAndLoadRewardedInterstitialAd))
          .op("ShowRewardedInterstitialAd", M::call(&F::ShowRewardedInterstitialAd));
    });
}  // namespace

}  // namespace ads
