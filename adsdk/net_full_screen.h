#pragma once
// What the network client's full-screen formats beyond the interstitial
// share (rewarded ads, rewarded interstitials, app-open ads): each is drawn
// full screen with a close control; a reward is earned by watching the ad for
// the time the server's answer gives, and closing it sooner earns nothing.
#include <functional>
#include <memory>
#include <string>

#include "adsdk/net_ad.h"

namespace adsdk {

// What the three share: loaded once, shown once, kept alive by the SDK while
// on screen. Destroying the handle of an ad on screen leaves it there until
// it is dismissed, and its dismissal is still delivered.
template <class Handle>
class NetFullScreen : public NetAd<Handle> {
 public:
  using Base = NetAd<Handle>;
  NetFullScreen(NetworkSdk& sdk, std::string unit, std::string format, std::string view)
      : Base(sdk, std::move(unit), std::move(format)) {
    this->view = std::move(view);
  }

  bool ready() const { return ready_ && !released_; }
  bool drawn() const override { return showing_; }
  bool fullScreen() const override { return true; }
  double shownAt() const override { return shownAt_; }
  bool gone() const override { return released_ && !showing_; }
  void clicked() override { this->leave(); }
  void closeTapped() override {
    if (!showing_) return;
    showing_ = false;
    const Creative* c = this->creative();
    bool watched = c && this->sdk_.engine().time().unscaledTime - shownAt_ >= c->closeAfter - 1e-6;
    closed(watched);
    // Let go only once the dismissal has been delivered.
    deliver([](NetFullScreen& a) { a.sdk_.letGo(&a); });
  }

 protected:
  void loaded() override { ready_ = true; }
  /// Comes up on screen; false (nothing shown) when it cannot.
  bool present() {
    if (!ready()) return false;
    ready_ = false;  // shown once
    showing_ = true;
    shownAt_ = this->sdk_.engine().time().unscaledTime;
    this->sdk_.keep(std::static_pointer_cast<DrawnAd>(this->shared_from_this()));
    return true;
  }
  void release() {
    this->cancel();
    released_ = true;
    if (!showing_) this->destroyed_ = true;  // nothing of it is delivered any more
  }
  /// The format's own events at dismissal; `watched`: it stayed up its whole time.
  virtual void closed(bool watched) = 0;

  /// Raises an event of the ad on screen: delivered even if its handle is
  /// destroyed meanwhile, since the player still sees the ad.
  template <class Self = NetFullScreen, class Fn>
  void deliver(Fn fn) {
    this->sdk_.emit([self = std::static_pointer_cast<NetFullScreen>(this->shared_from_this()), fn] {
      fn(static_cast<Self&>(*self));
    });
  }

  bool ready_ = false, showing_ = false, released_ = false;
  double shownAt_ = 0;
};

inline AdError notShown(bool shownBefore) {
  return {shownBefore ? "The ad has already been shown" : "The ad is not loaded"};
}

// Rewarded interstitials and app-open ads load through a completion callback.
template <class Handle>
class CallbackLoaded : public NetFullScreen<Handle> {
 public:
  using NetFullScreen<Handle>::NetFullScreen;
  void startLoad(LoadCallback<Handle> done) {
    done_ = std::move(done);
    this->load();
  }
  void destroy() override { this->release(); }

 protected:
  void loaded() override {
    NetFullScreen<Handle>::loaded();
    this->raise([](NetAd<Handle>& a) { static_cast<CallbackLoaded&>(a).answer(nullptr); });
  }
  void failed(const std::string& error) override {
    this->raise([error](NetAd<Handle>& a) {
      AdError e{error};
      static_cast<CallbackLoaded&>(a).answer(&e);
    });
  }

 private:
  void answer(const AdError* error) {
    LoadCallback<Handle> done = std::move(done_);
    done_ = nullptr;
    auto self = this->shared_from_this();
    this->sdk_.letGo(this);
    if (!done) return;
    if (error)
      done(nullptr, error);
    else
      done(std::static_pointer_cast<Handle>(self), nullptr);
  }
  LoadCallback<Handle> done_;
};

}  // namespace adsdk
