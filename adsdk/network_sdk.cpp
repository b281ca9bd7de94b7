/*
 * Turns an ad request into a decoded creative with two GETs, tied together by a ticket. fetch()
 * starts the request, or parks it in waiting_ until tick() finds the unit's back-off over. start()
 * reads the JSON answer, fetchCreative() gets the picture and decodeLater() checks and decodes it.
 * Success and failure both end in finish(), which takes the callback out of running_ and settles
 * the back-off. httpOf_ holds whichever request the ticket has in flight, so cancelling works in
 * either half. The last functions keep one SDK per engine.
 */
#include "adsdk/network_sdk.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "adsdk/views.h"
#include "engine/engine.h"
#include "engine/net/url.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image_decode.h"
#include "engine/ui/texture.h"

namespace adsdk {

namespace {

// The caller makes sure that at + 3 is inside the string. Going through unsigned char keeps bytes
// from 0x80 up from sign-extending: 00 00 08 00 gives 2048.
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
constexpr size_t kMaxAssetText = 200;

// Every format's install, in no particular order.
std::vector<void (*)(NetworkSdk&)>& formatInstalls() {
  // A local static is built on first use. NetworkFormat objects register during static
  // initialisation, whose order across source files is not fixed, so a plain global vector might
  // not exist yet.
  static std::vector<void (*)(NetworkSdk&)> installs;
  return installs;
}

}  // namespace

// ----------------------------------------------------------------- the SDK

NetworkSdk::NetworkSdk(eng::Engine& engine, NetworkSettings settings) : engine_(engine), settings_(std::move(settings)) {
  // The game is for children: every request says so from the start.
  config_.tagForChildDirectedTreatment = Tag::Yes;
  config_.tagForUnderAgeOfConsent = Tag::Yes;
  config_.maxAdContentRating = "G";
  config_.nonPersonalizedAds = true;
  // Runs last, so an install finds the settings and the request configuration already in place.
  for (auto* install : formatInstalls()) install(*this);
}

NetworkFormat::NetworkFormat(void (*install)(NetworkSdk& sdk)) { formatInstalls().push_back(install); }

NetworkSdk::~NetworkSdk() {
  // Their callbacks hold this SDK.
  for (auto& [ticket, id] : httpOf_) engine_.http().cancel(id);
  for (uint64_t id : starts_) engine_.http().cancel(id);
  for (uint64_t id : images_) engine_.http().cancel(id);
  // Emptied before shown_, so an ad's destructor that calls cancelFetch() finds no request to
  // cancel twice and only touches running_ and waiting_, which still exist here.
  httpOf_.clear();
  images_.clear();
  shown_.clear();  // their destructors may still ask this SDK to cancel
}

void NetworkSdk::initialize(std::function<void(const InitializationStatus&)> done) {
  eng::HttpRequest req{.url = settings_.baseUrl + "/ads/config", .timeoutSeconds = settings_.timeoutSeconds,
                       .maxBytes = settings_.maxAnswerBytes};
  // The id is known only once get() returns, yet the callback needs it to strike itself off
  // starts_. Both share this box, which is filled in right after the call, so the callback must
  // not run inside get().
  auto id = std::make_shared<uint64_t>(0);
  *id = engine_.http().get(std::move(req), [this, id, done = std::move(done)](const eng::HttpResponse& r) {
    std::erase(starts_, *id);
    InitializationStatus status;
    if (!r.ok()) {
      status.message = transportError(r);
    } else if (auto j = nlohmann::json::parse(r.body, nullptr, false); !j.is_object()) {
      status.message = "Ad server's configuration is not a JSON object";
    } else {
      // Becomes the default for ads whose own answer gives no time. It is clamped, so 0 turns into
      // 0.5 and 90 into 60; a missing or non-numeric value leaves the setting as it was.
      if (auto it = j.find("closeAfter"); it != j.end() && it->is_number())
        settings_.closeAfter = std::clamp(it->get<double>(), 0.5, 60.0);
      status.ready = true;
    }
    emit([done, status] { done(status); });
  });
  starts_.push_back(*id);
}

void NetworkSdk::emit(std::function<void()> event) { engine_.post(std::move(event)); }

AdViews& NetworkSdk::views() {
  // The object is remembered by id, not by pointer, so if it can no longer be resolved a new one
  // is made. An id of 0 means none has been made.
  if (eng::GameObject* o = viewsObject_ ? engine_.resolve(viewsObject_) : nullptr)
    if (auto* v = o->get<AdViews>()) return *v;
  eng::GameObject& o = engine_.createObject("TestAds");
  engine_.dontDestroyOnLoad(o);
  auto* canvas = o.add<eng::ui::Canvas>("Canvas");
  canvas->sortingOrder = AdViews::kSortingOrder;
  canvas->layer = eng::ui::Layer::Banner;
  auto* v = o.add<AdViews>("AdViews");
  v->sdk = this;
  viewsObject_ = o.id();
  return *v;
}

void NetworkSdk::detachViews() {
  if (eng::GameObject* o = viewsObject_ ? engine_.resolve(viewsObject_) : nullptr) {
    // The component's pointer back is cleared before the object is destroyed, because this SDK is
    // about to go away.
    if (auto* v = o->get<AdViews>()) v->sdk = nullptr;
    engine_.destroy(*o);
  }
  viewsObject_ = 0;
}

std::string NetworkSdk::adUrl(const std::string& unit, const std::string& format) const {
  // The unit is encoded, but the format goes in as it is and so must already be URL-safe, like
  // "native". The flags below are added only when set; otherwise the server sees no parameter at
  // all.
  std::string url = settings_.baseUrl + "/ads/ad?unit=" + eng::percentEncode(unit) + "&format=" + format;
  if (config_.tagForChildDirectedTreatment == Tag::Yes) url += "&child=1";
  if (config_.tagForUnderAgeOfConsent == Tag::Yes) url += "&under_age=1";
  if (config_.nonPersonalizedAds) url += "&npa=1";
  if (!config_.maxAdContentRating.empty()) url += "&rating=" + eng::percentEncode(config_.maxAdContentRating);
  return url;
}

uint64_t NetworkSdk::fetch(const std::string& unit, const std::string& format, FetchDone done, bool callerJudges) {
  // Counting starts at 1, which lets the ads use a ticket of 0 for "no fetch in flight".
  Pending p{++nextTicket_, unit, format, std::move(done), callerJudges};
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
  // The index moves on only past an entry that stays, since erasing slides the next one into its
  // place. A unit still backing off does not hold up other units queued behind it.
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
  // This is what stops a fetch whose picture is already being decoded: no request is left to
  // cancel, but finish() ignores a ticket it can't find here.
  running_.erase(ticket);
  std::erase_if(waiting_, [ticket](const Pending& p) { return p.ticket == ticket; });
}

void NetworkSdk::start(Pending p) {
  uint64_t ticket = p.ticket;
  std::string unit = p.unit;
  eng::HttpRequest req{.url = adUrl(p.unit, p.format), .timeoutSeconds = settings_.timeoutSeconds,
                       .maxBytes = settings_.maxAnswerBytes};
  // Moves p away, which is why the URL, ticket and unit were taken from it first.
  running_[ticket] = std::move(p);
  httpOf_[ticket] = engine_.http().get(std::move(req), [this, ticket, unit](const eng::HttpResponse& r) {
    httpOf_.erase(ticket);
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    std::string serverError = j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
    // The server's own error text wins over the bare status: a 404 with {"error": "no fill"}
    // reports "no fill", while a 500 with an HTML body reports the HTTP status. A transport error
    // comes before both. Parsing doesn't throw; a bad body just fails is_object().
    if (!r.error.empty() || (r.status != 200 && serverError.empty()))
      return finish(ticket, unit, std::nullopt, transportError(r));
    if (!serverError.empty()) return finish(ticket, unit, std::nullopt, serverError);
    if (!j.is_object()) return finish(ticket, unit, std::nullopt, "Ad server's answer is not a JSON object");
    std::string creative = j.contains("creative") && j["creative"].is_string() ? j["creative"].get<std::string>() : "";
    std::string url = absoluteUrl(creative);
    if (url.empty()) return finish(ticket, unit, std::nullopt, "Ad answer has no http(s) creative address");
    Creative made;
    made.click = j.contains("click") && j["click"].is_string() ? j["click"].get<std::string>() : "";
    made.closeAfter = settings_.closeAfter;
    if (j.contains("closeAfter") && j["closeAfter"].is_number()) made.closeAfter = std::clamp(j["closeAfter"].get<double>(), 0.5, 60.0);
    // Parts that are not text or are too long are left out without failing the fetch. A headline
    // of 201 bytes is dropped here, and the native loader then refuses the ad for having none.
    if (auto a = j.find("assets"); a != j.end() && a->is_object())
      for (auto& [key, value] : a->items())
        if (value.is_string() && key.size() <= 32 && value.get<std::string>().size() <= kMaxAssetText)
          made.assets[key] = value.get<std::string>();
    fetchCreative(ticket, unit, url, std::move(made));
  });
}

std::string NetworkSdk::absoluteUrl(const std::string& address) const {
  std::string url = address.starts_with("/") ? settings_.baseUrl + address : address;
  return eng::isHttpUrl(url) ? url : "";
}

void NetworkSdk::fetchCreative(uint64_t ticket, const std::string& unit, const std::string& url, Creative made) {
  eng::HttpRequest req{.url = url, .timeoutSeconds = settings_.timeoutSeconds, .maxBytes = settings_.maxCreativeBytes};
  // Takes over the ticket's place in httpOf_, so the caller's one ticket also cancels this second
  // request.
  httpOf_[ticket] = engine_.http().get(std::move(req), [this, ticket, unit, made](const eng::HttpResponse& r) mutable {
    httpOf_.erase(ticket);
    decodeLater(r, [this, ticket, unit, made](std::shared_ptr<eng::Texture> texture, const std::string& error) mutable {
      made.texture = std::move(texture);
      if (!made.texture) return finish(ticket, unit, std::nullopt, "Creative: " + error);
      finish(ticket, unit, std::move(made), "");
    });
  });
}

namespace {

// Creatives are PNG only: the header is looked at before anything else.
bool creativeHeader(const std::string& bytes, int maxSide, std::string* error) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // 24 bytes cover the signature (8), the chunk length (4), "IHDR" (4), the width (4) and the
  // height (4), so the reads at 16 and 20 stay inside the string.
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    *error = "not a PNG image";
    return false;
  }
  uint32_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
  // Compared unsigned, so a huge width can't turn negative and pass. With a limit of 2048, 2048 is
  // accepted and 2049 refused. A tiny file can declare an enormous image, hence the check before
  // decoding.
  if (w == 0 || h == 0 || w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide)) {
    *error = "image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is refused (at most " +
             std::to_string(maxSide) + " a side)";
    return false;
  }
  return true;
}

