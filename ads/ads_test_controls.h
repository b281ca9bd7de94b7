#pragma once
// The Ads_Test scene's own control: the rewarded show that hands the ad
// manager a success and a failure callback, each saying in the log what
// happened, so a tester sees which one ran. No scene a child plays has it.
#include "engine/behaviour.h"

namespace ads {

class AdsTestControls : public eng::Behaviour {
 public:
  void ShowRewardedAdWithCallbacks();
};

}  // namespace ads
