#include "adsdk/network_sdk.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "adsdk/views.h"
#include "engine/engine.h"
#include "engine/net/url.h"
#include "engine/ui/canvas.h"
#include "engine/ui/texture.h"

namespace adsdk {

namespace {

uint32_t bigEndian32(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::string transportError(const eng::HttpResponse& r) {
  if (!r.error.empty()) return "Network error: " + r.error;
  return "Ad server answered HTTP " + std::to_string(r.status);
}

constexpr double kFirstBackoff = 1, kLongestBackoff = 32;

// ------------------------------------------------------------- drawn formats

// What the banner and the interstitial share: the SDK, the unit, the load in
// flight, the creative and the events raised through the SDK.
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
        self->raise([](NetAd& a) { a.onAdLoaded.raise(); });
      } else {
        self->raise([error](NetAd& a) { a.onAdFailedToLoad.raise(AdError{error}); });
      }
    });
  }
  virtual void loaded() {}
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

class NetBanner final : public NetAd<BannerView> {
 public:
  NetBanner(NetworkSdk& sdk, std::string unit, AdSize size, AdPosition position)
      : NetAd(sdk, std::move(unit), size.smart ? "banner" : "mrec") {
    this->size = size;
    this->position = position;
  }
  void loadAd(const AdRequest&) override {
    if (!destroyed_) load();
  }
  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  void destroy() override {
    cancel();
    destroyed_ = true;
  }
  bool drawn() const override { return !destroyed_ && visible_ && creative_; }
  void clicked() override {
    raise([](NetAd& a) { a.onAdOpening.raise(); });
    leave();
    raise([](NetAd& a) { a.onAdClosed.raise(); });
  }

 private:
  bool visible_ = true;  // a banner shows once loaded unless it was hidden
};

class NetInterstitial final : public NetAd<InterstitialAd> {
 public:
  NetInterstitial(NetworkSdk& sdk, std::string unit) : NetAd(sdk, std::move(unit), "interstitial") {}
  void loadAd(const AdRequest&) override {
    if (destroyed_ || showing_) return;
    ready_ = false;
    load();
  }
  bool isLoaded() const override { return ready_ && !destroyed_; }
  void show() override {
    if (!isLoaded() || showing_) {
      sdk_.engine().log().line("Test ad SDK: interstitial for " + unit_ + " is not loaded; nothing shown");
      return;
    }
    ready_ = false;  // an interstitial is shown once
    showing_ = true;
    shownAt_ = sdk_.engine().time().unscaledTime;
    raise([](NetAd& a) { a.onAdOpening.raise(); });
  }
  void destroy() override {
    cancel();
    destroyed_ = true;
    showing_ = false;
  }
  bool drawn() const override { return showing_ && !destroyed_; }
  bool fullScreen() const override { return true; }
  double shownAt() const override { return shownAt_; }
  void clicked() override { leave(); }
  void closeTapped() override {
    if (!showing_) return;
    showing_ = false;
    raise([](NetAd& a) { a.onAdClosed.raise(); });
  }

 private:
  void loaded() override { ready_ = true; }
  bool ready_ = false, showing_ = false;
  double shownAt_ = 0;
};

// ------------------------------------------------- formats not served yet
// The test ad server has no creatives for these yet: every load fails with
// a message, as a real SDK's would for a format it cannot fill.

std::string notServed(const char* format) { return std::string(format) + " ads are not served by the test ad client yet"; }

// Raises `event` with the not-served failure at the next deferred step, if the ad is still held.
template <class Ad, class EventOf>
void failLater(NetworkSdk& sdk, const std::shared_ptr<Ad>& ad, EventOf event, const char* format) {
  sdk.emit([weak = std::weak_ptr<Ad>(ad), event, format] {
    if (auto self = weak.lock()) ((*self).*event).raise(AdError{notServed(format)});
  });
}