// The engine's broken image is a broken PNG here.
std::string creativeError(std::string error) {
  constexpr std::string_view kBroken = "broken image";
  if (error.starts_with(kBroken)) error.replace(0, kBroken.size(), "broken PNG image");
  return error;
}

}  // namespace

void NetworkSdk::decodeLater(const eng::HttpResponse& r, ImageDone done) {
  std::string error;
  // Failures found before decoding are reported at once, from inside the HTTP callback; only a
  // picture that passes goes on to the decoder.
  if (!r.ok()) return done(nullptr, transportError(r));
  if (!creativeHeader(r.body, settings_.maxCreativeSide, &error)) return done(nullptr, error);
  // The destructor cancels requests but not decodes, and the callbacks passed by fetchCreative()
  // point at this SDK. alive_ goes with the SDK, so a late decode finds it expired and calls
  // nothing.
  eng::decodeImageLater(engine_, r.body, settings_.maxCreativeSide,
                        [alive = std::weak_ptr<bool>(alive_), done = std::move(done)](
                            std::shared_ptr<eng::Texture> texture, const std::string& why) {
                          if (alive.expired()) return;  // the SDK was replaced meanwhile
                          done(std::move(texture), creativeError(why));
                        });
}

uint64_t NetworkSdk::fetchImage(const std::string& url, ImageDone done) {
  eng::HttpRequest req{.url = url, .timeoutSeconds = settings_.timeoutSeconds, .maxBytes = settings_.maxCreativeBytes};
  auto id = std::make_shared<uint64_t>(0);
  *id = engine_.http().get(std::move(req), [this, id, done = std::move(done)](const eng::HttpResponse& r) {
    std::erase(images_, *id);
    decodeLater(r, done);
  });
  images_.push_back(*id);
  return *id;
}

