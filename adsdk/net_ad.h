#pragma once
// What every ad drawn by the network client shares: the SDK, the unit, the
// load in flight, the creative and the events raised through the SDK.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "adsdk/network_sdk.h"
#include "adsdk/views.h"
#include "engine/engine.h"

namespace adsdk {

template <class Handle>
class NetAd : public Handle, public DrawnAd, public std::enable_shared_from_this<NetAd<Handle>> {
 public:
  NetAd(NetworkSdk& sdk, std::string unit, std::string format) : sdk_(sdk), unit_(std::move(unit)), format_(std::move(format)) {}
  ~NetAd() override { cancel(); }

  const Creative* creative() const override { return creative_ ? &*creative_ : nullptr; }
  bool gone() const override { return destroyed_; }

 protected:
  template <class Fn>
  void raise(Fn fn) {
    sdk_.emit([weak = this->weak_from_this(), fn] {
      if (auto self = weak.lock(); self && !self->destroyed_) fn(*self);
    });
  }
  void load() {
    cancel();
    ticket_ = sdk_.fetch(unit_, format_, [weak = this->weak_from_this()](std::optional<Creative> c, const std::string& error) {
      auto self = weak.lock();
      if (!self || self->destroyed_) return;
      self->ticket_ = 0;
      if (c) {
        self->creative_ = std::move(c);
        self->loaded();
      } else {
        self->failed(error);
      }
    });
  }
  /// A creative arrived; formats that do not load through loadAd say so their own way.
  virtual void loaded() {
    if constexpr (std::is_base_of_v<LoadableAd, Handle>) raise([](NetAd& a) { a.onAdLoaded.raise(); });
  }
  virtual void failed(const std::string& error) {
    if constexpr (std::is_base_of_v<LoadableAd, Handle>)
      raise([error](NetAd& a) { a.onAdFailedToLoad.raise(AdError{error}); });
  }
  void cancel() {
    if (ticket_) sdk_.cancelFetch(ticket_);
    ticket_ = 0;
  }
  void leave() {
    if (creative_ && !creative_->click.empty()) sdk_.engine().leaveGame(creative_->click);
  }

  NetworkSdk& sdk_;
  std::string unit_, format_;
  uint64_t ticket_ = 0;
  std::optional<Creative> creative_;
  bool destroyed_ = false;
};

}  // namespace adsdk
