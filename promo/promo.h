#pragma once
// The cross-promotion icons: the feed and the icon views.
namespace eng {
class Registry;
}

namespace promo {
/// Registers ServerIconAD and TSIconAds.
void registerPromo(eng::Registry& registry);
}  // namespace promo
