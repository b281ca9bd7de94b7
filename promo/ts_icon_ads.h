#pragma once
// One icon view: hidden and looking at the feed every second until the record
// with its slot number is active and its image is in, then showing that
// record for the rest of the run; a tap opens the app's store page.
#include <cstdint>

#include "engine/behaviour.h"
#include "engine/registry.h"

namespace promo {

class TSIconAds : public eng::Behaviour {
 public:
  int32_t indexOfAd = 0;  ///< the record whose id this view shows
  eng::ObjectRef rt;      ///< a second image shown and hidden with the icon
  /// Shows its own image and button once the record is ready, without taking
  /// the record's picture or its tap: a control that leads to the record
  /// (the pop-up's opener) appears only when there is something to open.
  bool signOnly = false;
  bool showingAd = false;
  int32_t tempIndex = 0;  ///< position in the feed's list of the record shown

  void onEnable() override;
  void onDisable() override;

  eng::Routine CheckForIconAd();
  eng::Routine WaitForAdsToBeFetched();
  void ShowAdIcon();
  void onclick();

 private:
  void showParts(bool on);
  bool listening_ = false;
};

void registerTSIconAds(eng::Registry& registry);

}  // namespace promo
