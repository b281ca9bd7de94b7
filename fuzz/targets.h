#pragma once
// What each fuzzer feeds its input to, shared by the libFuzzer programs
// (clang builds) and the test that replays every kept crash (every build).
// Each returns normally for any input; a fault shows as a crash, a sanitizer
// report or a broken invariant (abort).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "adsdk/interstitial.h"
#include "adsdk/network_sdk.h"
#include "app/script.h"
#include "app/types.h"
#include "engine/engine.h"
#include "engine/json_read.h"
#include "engine/prefs.h"
#include "engine/ui/image_decode.h"
#include "promo/icon_ad.h"
#include "promo/server_icon_ad.h"

namespace fuzz {

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

/// A scene file: loaded as the game loads one, then a second of frames run
/// (physics, particles, routines), since much of a scene only acts once it plays.
inline void sceneFile(const uint8_t* data, size_t size) {
  // What the game's reader takes itself must be what the library reads;
  // the rest it leaves to the library. (Only what it took is compared: its
  // nesting is bounded, and comparing or printing a document recurses.)
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json quick;
  const bool took = eng::json_detail::parseQuickly(text, quick);
  auto library = nlohmann::json::parse(data, data + size, nullptr, false);
  if (took && (library.is_discarded() || quick != library || quick.dump() != library.dump()))
    broken("the game's JSON reader and the library disagree");
  const nlohmann::json doc = took ? std::move(quick) : std::move(library);
  if (doc.is_discarded()) return;
  eng::Engine engine;
  app::registerAllTypes(engine.registry());
  try {
    engine.loadSceneFromJson("Fuzz", doc, "fuzz.json");
  } catch (const eng::SceneError&) {
    return;
  }
  for (int i = 0; i < 60 && !engine.quitRequested(); ++i) engine.step(1.0 / 60);
}

/// A run script: parsed, and every command's frame count taken as the runner takes it.
inline void script(const uint8_t* data, size_t size) {
  std::string error;
  auto commands = app::parseScript(std::string(reinterpret_cast<const char*>(data), size), &error);
  if (!commands) {
    if (error.rfind("line ", 0) != 0) broken("a script error names no line");
    return;
  }
  for (const app::Command& c : *commands)
    if (long n = app::framesOf(c); n < 0 || n > app::kMaxFramesPerCommand) broken("a frame count out of range");
}

/// A preference file's text: what it holds, and that what it holds saves and
/// reads back the same.
inline void prefsText(const uint8_t* data, size_t size) {
  eng::PrefsText parsed = eng::parsePrefsText(std::string(reinterpret_cast<const char*>(data), size));
  if (!parsed.problem.empty()) return;
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [k, v] : parsed.values) doc[k] = v;
  eng::PrefsText again = eng::parsePrefsText(doc.dump(1));
  if (!again.problem.empty() || !again.dropped.empty() || again.values != parsed.values)
    broken("saved values do not read back the same");
}

/// A feed body: its records, and that a record's store page can only ever be
/// the store's own page for one package.
inline void feedBody(const uint8_t* data, size_t size) {
  eng::Log log;
  auto records = promo::parseFeed(std::string_view(reinterpret_cast<const char*>(data), size), log);
  for (const promo::IconAd& r : records) {
    std::string page = r.storePage();
    if (page.rfind(promo::kStorePagePrefix, 0) != 0) broken("a store page off the store");
    for (char c : page.substr(promo::kStorePagePrefix.size()))
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%'))
        broken("a package that changes the store address");
  }
}

/// Answers every request at the next frame step: images (".png") with what
/// follows the first blank line of the input, everything else with what precedes it.
class SameAnswer final : public eng::HttpClient {
 public:
  SameAnswer(eng::Engine& engine, std::string input) : engine_(engine) {
    size_t cut = input.find("\n\n");
    answer_ = input.substr(0, cut);
    image_ = cut == std::string::npos ? input : input.substr(cut + 2);
  }
  uint64_t get(eng::HttpRequest request, eng::HttpCallback done) override {
    const std::string& body = request.url.ends_with(".png") ? image_ : answer_;
    eng::HttpResponse r;
    r.status = 200;
    if (body.size() <= request.maxBytes) r.body = body;
    else r.error = "too large";
    engine_.post([done = std::move(done), r] { done(r); });
    return ++next_;
  }
  void cancel(uint64_t) override {}
  void poll() override {}

 private:
  eng::Engine& engine_;
  std::string answer_, image_;
  uint64_t next_ = 0;
};

/// What the ad server sends: the SDK's start-up and an ad answer, then its
/// creative; a loaded interstitial is shown and then let go.
inline void adAnswer(const uint8_t* data, size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  eng::Engine engine(eng::EngineConfig{.http = [&answer](eng::Engine& e) { return std::make_unique<SameAnswer>(e, answer); }});
  app::registerAllTypes(engine.registry());
  {
    adsdk::NetworkSdk& sdk = adsdk::useNetworkSdk(engine, {.baseUrl = "http://127.0.0.1:1"});
    sdk.initialize([](const adsdk::InitializationStatus&) {});
    auto ad = adsdk::createInterstitial(sdk, "unit");
    bool settled = false;
    ad->onAdLoaded.attach(&settled, [&] { settled = true; });
    ad->onAdFailedToLoad.attach(&settled, [&](const adsdk::AdError& e) {
      if (e.message.empty()) broken("an ad failed without a message");
      settled = true;
    });
    ad->loadAd({});
    for (int i = 0; i < 10 && !settled; ++i) engine.step(1.0 / 60);
    if (!settled) broken("an ad answer neither loaded nor failed");
    if (ad->isLoaded()) {
      ad->show();
      for (int i = 0; i < 5; ++i) engine.step(1.0 / 60);
    }
    ad->destroy();
    engine.step(1.0 / 60);
  }
}

/// A downloaded image's bytes to a texture, through one of the decoders:
/// a texture within the side it was allowed, or a refusal with its reason.
inline void imageToTexture(std::shared_ptr<eng::Texture> texture, const std::string& why, int maxSide) {
  if (!texture) {
    if (why.empty()) broken("an image refused without a reason");
    return;
  }
  if (texture->width() < 1 || texture->height() < 1 || texture->width() > maxSide || texture->height() > maxSide)
    broken("a texture past the side allowed");
  const SDL_Surface* s = texture->surface();
  if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->pitch < texture->width() * 4)
    broken("a texture of another layout");
}

/// An icon of the promo feed (PNG, JPEG or GIF), decoded as the feed decodes it.
inline void iconImage(const uint8_t* data, size_t size) {
  std::string why;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  imageToTexture(eng::decodeImage(bytes, promo::kMaxImageSide, &why), why, promo::kMaxImageSide);
}

/// An ad's creative or logo (PNG only), decoded as the SDK decodes it.
inline void creativeImage(const uint8_t* data, size_t size) {
  std::string why;
  const int side = adsdk::NetworkSettings{}.maxCreativeSide;
  imageToTexture(adsdk::decodeCreative(std::string(reinterpret_cast<const char*>(data), size), side, &why), why, side);
}

}  // namespace fuzz
