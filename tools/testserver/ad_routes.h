#pragma once
// The test ad server's routes:
//   GET /ads/config                          the SDK's start-up configuration
//   GET /ads/ad?unit=U&format=F&child=1&...  an ad answer (JSON) for one unit
//   GET /ads/creative/NAME.png               a test creative, cooked at build time
// Every request is counted by path and unit. Faults can be changed while the
// server runs.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/testserver/server.h"

namespace testserver {

struct AdFaults {
  double fillDelay = 0;             ///< seconds before every ad answer
  std::string failAll;              ///< not empty: every ad request fails with this message
  std::set<std::string> failUnits;  ///< these units fail ("No fill for unit ...")
  int status = 0;                   ///< not 0: ad requests are answered with this HTTP status
  double startDelay = 0;            ///< seconds before the configuration answer
  bool startNever = false;          ///< the configuration is never answered
  double closeAfter = 3;            ///< seconds a full-screen ad stays up headless
  bool brokenCreative = false;      ///< creatives are sent as bytes that are no image
};

class AdRoutes {
 public:
  /// `creatives`: the folder of cooked creatives (banner.png, mrec.png, interstitial.png).
  explicit AdRoutes(std::filesystem::path creatives);

  void registerOn(Routes routes);
  void setFaults(AdFaults faults);
  AdFaults faults() const;
  /// Serves `format` with the cooked creative `creative` (a name without
  /// ".png"); `assets`, when not empty, goes into the answer as its "assets".
  void addFormat(std::string format, std::string creative, nlohmann::json assets = nlohmann::json::object());

 private:
  struct Format {
    std::string creative;
    nlohmann::json assets;
  };
  std::optional<Format> formatOf(const std::string& format) const;
  std::map<std::string, Format> formats_;
  std::filesystem::path creatives_;
  mutable std::mutex mutex_;
  AdFaults faults_;
};

/// The rewarded, rewarded-interstitial, app-open and native formats (format_routes.cpp).
void addMoreFormats(AdRoutes& routes);

/// The folder the build cooks the creatives into.
std::filesystem::path defaultCreativesDir();

}  // namespace testserver
