#pragma once
// One promoted app of the cross-promotion feed, and the feed body's own
// reading rules: the body is cut at every '}' and each piece read as one
// flat JSON object (see parseFeed).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/url.h"
#include "engine/ui/texture.h"

namespace eng {
class Engine;
class Log;
}  // namespace eng

namespace promo {

using eng::isHttpUrl;
using eng::kStorePagePrefix;

struct IconAd {
  // From the feed; a missing key leaves its default.
  int32_t id = 0;
  std::string bundle_id;
  std::string image_url;  // read with the record, used by nothing
  bool active = false;
  std::string image_link;
  std::string hit_link;

  // Made when the image has been downloaded.
  std::shared_ptr<eng::Texture> myTexture;
  std::shared_ptr<eng::TextureSprite> spriteRunTime;
  bool ready = false;

  /// Reads one flat JSON object; nullopt (and *why) when it is not valid JSON,
  /// not an object, or a known key holds the wrong type.
  static std::optional<IconAd> CreateIconFromJSON(std::string_view jsonString, std::string* why = nullptr);

  /// The tap: leaves the game for the app's store page (through the grown-up
  /// gate), then counts the hit at `hit_link` without waiting for its answer.
  void CallIcon(eng::Engine& engine) const;

  /// The store page of `bundle_id`; the package is URL-encoded so a feed can't
  /// change what address opens.
  std::string storePage() const;
};


/// The feed body into records in feed order: cut at every '}', each piece but
/// the last read as one object after its first character is dropped. A piece
/// that is not a valid entry is skipped with one log line.
std::vector<IconAd> parseFeed(std::string_view body, eng::Log& log);

}  // namespace promo
