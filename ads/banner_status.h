#pragma once

namespace ads {

/// The wanted visibility of a banner.
enum class BannerStatus { Show = 0, Hide = 1 };

}  // namespace ads
