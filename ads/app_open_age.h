#pragma once
// What both app-open holders share: the four-hour age and their log lines.
#include <chrono>
#include <string>

#include "adsdk/sdk.h"
#include "engine/clock.h"

namespace ads {

/// Loaded less than four hours before `now`; exactly four hours old is too old.
inline bool appOpenAdFresh(eng::UtcTime loadTime, eng::UtcTime now) {
  return std::chrono::duration<double, std::ratio<3600>>(now - loadTime).count() < 4;
}

inline std::string appOpenLoadFailed(const adsdk::AdError* error) {
  return "Failed to load the ad. (reason: " + (error ? error->message : std::string("no ad")) + ")";
}

inline std::string appOpenPresentFailed(const adsdk::AdError& error) {
  return "Failed to present the ad (reason: " + error.message + ")";
}

}  // namespace ads