class UnservedRewarded final : public RewardedAd, public std::enable_shared_from_this<UnservedRewarded> {
 public:
  explicit UnservedRewarded(NetworkSdk& sdk) : sdk_(sdk) {}
  void loadAd(const AdRequest&) override { failLater(sdk_, shared_from_this(), &RewardedAd::onAdFailedToLoad, "Rewarded"); }
  bool isLoaded() const override { return false; }
  void show() override {}

 private:
  NetworkSdk& sdk_;
};

class UnservedNativeLoader final : public AdLoader, public std::enable_shared_from_this<UnservedNativeLoader> {
 public:
  explicit UnservedNativeLoader(NetworkSdk& sdk) : sdk_(sdk) {}
  void loadAd(const AdRequest&) override { failLater(sdk_, shared_from_this(), &AdLoader::onAdFailedToLoad, "Native"); }

 private:
  NetworkSdk& sdk_;
};

}  // namespace

// ----------------------------------------------------------------- the SDK

NetworkSdk::NetworkSdk(eng::Engine& engine, NetworkSettings settings) : engine_(engine), settings_(std::move(settings)) {
  // The game is for children: every request says so from the start.
  config_.tagForChildDirectedTreatment = Tag::Yes;
  config_.tagForUnderAgeOfConsent = Tag::Yes;
  config_.maxAdContentRating = "G";
  config_.nonPersonalizedAds = true;
}

NetworkSdk::~NetworkSdk() {
  // Their callbacks hold this SDK.
  for (auto& [ticket, id] : httpOf_) engine_.http().cancel(id);
  for (uint64_t id : starts_) engine_.http().cancel(id);
}

void NetworkSdk::initialize(std::function<void(const InitializationStatus&)> done) {
  eng::HttpRequest req{.url = settings_.baseUrl + "/ads/config", .timeoutSeconds = settings_.timeoutSeconds,
                       .maxBytes = settings_.maxAnswerBytes};
  auto id = std::make_shared<uint64_t>(0);
  *id = engine_.http().get(std::move(req), [this, id, done = std::move(done)](const eng::HttpResponse& r) {
    std::erase(starts_, *id);
    InitializationStatus status;
    if (!r.ok()) {
      status.message = transportError(r);
    } else if (auto j = nlohmann::json::parse(r.body, nullptr, false); !j.is_object()) {
      status.message = "Ad server's configuration is not a JSON object";
    } else {
      if (auto it = j.find("closeAfter"); it != j.end() && it->is_number())
        settings_.closeAfter = std::clamp(it->get<double>(), 0.5, 60.0);
      status.ready = true;
    }
    emit([done, status] { done(status); });
  });
  starts_.push_back(*id);
}

std::shared_ptr<BannerView> NetworkSdk::createBannerView(std::string unit, AdSize size, AdPosition position) {
  auto b = std::make_shared<NetBanner>(*this, std::move(unit), size, position);
  views().add(b);
  return b;
}

std::shared_ptr<InterstitialAd> NetworkSdk::createInterstitial(std::string unit) {
  auto i = std::make_shared<NetInterstitial>(*this, std::move(unit));
  views().add(i);
  return i;
}

std::shared_ptr<RewardedAd> NetworkSdk::createRewardedAd(std::string) { return std::make_shared<UnservedRewarded>(*this); }

void NetworkSdk::loadRewardedInterstitialAd(std::string, const AdRequest&, LoadCallback<RewardedInterstitialAd> done) {
  emit([done] {
    AdError e{notServed("Rewarded interstitial")};
    done(nullptr, &e);
  });
}

void NetworkSdk::loadAppOpenAd(std::string, ScreenOrientation, const AdRequest&, LoadCallback<AppOpenAd> done) {
  emit([done] {
    AdError e{notServed("App open")};
    done(nullptr, &e);
  });
}

std::shared_ptr<AdLoader> NetworkSdk::createNativeAdLoader(std::string) { return std::make_shared<UnservedNativeLoader>(*this); }