void NetworkSdk::cancelImage(uint64_t id) {
  if (std::erase(images_, id)) engine_.http().cancel(id);
}

void NetworkSdk::keep(std::shared_ptr<DrawnAd> ad) {
  // An ad is held at most once however often it is kept, so a single letGo() releases it.
  if (std::find(shown_.begin(), shown_.end(), ad) == shown_.end()) shown_.push_back(std::move(ad));
}

void NetworkSdk::letGo(const DrawnAd* ad) {
  // This may drop the last reference and destroy the ad, so an ad that goes on working after the
  // call must hold itself, as CallbackLoaded's answer() does.
  std::erase_if(shown_, [ad](const std::shared_ptr<DrawnAd>& a) { return a.get() == ad; });
}

void NetworkSdk::finish(uint64_t ticket, const std::string& unit, std::optional<Creative> creative, const std::string& error) {
  auto it = running_.find(ticket);
  if (it == running_.end()) return;
  // Taken out and erased before it is called, because the callback may start or cancel fetches and
  // so change running_.
  FetchDone done = std::move(it->second.done);
  bool callerJudges = it->second.callerJudges;
  running_.erase(it);
  // A success the caller still has to judge must not clear the back-off here, or a unit with
  // unusable answers would restart at one failure each time. Judging comes before done, so a retry
  // made inside done already meets the new wait.
  if (!creative || !callerJudges) judged(unit, creative.has_value());
  done(std::move(creative), error);
}

