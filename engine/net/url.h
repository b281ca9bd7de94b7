#pragma once
// Building addresses from values that come from outside (a package name, an
// ad unit): each value is percent-encoded so it can only ever be a value.
#include <string>
#include <string_view>

namespace eng {

/// Every byte but letters, digits and "-_.~" as %XX.
std::string percentEncode(std::string_view text);

}  // namespace eng
