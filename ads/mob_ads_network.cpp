/*
 * Runs the ads of the whole game from one manager object that outlives scene changes. The first
 * copy to awake becomes the shared instance, and its start() leads through InitializeAds(), which
 * waits for the network, to onSdkStarted(), where the formats in use are loaded. Both banners run
 * through the same slot functions, and interstitials walk through a list of identifiers when loads
 * fail. The other formats plug in through the kFormats table, for registration, start-up and the
 * per-frame step. Most calls that show or retry depend on initialized_, which is set once the SDK
 * answers.
 */
#include "ads/mob_ads_network.h"

#include "engine/engine.h"
#include "engine/net/url.h"
#include "engine/ui/graphics.h"
#include <nlohmann/json.hpp>

namespace ads {

namespace {

// The one live manager, kept per engine.
struct Shared {
  // Null until a manager awakes and again after that manager is destroyed, so users of instance()
  // have to check it.
  MobAdsNetwork* instance = nullptr;
};

constexpr double kRetrySeconds = 5;

}  // namespace

// The two banners differ only in these.
struct MobAdsNetwork::BannerSlot {
  // Pointers to members let one set of functions serve both banners: `this->*slot.view` is
  // bannerView for kStandard and customBannerView for kCustom.
  BannerStatus MobAdsNetwork::*status;
  std::shared_ptr<adsdk::BannerView> MobAdsNetwork::*view;
  adsdk::AdSize (*size)();
  adsdk::AdPosition position;
  void (MobAdsNetwork::*loaded)();
  void (MobAdsNetwork::*failed)(const adsdk::AdError&);
  void (MobAdsNetwork::*opened)();
  void (MobAdsNetwork::*closed)();
};

namespace {
using M = MobAdsNetwork;
// The banner event handlers keep references to these two slots, so they must live as long as the
// program; a slot made on the stack would dangle.
const M::BannerSlot kStandard{&M::statusOfBanner,          &M::bannerView,         &adsdk::AdSize::smartBanner,
                              adsdk::AdPosition::Top,      &M::HandleOnAdLoaded,   &M::HandleOnAdFailedToLoad,
                              &M::HandleOnAdOpened,        &M::HandleOnAdClosed};
const M::BannerSlot kCustom{&M::statusOfCustomBanner,      &M::customBannerView,   &adsdk::AdSize::mediumRectangle,
                            adsdk::AdPosition::BottomLeft, &M::HandleOnCustomAdLoaded, &M::HandleOnCustomAdFailedToLoad,
                            &M::HandleOnCustomAdOpened,    &M::HandleOnCustomAdClosed};
}  // namespace

MobAdsNetwork::MobAdsNetwork()
    // Sample units of the test ad server, one per format.
    : BannerID("test-banner"),
      RewardedVideoId("test-rewarded"),
      RewardedInterstitialId("test-rewarded-interstitial"),
      AppOpenId("test-app-open"),
      NativeId("test-native") {}

MobAdsNetwork::~MobAdsNetwork() = default;

MobAdsNetwork* MobAdsNetwork::instance(eng::Engine& engine) { return engine.state<Shared>().instance; }

adsdk::AdSdk& MobAdsNetwork::sdk() { return adsdk::sdk(engine()); }

// ------------------------------------------------------------- life

void MobAdsNetwork::awake() {
  Shared& shared = engine().state<Shared>();
  if (shared.instance) {
    // A later scene's copy: the first manager stays.
    engine().destroy(object());
    return;
  }
  shared.instance = this;
  engine().dontDestroyOnLoad(object());
  // An ad host someone else set (a test's stand-in) keeps its place.
  if (!engine().ads()) engine().setAds(this);
}

void MobAdsNetwork::onDestroy() {
  Shared& shared = engine().state<Shared>();
  // A surplus copy destroyed by awake() ends up here as well, and must not clear the entry of the
  // manager that stays.
  if (shared.instance != this) return;
  shared.instance = nullptr;
  // The host is withdrawn only if it is this manager; one set by someone else stays.
  if (engine().ads() == this) engine().setAds(nullptr);
}

void MobAdsNetwork::start() {
  // Keeps a surplus copy from starting the SDK a second time.
  if (instance(engine()) != this) return;
  // Only the kept manager's canvas is kept: a destroyed copy's would pile up
  // one more canvas with every visit to its scene.
  if (eng::GameObject* canvas = nativeAdCanvas.get(engine())) engine().dontDestroyOnLoad(*canvas);
  if (!initialized_) {
    if (PackageName.empty())
      engine().log().error("Enter a valid package name in inspector view!");
    else
      engine().log().line("Package Name IS :" + PackageName);
  }
  interstitialCounter = 0;
  // Hidden until the native format's step has filled it.
  if (eng::GameObject* panel = adNativePanel.get(engine())) panel->setActive(false);
  InitializeAds();
}

namespace {
// The formats kept in their own files, in the order they load once the SDK has started.
const MobAdsNetwork::Format* const kFormats[] = {&MobAdsNetwork::kRewardedFormat, &MobAdsNetwork::kRewardedInterstitialFormat,
                                                 &MobAdsNetwork::kAppOpenFormat, &MobAdsNetwork::kNativeFormat};
}  // namespace

void MobAdsNetwork::update() {
  for (const Format* f : kFormats)
    if (f->step) f->step(*this);
}

// ------------------------------------------------------------- start-up

void MobAdsNetwork::InitializeAds() {
  // After the SDK has answered, further calls do nothing, so the registered operation and the
  // retry can both come through here.
  if (initialized_) return;
  if (engine().networkReachable()) {
    // The answer may outlive the manager, so the callback tests alive_ through a weak pointer
    // before it uses `this`.
    sdk().initialize([alive = std::weak_ptr<bool>(alive_), this](const adsdk::InitializationStatus&) {
      // The status is not looked at: a failed start still lets the loads report their own failures.
      if (alive.lock()) onSdkStarted();
    });
    sdk().setiOSAppPauseOnBackground(true);
  } else {
    // Offline, the routine waits and calls back here, so the network is looked at after 0, 5, 10
    // seconds and so on until it is reachable.
    startRoutine(InitializeWithTimeDelay());
  }
}

eng::Routine MobAdsNetwork::InitializeWithTimeDelay() {
  // initializedCalled means that a retry is waiting, not that the start is done. A second routine
  // ends here, so repeated calls do not build up parallel retries.
  if (initializedCalled) {
    co_await eng::WaitRealtime{0};
    co_return;
  }
  initializedCalled = true;
  // Real time, because a loading overlay sets timeScale to 0 and would hold up a wait in game
  // time.
  co_await eng::WaitRealtime{kRetrySeconds};
  // Must come before InitializeAds(): if the network is still down, that call starts this routine
  // again, which would see the flag set, end at once and stop the retries for good.
  initializedCalled = false;
  InitializeAds();
}

void MobAdsNetwork::onSdkStarted() {
  // Set ahead of the loads, because their failure handlers ask again only while it is true.
  initialized_ = true;
  if (bannerUsed) RequestBanner();
  if (customBannerUsed) RequestCustomBanner();
  if (intersitialUsed) LoadInterstitial(0);
  // The used-flags of these formats are tested inside their own sdkStarted functions.
  for (const Format* f : kFormats) f->sdkStarted(*this);
}

adsdk::AdRequest MobAdsNetwork::CreateAdRequest() const { return {}; }

void MobAdsNetwork::RateUs() { engine().leaveGame(eng::storePage(PackageName)); }

void MobAdsNetwork::levelStarted() {
  // Before the SDK is ready this leaves statusOfBanner unchanged, unlike a direct HideBanner().
  if (initialized_) HideBanner();
}

// ------------------------------------------------------------- banners

void MobAdsNetwork::requestBanner(const BannerSlot& slot) {
  auto& view = this->*slot.view;
  if (view) {
    // The old view is destroyed before a new one is made, so a slot holds at most one banner.
    view->destroy();
    view.reset();
  }
  // Both banners use the same BannerID; only size and position come from the slot.
  view = sdk().createBannerView(BannerID, slot.size(), slot.position);
  view->onAdLoaded.attach(this, [this, &slot] { (this->*slot.loaded)(); });
  view->onAdFailedToLoad.attach(this, [this, &slot](const adsdk::AdError& e) { (this->*slot.failed)(e); });
  view->onAdOpening.attach(this, [this, &slot] { (this->*slot.opened)(); });
  view->onAdClosed.attach(this, [this, &slot] { (this->*slot.closed)(); });
  view->loadAd(CreateAdRequest());
}

void MobAdsNetwork::showBanner(const BannerSlot& slot) {
  // The wish is noted even before the SDK is ready. The view requested at start-up then finds it
  // in bannerLoaded().
  this->*slot.status = BannerStatus::Show;
  if (!initialized_) return;
  // Without a view this only sends the request; the banner is shown when the load succeeds and
  // bannerLoaded() calls back here, this time with a view.
  if (auto& view = this->*slot.view)
    view->show();
  else
    requestBanner(slot);
}

void MobAdsNetwork::hideBanner(const BannerSlot& slot) {
  // Noted first, so that a hide during a load, or before there is a view, still counts later.
  this->*slot.status = BannerStatus::Hide;
  if (initialized_ && this->*slot.view) (this->*slot.view)->hide();
}

void MobAdsNetwork::bannerLoaded(const BannerSlot& slot) {
  engine().log().line("HandleAdLoaded event received");
  // The latest wish decides, not the one at the time of the request: ShowBanner() followed by
  // HideBanner() during the load leaves status at Hide, and the banner is hidden as soon as it
  // arrives.
  if (this->*slot.status == BannerStatus::Hide)
    hideBanner(slot);
  else
    showBanner(slot);
}

void MobAdsNetwork::RequestBanner() { requestBanner(kStandard); }
void MobAdsNetwork::RequestCustomBanner() { requestBanner(kCustom); }
void MobAdsNetwork::ShowBanner() { showBanner(kStandard); }
void MobAdsNetwork::HideBanner() { hideBanner(kStandard); }
void MobAdsNetwork::ShowCustomBanner() { showBanner(kCustom); }
void MobAdsNetwork::HideCustomBanner() { hideBanner(kCustom); }
void MobAdsNetwork::HandleOnAdLoaded() { bannerLoaded(kStandard); }
void MobAdsNetwork::HandleOnCustomAdLoaded() { bannerLoaded(kCustom); }

void MobAdsNetwork::HandleOnAdFailedToLoad(const adsdk::AdError& error) {
  engine().log().line("HandleFailedToReceiveAd event received with message: " + error.message);
}
void MobAdsNetwork::HandleOnCustomAdFailedToLoad(const adsdk::AdError& error) { HandleOnAdFailedToLoad(error); }
void MobAdsNetwork::HandleOnAdOpened() { engine().log().line("HandleAdOpened event received"); }
void MobAdsNetwork::HandleOnCustomAdOpened() { HandleOnAdOpened(); }
void MobAdsNetwork::HandleOnAdClosed() { engine().log().line("HandleAdClosed event received"); }
void MobAdsNetwork::HandleOnCustomAdClosed() { HandleOnAdClosed(); }

// ------------------------------------------------------------- interstitials

void MobAdsNetwork::LoadInterstitial(int32_t id) {
  const auto count = static_cast<int32_t>(InterstitialIds.size());
  if (count == 0) {
    // Without an identifier the steps below would hand the load back and forth for ever.
    engine().log().line("MobAdsNetwork: InterstitialIds is empty, no interstitial is loaded");
    return;
  }
  // An index outside the list falls back to the counter. This cannot go round for ever, because
  // the list is not empty here and LoadInterstitial() passes on either a counter inside the list
  // or 0.
  if (id < 0 || id >= count) {
    LoadInterstitial();
    return;
  }
  // At most one interstitial is held, so asking for a new one gives up the old one, shown or not.
  if (interstitial) interstitial->destroy();
  interstitial = sdk().createInterstitial(InterstitialIds[static_cast<size_t>(id)]);
  interstitial->onAdLoaded.attach(this, [this] { HandleInterstitialLoaded(); });
  interstitial->onAdFailedToLoad.attach(this, [this](const adsdk::AdError& e) { HandleInterstitialFailedToLoad(e); });
  interstitial->onAdOpening.attach(this, [this] { HandleInterstitialOpened(); });
  interstitial->onAdClosed.attach(this, [this] { HandleInterstitialClosed(); });
  interstitial->loadAd(CreateAdRequest());
}

void MobAdsNetwork::LoadInterstitial() {
  // The counter can run past a short list. With one identifier a failure sets it to 1; 1 is not
  // below the size 1, so it returns to 0 and the same identifier is tried again.
  if (interstitialCounter >= 0 && interstitialCounter < static_cast<int32_t>(InterstitialIds.size())) {
    LoadInterstitial(interstitialCounter);
  } else {
    interstitialCounter = 0;
    LoadInterstitial(0);
  }
}

void MobAdsNetwork::ShowInterstitial() {
  if (interstitial && interstitial->isLoaded()) {
    interstitial->show();
    return;
  }
  // Nothing appears in this case: the call only starts a load, and the ad it brings waits for the
  // next ShowInterstitial().
  if (engine().networkReachable() && initialized_) LoadInterstitial();
}

// Handlers are keyed by `this`, so one detach per event is enough. An ad that failed or closed
// then reports nothing more while its successor is loaded.
void MobAdsNetwork::detachInterstitialHandlers() {
  if (!interstitial) return;
  interstitial->onAdLoaded.detach(this);
  interstitial->onAdFailedToLoad.detach(this);
  interstitial->onAdOpening.detach(this);
  interstitial->onAdClosed.detach(this);
}

void MobAdsNetwork::HandleInterstitialLoaded() {
  engine().log().line("HandleInterstitialLoaded event received");
  // A success on the second or third identifier sends the next load back to the first, so the list
  // is tried from its start each time.
  if (interstitialCounter == 1 || interstitialCounter == 2) interstitialCounter = 0;
}

void MobAdsNetwork::HandleInterstitialFailedToLoad(const adsdk::AdError& error) {
  engine().log().line("HandleInterstitialFailedToLoad event received with message: " + error.message);
  detachInterstitialHandlers();
  // Steps 0, 1, 2 and back to 0, and must happen before LoadInterstitial() reads the counter. With
  // identifiers A, B and C, a failure of A leads to B, then C, then A again.
  interstitialCounter = interstitialCounter == 0 ? 1 : interstitialCounter == 1 ? 2 : 0;
  // Offline the chain stops with the counter already moved on; a later ShowInterstitial() takes it
  // up from there.
  if (engine().networkReachable() && initialized_) LoadInterstitial();
}

void MobAdsNetwork::HandleInterstitialOpened() { engine().log().line("HandleInterstitialOpened event received"); }

void MobAdsNetwork::HandleInterstitialClosed() {
  engine().log().line("HandleInterstitialClosed event received");
  detachInterstitialHandlers();
  // The next ad is requested as soon as this one closes, to be ready for the next show call.
  LoadInterstitial();
}

// ------------------------------------------------------------- registry

namespace {
// Takes the whole numbers 0 and 1 or the exact words; anything else, such as 2, 1.0, true or
// "show", falls through to the throw instead of becoming a status.
BannerStatus parseStatus(const nlohmann::json& j) {
  if (j.is_number_integer()) {
    int v = j.get<int>();
    if (v == 0 || v == 1) return static_cast<BannerStatus>(v);
  } else if (j.is_string()) {
    if (j == "Show") return BannerStatus::Show;
    if (j == "Hide") return BannerStatus::Hide;
  }
  throw eng::SettingError("a banner status is \"Show\" (0) or \"Hide\" (1)");
}
}  // namespace

void registerAds(eng::Registry& registry) {
  registerPlacements(registry);
  auto type = registry.add<MobAdsNetwork>("MobAdsNetwork");
  // The formats add to the same type builder, so their settings and operations belong to
  // MobAdsNetwork like those below.
  for (const MobAdsNetwork::Format* f : kFormats) f->registerType(type);
  // The statuses go through parseStatus() so that a bad value is refused. LoadInterstitial needs
  // its lambda to pick the overload without an index.
  type
      .setting("statusOfBanner", [](MobAdsNetwork& m, const nlohmann::json& j) { m.statusOfBanner = parseStatus(j); })
      .setting("statusOfCustomBanner",
               [](MobAdsNetwork& m, const nlohmann::json& j) { m.statusOfCustomBanner = parseStatus(j); })
      .setting("BannerID", &MobAdsNetwork::BannerID)
      .setting("PackageName", &MobAdsNetwork::PackageName)
      .setting("InterstitialIds", &MobAdsNetwork::InterstitialIds)
      .setting("bannerUsed", &MobAdsNetwork::bannerUsed)
      .setting("customBannerUsed", &MobAdsNetwork::customBannerUsed)
      .setting("intersitialUsed", &MobAdsNetwork::intersitialUsed)
      .op("InitializeAds", [](MobAdsNetwork& m) { m.InitializeAds(); })
      .op("RateUs", &MobAdsNetwork::RateUs)
      .op("ShowBanner", [](MobAdsNetwork& m) { m.ShowBanner(); })
      .op("HideBanner", [](MobAdsNetwork& m) { m.HideBanner(); })
      .op("ShowCustomBanner", &MobAdsNetwork::ShowCustomBanner)
      .op("HideCustomBanner", &MobAdsNetwork::HideCustomBanner)
      .op("LoadInterstitial", [](MobAdsNetwork& m) { m.LoadInterstitial(); })
      .op("ShowInterstitial", [](MobAdsNetwork& m) { m.ShowInterstitial(); });
}

}  // namespace ads
