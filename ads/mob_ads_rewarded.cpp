// MobAdsNetwork's rewarded ads and rewarded interstitials. A rewarded ad pays
// through the last success callback a caller handed over; a rewarded
// interstitial only logs its reward.
#include "ads/mob_ads_network.h"
#include "engine/engine.h"

namespace ads {

// ------------------------------------------------------------- rewarded

void MobAdsNetwork::CreateAndLoadRewardedAd() {
  // The previous handle is dropped, not destroyed: one on screen stays until it closes.
  rewardedAd = sdk().createRewardedAd(RewardedVideoId);
  // Handlers go on before loadAd so that no event of this load is missed. They are attached under
  // this, the key by which RemoveRewardedEvents takes them off again.
  rewardedAd->onAdLoaded.attach(this, [this] { HandleRewardedAdLoaded(); });
  rewardedAd->onAdOpening.attach(this, [this] { HandleRewardedAdOpening(); });
  rewardedAd->onAdFailedToShow.attach(this, [this](const adsdk::AdError& e) { HandleRewardedAdFailedToShow(e); });
  rewardedAd->onUserEarnedReward.attach(this, [this](const adsdk::Reward& r) { OnSuccess(r); });
  rewardedAd->onAdClosed.attach(this, [this] { HandleRewardedAdClosed(); });
  rewardedAd->loadAd(CreateAdRequest());
}

// Leaves successAction and failAction as they are, so an ad shown this way still reports to the
// pair handed over last. When no ad is ready it only logs: no load starts and failAction does not
// run.
void MobAdsNetwork::ShowRewardedAd() {
  if (rewardedAd && rewardedAd->isLoaded())
    rewardedAd->show();
  else
    engine().log().line("Rewarded ad is not ready yet");
}

void MobAdsNetwork::ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail) {
  // Stored before show, because OnSuccess and HandleRewardedAdFailedToShow read these members when
  // the events come. They are replaced even if nothing can be shown, and stay set after use.
  successAction = std::move(Success);
  failAction = std::move(Fail);
  if (rewardedAd && rewardedAd->isLoaded()) {
    rewardedAd->show();
    // From here the outcome comes through events: a reward runs successAction, a failure to show
    // runs failAction, and closing without a reward runs neither.
    return;
  }
  // Read before the reload below, which fills rewardedAd. With no ad on entry and a reload
  // started, existed stays false: failAction runs, but the log line is skipped.
  const bool existed = rewardedAd != nullptr;
  if (engine().networkReachable() && initialized_ && rewardedAdUsed) CreateAndLoadRewardedAd();
  // Runs within this call even when a load has just started: the new ad is for a later call and is
  // not shown by this one.
  if (failAction) failAction();
  if (existed) engine().log().line("Rewarded ad is not ready yet");
}

// Works on whatever ad rewardedAd holds now, so the handlers below call it before
// CreateAndLoadRewardedAd; the other way round, the new ad would lose its handlers.
void MobAdsNetwork::RemoveRewardedEvents() {
  if (!rewardedAd) return;
  rewardedAd->onAdLoaded.detach(this);
  rewardedAd->onAdOpening.detach(this);
  rewardedAd->onAdFailedToShow.detach(this);
  rewardedAd->onUserEarnedReward.detach(this);
  rewardedAd->onAdClosed.detach(this);
}

void MobAdsNetwork::HandleRewardedAdLoaded() { engine().log().line("RewardedAdLoaded event received"); }
void MobAdsNetwork::HandleRewardedAdOpening() { engine().log().line("RewardedAdOpening event received"); }

void MobAdsNetwork::HandleRewardedAdFailedToShow(const adsdk::AdError& error) {
  RemoveRewardedEvents();
  if (failAction) failAction();
  CreateAndLoadRewardedAd();
  engine().log().line("RewardedAdFailedToShow event received with message: " + error.message);
}

// The reward's content is ignored. It has to arrive before onAdClosed, whose handler detaches this
// one.
void MobAdsNetwork::OnSuccess(const adsdk::Reward&) {
  if (successAction) successAction();
}

void MobAdsNetwork::HandleRewardedAdClosed() {
  RemoveRewardedEvents();
  CreateAndLoadRewardedAd();
  engine().log().line("RewardedAdClosed event received");
}

// ------------------------------------------------------------- rewarded interstitial

