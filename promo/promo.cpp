/*
 * Hands one registry to the feed object's and the icon views' registration.
 */
#include "promo/promo.h"

#include "promo/server_icon_ad.h"
#include "promo/ts_icon_ads.h"

namespace promo {

void registerPromo(eng::Registry& registry) {
  registerServerIconAD(registry);
  registerTSIconAds(registry);
}

}  // namespace promo