void NetworkSdk::emit(std::function<void()> event) { engine_.post(std::move(event)); }

AdViews& NetworkSdk::views() {
  if (eng::GameObject* o = viewsObject_ ? engine_.resolve(viewsObject_) : nullptr)
    if (auto* v = o->get<AdViews>()) return *v;
  eng::GameObject& o = engine_.createObject("TestAds");
  engine_.dontDestroyOnLoad(o);
  auto* canvas = o.add<eng::ui::Canvas>("Canvas");
  canvas->sortingOrder = AdViews::kSortingOrder;
  auto* v = o.add<AdViews>("AdViews");
  v->sdk = this;
  viewsObject_ = o.id();
  return *v;
}

void NetworkSdk::detachViews() {
  if (eng::GameObject* o = viewsObject_ ? engine_.resolve(viewsObject_) : nullptr) {
    if (auto* v = o->get<AdViews>()) v->sdk = nullptr;
    engine_.destroy(*o);
  }
  viewsObject_ = 0;
}

std::string NetworkSdk::adUrl(const std::string& unit, const std::string& format) const {
  std::string url = settings_.baseUrl + "/ads/ad?unit=" + eng::percentEncode(unit) + "&format=" + format;
  if (config_.tagForChildDirectedTreatment == Tag::Yes) url += "&child=1";
  if (config_.tagForUnderAgeOfConsent == Tag::Yes) url += "&under_age=1";
  if (config_.nonPersonalizedAds) url += "&npa=1";
  if (!config_.maxAdContentRating.empty()) url += "&rating=" + eng::percentEncode(config_.maxAdContentRating);
  return url;
}

uint64_t NetworkSdk::fetch(const std::string& unit, const std::string& format, FetchDone done) {
  Pending p{++nextTicket_, unit, format, std::move(done)};
  uint64_t ticket = p.ticket;
  auto it = backoff_.find(unit);
  if (it != backoff_.end() && it->second.notBefore > engine_.time().unscaledTime) {
    views();  // its frame step starts the waiting fetches
    waiting_.push_back(std::move(p));
  } else {
    start(std::move(p));
  }
  return ticket;
}

void NetworkSdk::tick() {
  double now = engine_.time().unscaledTime;
  for (size_t i = 0; i < waiting_.size();) {
    auto it = backoff_.find(waiting_[i].unit);
    if (it == backoff_.end() || it->second.notBefore <= now) {
      Pending p = std::move(waiting_[i]);
      waiting_.erase(waiting_.begin() + static_cast<long>(i));
      start(std::move(p));
    } else {
      ++i;
    }
  }
}

void NetworkSdk::cancelFetch(uint64_t ticket) {
  if (auto h = httpOf_.find(ticket); h != httpOf_.end()) {
    engine_.http().cancel(h->second);
    httpOf_.erase(h);
  }
  running_.erase(ticket);
  std::erase_if(waiting_, [ticket](const Pending& p) { return p.ticket == ticket; });
}

void NetworkSdk::start(Pending p) {
  uint64_t ticket = p.ticket;
  std::string unit = p.unit;
  eng::HttpRequest req{.url = adUrl(p.unit, p.format), .timeoutSeconds = settings_.timeoutSeconds,
                       .maxBytes = settings_.maxAnswerBytes};
  running_[ticket] = std::move(p);
  httpOf_[ticket] = engine_.http().get(std::move(req), [this, ticket, unit](const eng::HttpResponse& r) {
    httpOf_.erase(ticket);
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    std::string serverError = j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
    if (!r.error.empty() || (r.status != 200 && serverError.empty()))
      return finish(ticket, unit, std::nullopt, transportError(r));
    if (!serverError.empty()) return finish(ticket, unit, std::nullopt, serverError);
    if (!j.is_object()) return finish(ticket, unit, std::nullopt, "Ad server's answer is not a JSON object");
    std::string creative = j.contains("creative") && j["creative"].is_string() ? j["creative"].get<std::string>() : "";
    std::string url = creative.starts_with("/") ? settings_.baseUrl + creative : creative;
    if (!(url.starts_with("http://") || url.starts_with("https://")))
      return finish(ticket, unit, std::nullopt, "Ad answer has no http(s) creative address");
    std::string click = j.contains("click") && j["click"].is_string() ? j["click"].get<std::string>() : "";
    double closeAfter = settings_.closeAfter;
    if (j.contains("closeAfter") && j["closeAfter"].is_number()) closeAfter = std::clamp(j["closeAfter"].get<double>(), 0.5, 60.0);
    fetchCreative(ticket, unit, url, std::move(click), closeAfter);
  });
}

