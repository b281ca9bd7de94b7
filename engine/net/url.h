#pragma once
// Building addresses from values that come from outside (a package name, an
// ad unit): each value is percent-encoded so it can only ever be a value.
#include <string>
#include <string_view>

namespace eng {

/// Every byte but letters, digits and "-_.~" as %XX.
std::string percentEncode(std::string_view text);

/// Only these addresses are fetched or opened.
inline bool isHttpUrl(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

/// The app store's page of a package; the package is encoded, so it can never change the address.
inline constexpr std::string_view kStorePagePrefix = "https://play.google.com/store/apps/details?id=";
inline std::string storePage(std::string_view package) { return std::string(kStorePagePrefix) + percentEncode(package); }

}  // namespace eng
