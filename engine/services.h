#pragma once
// What the engine lets the game's upper layers offer each other without
// knowing one another: the scene's ad manager, and the grown-up gate that
// stands before anything leaving the game.
#include <functional>
#include <string>

namespace eng {

/// The ad manager whichever scene brought it (none registered: every call
/// through Engine::ads() is skipped by the caller).
class AdsHost {
 public:
  virtual ~AdsHost() = default;
  virtual bool initialized() const = 0;
  virtual void InitializeAds() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  virtual void ShowInterstitial() = 0;
  /// The level start's banner step: hide the banner if the SDK is ready.
  virtual void levelStarted() = 0;
};

/// A panel a young child cannot pass by chance. `passed` runs only when a
/// grown-up answers it; dismissing it runs nothing.
class GrownUpGate {
 public:
  virtual ~GrownUpGate() = default;
  virtual void ask(std::function<void()> passed) = 0;
};

}  // namespace eng
