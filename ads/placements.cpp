// The ad placement scripts and the stand-alone app-open holder's script, as
// scenes name them.
#include <nlohmann/json.hpp>

#include "ads/ads_inislize.h"
#include "ads/ads_test_controls.h"
#include "ads/app_open_ad_manager.h"
#include "ads/loading_ad.h"
#include "ads/mob_ads_network.h"
#include "ads/rewarded_video.h"
#include "engine/registry.h"

namespace ads {

namespace {
// Names must match exactly, case included. A whole number is cast with no range check, so 7 gives
// a value outside the enum, for which successLine returns nullptr and no line is logged. A
// fraction such as 1.5 is neither integer nor string and ends in the throw.
ActiveScene parseActiveScene(const nlohmann::json& j) {
  if (j.is_number_integer()) return static_cast<ActiveScene>(j.get<int>());
  if (j.is_string()) {
    static const std::pair<const char*, ActiveScene> kNames[] = {{"MainMenu", ActiveScene::MainMenu},
                                                                 {"Selection", ActiveScene::Selection},
                                                                 {"Level", ActiveScene::Level},
                                                                 {"Gameplay", ActiveScene::Gameplay}};
    for (auto& [name, kind] : kNames)
      if (j == name) return kind;
  }
  throw eng::SettingError("activeScene is \"MainMenu\", \"Selection\", \"Level\", \"Gameplay\" or a number");
}
}  // namespace

// The strings are the names scenes use, so renaming a C++ member leaves scenes working as long as
// its string stays.
void registerPlacements(eng::Registry& registry) {
  registry.add<ads_inislize>("ads_inislize");
  registry.add<LoadingAd>("LoadingAd")
      .setting("loadingS", &LoadingAd::loadingS)
      .setting("bar", &LoadingAd::bar)
      .setting("loading", &LoadingAd::loading)
      .setting("loadingad", &LoadingAd::loadingad);
  // activeScene goes through parseActiveScene so that a scene may give a name or a number.
  // RewardedVideo::start passes "CreateAndLoadRewardedAd" to invoke, so that spelling matters
  // there too.
  registry.add<RewardedVideo>("RewardedVideo")
      .setting("activeScene", [](RewardedVideo& r, const nlohmann::json& j) { r.activeScene = parseActiveScene(j); })
      .op("CreateAndLoadRewardedAd", &RewardedVideo::CreateAndLoadRewardedAd)
      .op("ShowRewardedAd", &RewardedVideo::ShowRewardedAd);
  registry.add<AdsTestControls>("AdsTestControls")
      .op("ShowRewardedAdWithCallbacks", &AdsTestControls::ShowRewardedAdWithCallbacks);
  registry.add<OpenAppDemoScript>("OpenAppDemoScript").op("ShowOpenAppAd", &OpenAppDemoScript::ShowOpenAppAd);
}

}  // namespace ads