void NetworkSdk::judged(const std::string& unit, bool usable) {
  // A unit that keeps failing is asked again ever more slowly, as a real
  // SDK throttles, so a manager that reloads on every failure cannot flood
  // the server or the log.
  if (usable) {
    backoff_.erase(unit);
    return;
  }
  Backoff& b = backoff_[unit];
  b.failures = std::min(b.failures + 1, 16);
  // The wait doubles from 1 second: 1, 2, 4, 8, 16, then 32 from the sixth failure on. Capping the
  // count at 16 keeps the power small without changing the wait.
  b.notBefore = engine_.time().unscaledTime + std::min(kLongestBackoff, kFirstBackoff * std::pow(2.0, b.failures - 1));
}

// Decodes within the call, with the same header check as decodeLater(). The error pointer is
// written without a check, so it must not be null.
std::shared_ptr<eng::Texture> decodeCreative(const std::string& bytes, int maxSide, std::string* error) {
  if (!creativeHeader(bytes, maxSide, error)) return nullptr;
  auto texture = eng::decodeImage(bytes, maxSide, error);
  if (!texture) *error = creativeError(*error);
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
  // Made on first use, so useNetworkSdk() called earlier keeps this default from being created.
  if (!slot.sdk) slot.sdk = std::make_unique<NetworkSdk>(engine, NetworkSettings{.baseUrl = engine.config().adsUrl});
  return *slot.sdk;
}

NetworkSdk& useNetworkSdk(eng::Engine& engine, NetworkSettings settings) {
  auto made = std::make_unique<NetworkSdk>(engine, std::move(settings));
  NetworkSdk& ref = *made;
  SdkSlot& slot = engine.state<SdkSlot>();
  if (auto* old = dynamic_cast<NetworkSdk*>(slot.sdk.get())) old->detachViews();
  // Destroys the old SDK, which cancels its requests. The ads it made hold a plain reference to
  // it, so they must not be used after this. The reference returned stays good, since only the
  // owning pointer moved.
  slot.sdk = std::move(made);
  return ref;
}

}  // namespace adsdk