void NetworkSdk::fetchCreative(uint64_t ticket, const std::string& unit, const std::string& url, std::string click,
                               double closeAfter) {
  eng::HttpRequest req{.url = url, .timeoutSeconds = settings_.timeoutSeconds, .maxBytes = settings_.maxCreativeBytes};
  httpOf_[ticket] = engine_.http().get(std::move(req), [this, ticket, unit, click, closeAfter](const eng::HttpResponse& r) {
    httpOf_.erase(ticket);
    if (!r.ok()) return finish(ticket, unit, std::nullopt, "Creative: " + transportError(r));
    std::string error;
    auto texture = decodeCreative(r.body, settings_.maxCreativeSide, &error);
    if (!texture) return finish(ticket, unit, std::nullopt, "Creative: " + error);
    finish(ticket, unit, Creative{texture, click, closeAfter}, "");
  });
}

void NetworkSdk::finish(uint64_t ticket, const std::string& unit, std::optional<Creative> creative, const std::string& error) {
  auto it = running_.find(ticket);
  if (it == running_.end()) return;
  FetchDone done = std::move(it->second.done);
  running_.erase(it);
  // A unit that keeps failing is asked again ever more slowly, as a real
  // SDK throttles, so a manager that reloads on every failure cannot flood
  // the server or the log.
  Backoff& b = backoff_[unit];
  if (creative) {
    backoff_.erase(unit);
  } else {
    b.failures = std::min(b.failures + 1, 16);
    b.notBefore = engine_.time().unscaledTime + std::min(kLongestBackoff, kFirstBackoff * std::pow(2.0, b.failures - 1));
  }
  done(std::move(creative), error);
}

std::shared_ptr<eng::Texture> decodeCreative(const std::string& bytes, int maxSide, std::string* error) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    *error = "not a PNG image";
    return nullptr;
  }
  uint32_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
  if (w == 0 || h == 0 || w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide)) {
    *error = "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is refused (at most " +
             std::to_string(maxSide) + " a side)";
    return nullptr;
  }
  SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!s) {
    *error = std::string("broken PNG image: ") + IMG_GetError();
    return nullptr;
  }
  auto texture = eng::Texture::fromSurface(s);
  SDL_FreeSurface(s);
  if (!texture) *error = "image could not be converted";
  return texture;
}

// -------------------------------------------------------------- the engine's

namespace {
struct SdkSlot {
  std::unique_ptr<AdSdk> sdk;
};
}  // namespace

AdSdk& sdk(eng::Engine& engine) {
  SdkSlot& slot = engine.state<SdkSlot>();
  if (!slot.sdk) slot.sdk = std::make_unique<NetworkSdk>(engine, NetworkSettings{.baseUrl = engine.config().adsUrl});
  return *slot.sdk;
}

NetworkSdk& useNetworkSdk(eng::Engine& engine, NetworkSettings settings) {
  auto made = std::make_unique<NetworkSdk>(engine, std::move(settings));
  NetworkSdk& ref = *made;
  SdkSlot& slot = engine.state<SdkSlot>();
  if (auto* old = dynamic_cast<NetworkSdk*>(slot.sdk.get())) old->detachViews();
  slot.sdk = std::move(made);
  return ref;
}

}  // namespace adsdk
