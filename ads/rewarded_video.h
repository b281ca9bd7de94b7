#pragma once
// RewardedVideo: a rewarded-video placement of its own, apart from the ad
// manager. Only the first one of a run loads, once; every placement of the
// class shows that one ad.
#include <memory>
#include <string>

#include "adsdk/rewarded.h"
#include "ads/active_scene.h"
#include "engine/behaviour.h"

namespace ads {

class RewardedVideo : public eng::Behaviour {
 public:
  /// What the class shares for the whole run.
  struct Shared {
    std::string DefaultRewardedVideoID = "test-rewarded-video";
    std::string RewardedInterstitialFinal;
    std::string adUnitId;
    std::shared_ptr<adsdk::RewardedAd> rewardedAd;
    bool FirstTimeFlag = false;
  };
  static Shared& shared(eng::Engine& engine);

  ActiveScene activeScene = ActiveScene::MainMenu;

  void start() override;
  adsdk::AdRequest CreateAdRequest() const;
  void CreateAndLoadRewardedAd();
  void ShowRewardedAd();
};

}  // namespace ads
