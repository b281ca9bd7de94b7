#pragma once
// The cross-promotion feed: one object kept across scene loads fetches the
// list of promoted apps once per run, downloads each icon into a sprite, and
// carries the canvas the icon views sit on (shown only in the first scene).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/net/http.h"
#include "engine/registry.h"
#include "promo/icon_ad.h"

namespace eng {
class Camera;
namespace ui {
class Canvas;
}
}  // namespace eng

namespace promo {

/// Bounds on what the feed server may send.
inline constexpr double kRequestTimeoutSeconds = 15;
inline constexpr size_t kMaxFeedBytes = 256 * 1024;
inline constexpr size_t kMaxImageBytes = 1024 * 1024;
inline constexpr int kMaxImageSide = 1024;
/// Icons are fetched only for the slot numbers the icon views show, at most
/// this many, and all of them together hold at most kMaxIconBytes of pixels.
inline constexpr size_t kMaxIcons = 8;
inline constexpr size_t kMaxIconBytes = 16u << 20;

class ServerIconAD;

/// Class-wide state, one per engine run.
struct ServerIconADShared {
  ServerIconAD* serverAdInstance = nullptr;
};

class ServerIconAD : public eng::Behaviour {
 public:
  // Settings.
  std::string fetchURL;                        ///< the feed; the command line's --feed wins
  std::vector<eng::ObjectRef> iconsPlacements;  ///< 0 and 1: menu icons, 2: the pop-up
  double requestTimeout = kRequestTimeoutSeconds;

  // The feed.
  std::vector<IconAd> fetchedAds;
  bool adsFetched = false;
  int32_t waitTime = 1;

  // The canvas.
  bool onetime = false;
  bool onetime2 = false;
  eng::Camera* sp = nullptr;

  /// The one live instance, or nullptr.
  static ServerIconAD* instance(eng::Engine& engine);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  eng::Routine GetRequest(std::string uri);
  eng::Routine GetTextureForAds(size_t index);

  /// An icon view shows the record with this slot number: its icon is
  /// fetched once the feed is in (the last active record of that number,
  /// the one the view keeps). Records no view shows are never fetched.
  void want(int32_t id);
  /// Icons being downloaded or decoded.
  size_t iconsLoading() const { return loading_; }

  void EnableMenuIconAd() { setPlacements(0, 2, true); }
  void DisableMenuIconAd() { setPlacements(0, 2, false); }
  void EnablePopupIconAd() { setPlacements(2, 3, true); }
  void DisablePopupIconAd() { setPlacements(2, 3, false); }

 private:
  struct Pending {
    uint64_t id = 0;
    size_t maxBytes = 0;
    std::optional<eng::HttpResponse> answer;
  };
  /// Sends a GET (only to http and https); a routine waits frame by frame
  /// until `answer` is in, then asks received() what was wrong with it.
  std::shared_ptr<Pending> send(const std::string& url, size_t maxBytes);
  /// Why the answer can't be used, or empty when it can.
  std::string received(const Pending& pending);
  void setPlacements(size_t from, size_t to, bool active);
  eng::Camera* stageCamera();
  eng::ui::Canvas* canvas();

  void fetchWanted();

  bool duplicate_ = false;
  std::vector<uint64_t> requests_;
  std::vector<int32_t> wanted_;   // slot numbers the views show
  std::vector<size_t> fetching_;  // records whose icon was asked for
  std::vector<int32_t> leftOut_;  // slot numbers past kMaxIcons, said once
  size_t loading_ = 0;
  size_t iconBytes_ = 0;  // pixels held or being decoded, all icons together
};

void registerServerIconAD(eng::Registry& registry);

}  // namespace promo