void MobAdsNetwork::CreateAndLoadRewardedInterstitialAd() {
  if (rewardedInterstitialAd) {
    // One on screen stays up until it is dismissed, and its dismissal still comes.
    rewardedInterstitialAd->destroy();
    // Cleared before the answer comes, because a failed load leaves the field untouched: a
    // destroyed handle left here would look like a ready ad to ShowRewardedInterstitialAd.
    rewardedInterstitialAd.reset();
  }
  sdk().loadRewardedInterstitialAd(RewardedInterstitialId, CreateAdRequest(),
                                   [alive = std::weak_ptr<bool>(alive_), this](
                                       std::shared_ptr<adsdk::RewardedInterstitialAd> ad, const adsdk::AdError* error) {
                                     // The answer may come after this object is gone, so the weak
                                     // pointer is checked before this is used.
                                     if (alive.lock()) adLoadCallback(std::move(ad), error);
                                   });
}

void MobAdsNetwork::adLoadCallback(std::shared_ptr<adsdk::RewardedInterstitialAd> ad, const adsdk::AdError* error) {
  // An answer without an ad is a failure too: there is nothing to attach to.
  if (error || !ad) {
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

void MobAdsNetwork::ShowRewardedInterstitialAd() {
  if (!rewardedInterstitialAd) {
    engine().log().line("Rewarded Interstitial ad is not ready yet");
    return;
  }
  // The reward callback travels with the ad instead of being attached under this, so
  // RemoveRewardedInterstitialEvents does not remove it; hence its own alive check.
  rewardedInterstitialAd->show([alive = std::weak_ptr<bool>(alive_), this](const adsdk::Reward& r) {
    if (alive.lock()) UserEarnedRewardCallback(r);
  });
  CreateAndLoadRewardedInterstitialAd();
}

void MobAdsNetwork::UserEarnedRewardCallback(const adsdk::Reward&) { engine().log().line("Reward Interstitial"); }

void MobAdsNetwork::RemoveRewardedInterstitialEvents() {
  // Null is normal here: showing an ad clears the field, and its dismissal can come before the
  // next load has answered.
  if (!rewardedInterstitialAd) return;
  rewardedInterstitialAd->onAdFailedToPresentFullScreenContent.detach(this);
  rewardedInterstitialAd->onAdDidPresentFullScreenContent.detach(this);
  rewardedInterstitialAd->onAdDidDismissFullScreenContent.detach(this);
  rewardedInterstitialAd->onPaidEvent.detach(this);
}

void MobAdsNetwork::HandleAdFailedToPresent(const adsdk::AdError&) {
  RemoveRewardedInterstitialEvents();
  CreateAndLoadRewardedInterstitialAd();
  engine().log().line("Rewarded interstitial ad has failed to present.");
}

void MobAdsNetwork::HandleAdDidPresent() { engine().log().line("Rewarded interstitial ad has presented."); }

void MobAdsNetwork::HandleAdDidDismiss() {
  RemoveRewardedInterstitialEvents();
  CreateAndLoadRewardedInterstitialAd();
  engine().log().line("Rewarded interstitial ad has dismissed presentation.");
}

void MobAdsNetwork::HandlePaidEvent(const adsdk::AdValue&) {
  engine().log().line("Rewarded interstitial ad has received a paid event.");
}

const MobAdsNetwork::Format MobAdsNetwork::kRewardedFormat = {
    .registerType =
        [](eng::TypeBuilder<MobAdsNetwork>& type) {
          // The lambda for ShowRewardedAd picks the overload without callbacks; the bare member
          // address would be ambiguous.
          type.setting("RewardedVideoId", &MobAdsNetwork::RewardedVideoId)
              .setting("rewardedAdUsed", &MobAdsNetwork::rewardedAdUsed)
              .op("CreateAndLoadRewardedAd", &MobAdsNetwork::CreateAndLoadRewardedAd)
              .op("ShowRewardedAd", [](MobAdsNetwork& m) { m.ShowRewardedAd(); });
        },
    .sdkStarted =
        [](MobAdsNetwork& m) {
          if (m.rewardedAdUsed) m.CreateAndLoadRewardedAd();
        },
    .step = nullptr,
};

const MobAdsNetwork::Format MobAdsNetwork::kRewardedInterstitialFormat = {
    .registerType =
        [](eng::TypeBuilder<MobAdsNetwork>& type) {
          type.setting("RewardedInterstitialId", &MobAdsNetwork::RewardedInterstitialId)
              .setting("rewardedInterstitialUsed", &MobAdsNetwork::rewardedInterstitialUsed)
              .op("CreateAndLoadRewardedInterstitialAd", &MobAdsNetwork::CreateAndLoadRewardedInterstitialAd)
              .op("ShowRewardedInterstitialAd", &MobAdsNetwork::ShowRewardedInterstitialAd);
        },
    .sdkStarted =
        [](MobAdsNetwork& m) {
          // The flag gates only this first load: later loads, after a showing, a dismissal or a
          // failure to present, do not ask it.
          if (m.rewardedInterstitialUsed) m.CreateAndLoadRewardedInterstitialAd();
        },
    .step = nullptr,
};

}  // namespace ads
