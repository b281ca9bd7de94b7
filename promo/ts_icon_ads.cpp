#include "promo/ts_icon_ads.h"

#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "promo/server_icon_ad.h"

namespace promo {

void TSIconAds::onEnable() {
  if (showingAd) return;
  // The feed fetches only the icons that views show.
  if (ServerIconAD* feed = ServerIconAD::instance(engine())) feed->want(indexOfAd);
  showParts(false);
  startRoutine(CheckForIconAd());
}

// Polling runs only while the view is enabled.
void TSIconAds::onDisable() { stopAllRoutines(); }

eng::Routine TSIconAds::CheckForIconAd() {
  startRoutine(WaitForAdsToBeFetched());
  // The search started above looks after 0.5 s, so a match has normally set showingAd by this
  // check at 1 s and the chain ends.
  co_await eng::WaitSeconds{1};
  if (!showingAd) startRoutine(CheckForIconAd());
}

eng::Routine TSIconAds::WaitForAdsToBeFetched() {
  co_await eng::WaitSeconds{0.5};
  ServerIconAD* feed = ServerIconAD::instance(engine());
  if (!feed) co_return;
  feed->want(indexOfAd);  // a view enabled before the feed's object was made
  if (!feed->adsFetched) co_return;
  // With several matching records the last one stays on the view.
  for (size_t i = 0; i < feed->fetchedAds.size(); ++i) {
    const IconAd& ad = feed->fetchedAds[i];
    if (ad.id == indexOfAd && ad.active && ad.ready) {
      tempIndex = static_cast<int32_t>(i);
      ShowAdIcon();
    }
  }
}

void TSIconAds::ShowAdIcon() {
  ServerIconAD* feed = ServerIconAD::instance(engine());
  // This is also registered as an op, so it can run before a search has set tempIndex, which then
  // is 0.
  if (!feed || tempIndex < 0 || static_cast<size_t>(tempIndex) >= feed->fetchedAds.size()) return;
  const IconAd& ad = feed->fetchedAds[static_cast<size_t>(tempIndex)];
  if (!ad.ready) return;
  showingAd = true;
  if (!signOnly) {
    if (auto* image = object().get<eng::ui::Image>()) image->setSprite(ad.spriteRunTime);
    // Once: a second matching record must not make one tap open the store twice.
    if (auto* button = object().get<eng::ui::Button>(); button && !listening_) {
      button->addListener([this] { onclick(); });
      listening_ = true;
    }
  }
  showParts(true);
  if (!object().children().empty()) object().children().front()->setActive(true);
}

void TSIconAds::onclick() {
  if (!showingAd) return;
  ServerIconAD* feed = ServerIconAD::instance(engine());
  if (!feed || tempIndex < 0 || static_cast<size_t>(tempIndex) >= feed->fetchedAds.size()) return;
  feed->fetchedAds[static_cast<size_t>(tempIndex)].CallIcon(engine());
}

void TSIconAds::showParts(bool on) {
  if (auto* image = object().get<eng::ui::Image>()) image->setEnabled(on);
  if (auto* button = object().get<eng::ui::Button>()) button->setEnabled(on);
  eng::GameObject* second = rt.get(engine());
  if (auto* image = second ? second->get<eng::ui::Image>() : nullptr) image->setEnabled(on);
}

void registerTSIconAds(eng::Registry& registry) {
  registry.add<TSIconAds>("TSIconAds")
      .setting("indexOfAd", &TSIconAds::indexOfAd)
      .setting("rt", &TSIconAds::rt)
      .setting("signOnly", &TSIconAds::signOnly)
      .op("ShowAdIcon", &TSIconAds::ShowAdIcon)
      .op("onclick", &TSIconAds::onclick);
}

}  // namespace promo
