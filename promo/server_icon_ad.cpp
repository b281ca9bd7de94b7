/*
 * Keeps one feed object alive across scenes, fetches the feed and turns the icon images that views
 * ask for into sprites. awake() settles which instance is the live one and starts GetRequest;
 * want() collects slot numbers, and fetchWanted() starts one download per matching record as soon
 * as both the feed and the number are known. Both routines go through send(), a frame-by-frame
 * wait and received(). Records are passed around as positions in fetchedAds, so that list must not
 * be reordered or replaced once adsFetched is set.
 */
#include "promo/server_icon_ad.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image_decode.h"

namespace promo {

namespace {

// Depth first: a child is tested before its own descendants, and the first match wins. The root's
// own name is not tested.
eng::GameObject* findBelow(eng::GameObject& root, const std::string& name) {
  for (eng::GameObject* c : root.children()) {
    if (c->name() == name) return c;
    if (eng::GameObject* found = findBelow(*c, name)) return found;
  }
  return nullptr;
}

}  // namespace

ServerIconAD* ServerIconAD::instance(eng::Engine& engine) { return engine.state<ServerIconADShared>().serverAdInstance; }

void ServerIconAD::awake() {
  auto& shared = engine().state<ServerIconADShared>();
  if (shared.serverAdInstance && shared.serverAdInstance != this) {
    // The feed of the first scene that brought one serves the whole run.
    duplicate_ = true;
    // Returning here leaves the duplicate without pinned placements or a feed request; start() and
    // update() test duplicate_ to stay idle too.
    engine().destroy(object());
    return;
  }
  shared.serverAdInstance = this;
  engine().dontDestroyOnLoad(object());
  // Pin the placements to this object's own children before a later scene's copy shares their names.
  for (eng::ObjectRef& ref : iconsPlacements) {
    eng::GameObject* o = findBelow(object(), ref.name);
    if (!o) o = ref.get(engine());
    if (o) ref.id = o->id();
  }
  if (!canvas()) engine().log().line("ServerIconAD: no Canvas on '" + object().name() + "': the icons have nothing to sit on");
  if (!engine().config().feedUrl.empty()) fetchURL = engine().config().feedUrl;
  startRoutine(GetRequest(fetchURL));
}

void ServerIconAD::start() {
  if (duplicate_) return;
  sp = stageCamera();
}

void ServerIconAD::update() {
  if (duplicate_) return;
  eng::ui::Canvas* c = canvas();
  if (engine().sceneBuildIndex() != 0) {
    // The two flags make each switch happen once: onetime means the canvas is set up for the first
    // scene, onetime2 that it is hidden elsewhere, and each branch clears the other's flag. Going
    // from scene 0 to 3 and back sets up, hides, then sets up again with a newly found camera.
    if (!onetime2) {
      if (c) c->setEnabled(false);
      sp = nullptr;  // that scene's camera is gone
      onetime = false;
      onetime2 = true;
    }
    return;
  }
  if (onetime) return;
  sp = stageCamera();
  if (c) {
    c->setEnabled(true);
    c->setRenderMode(eng::ui::RenderMode::Camera);
    c->setCamera(sp);
  }
  onetime = true;
  onetime2 = false;
}

void ServerIconAD::onDestroy() {
  auto& shared = engine().state<ServerIconADShared>();
  // A duplicate being destroyed must not clear the pointer to the live instance.
  if (shared.serverAdInstance == this) shared.serverAdInstance = nullptr;
  for (uint64_t id : requests_) engine().http().cancel(id);
}

std::shared_ptr<ServerIconAD::Pending> ServerIconAD::send(const std::string& url, size_t maxBytes) {
  auto pending = std::make_shared<Pending>();
  pending->maxBytes = maxBytes;
  if (!isHttpUrl(url)) {
    // Answered on the spot with id 0, so the caller's wait ends at once and received() reports
    // this text like any other failure.
    pending->answer = eng::HttpResponse{.error = "not an http or https address"};
    return pending;
  }
  eng::HttpRequest request{.url = url, .timeoutSeconds = requestTimeout, .maxBytes = maxBytes};
  // The callback holds its own share of `pending`, so the answer has somewhere to go even if the
  // waiting routine is gone.
  pending->id = engine().http().get(std::move(request), [pending](const eng::HttpResponse& r) { pending->answer = r; });
  requests_.push_back(pending->id);
  return pending;
}

std::string ServerIconAD::received(const Pending& pending) {
  // Call only once the answer is in, as it is dereferenced below. Dropping the id keeps
  // onDestroy() from cancelling a finished request.
  std::erase(requests_, pending.id);
  const eng::HttpResponse& r = *pending.answer;
  // Tested before the status, because an answer made by send() carries an error and no HTTP
  // status.
  if (!r.error.empty()) return r.error;
  if (r.status != 200) return "HTTP " + std::to_string(r.status);
  if (r.body.size() > pending.maxBytes) return "over " + std::to_string(pending.maxBytes) + " bytes";
  return {};
}

// `uri` is taken by value: the routine is suspended across frames and needs its own copy.
eng::Routine ServerIconAD::GetRequest(std::string uri) {
  for (;;) {
    if (engine().networkReachable()) {
      auto pending = send(uri, kMaxFeedBytes);
      while (!pending->answer) co_await eng::NextFrame{};
      std::string problem = received(*pending);
      if (problem.empty()) {
        fetchedAds = parseFeed(pending->answer->body, engine().log());
        adsFetched = true;
        // Serves the views that called want() before the feed arrived.
        fetchWanted();
        co_return;
      }
      // Asking again at once would hammer a server that is down: wait as when offline.
      engine().log().line("Icon feed " + uri + " not fetched (" + problem + "); asking again in " +
                          std::to_string(waitTime) + " s");
    }
    co_await eng::WaitSeconds{static_cast<double>(waitTime)};
    // The waits grow 1, 2, 3 … up to 10 seconds and stay there, for an offline device and a failed
    // request alike.
    if (waitTime <= 9) ++waitTime;
  }
}

void ServerIconAD::want(int32_t id) {
  // Views repeat their request while polling, so a known number must cost nothing.
  if (std::find(wanted_.begin(), wanted_.end(), id) != wanted_.end()) return;
  wanted_.push_back(id);
  if (adsFetched) fetchWanted();
}

void ServerIconAD::fetchWanted() {
  for (int32_t id : wanted_) {
    // The last active record of the number is the one its views keep.
    size_t pick = fetchedAds.size();
    for (size_t i = 0; i < fetchedAds.size(); ++i)
      if (fetchedAds[i].id == id && fetchedAds[i].active) pick = i;
    // `pick` still equal to the list's size means no active record has this number. Positions stay
    // in fetching_ after the download ends, so a record is asked for once, whether it worked or
    // not.
    if (pick == fetchedAds.size() || std::find(fetching_.begin(), fetching_.end(), pick) != fetching_.end()) continue;
    if (fetching_.size() >= kMaxIcons) {
      if (std::find(leftOut_.begin(), leftOut_.end(), id) != leftOut_.end()) continue;  // said once
      leftOut_.push_back(id);
      engine().log().line("Icon of record " + std::to_string(id) + " not fetched: " + std::to_string(kMaxIcons) +
                          " icons are the most kept");
      continue;
    }
    fetching_.push_back(pick);
    startRoutine(GetTextureForAds(pick));
  }
}

eng::Routine ServerIconAD::GetTextureForAds(size_t index) {
  // Link and label are copied before the first wait, so nothing refers into fetchedAds while the
  // routine is suspended.
  const std::string link = fetchedAds[index].image_link;
  const std::string label = "Icon image of record " + std::to_string(fetchedAds[index].id);
  if (link.empty()) {
    engine().log().line(label + ": none given");
    co_return;
  }
  // Every path from here must reach the matching decrement, or iconsLoading() would stay above 0;
  // that is why failures below set `problem` instead of returning.
  ++loading_;
  auto pending = send(link, kMaxImageBytes);
  while (!pending->answer) co_await eng::NextFrame{};
  std::string problem = received(*pending);
  size_t bytes = 0;
  if (problem.empty()) {
    // Held against the bound from before the decode, so icons decoding at once cannot pass it together.
    if (auto size = eng::peekImageSize(pending->answer->body))
      bytes = size_t{4} * static_cast<size_t>(size->width) * static_cast<size_t>(size->height);
    // Subtracting keeps the sum from overflowing. A 1024x1024 icon takes 4 MiB, so four fill the
    // 16 MiB exactly and a fifth is refused.
    if (bytes > kMaxIconBytes - std::min(iconBytes_, kMaxIconBytes))
      problem = "the icons' " + std::to_string(kMaxIconBytes >> 20) + " MiB of pixels are taken";
  }
  std::shared_ptr<eng::Texture> texture;
  if (problem.empty()) {
    iconBytes_ += bytes;
    struct Decoded {
      bool done = false;
      std::shared_ptr<eng::Texture> texture;
      std::string why;
    };
    auto decoded = std::make_shared<Decoded>();
    // The body is moved out, so the answer must not be read again after this call.
    eng::decodeImageLater(engine(), std::move(pending->answer->body), kMaxImageSide,
                          [decoded](std::shared_ptr<eng::Texture> t, const std::string& why) {
                            *decoded = {true, std::move(t), why};
                          });
    while (!decoded->done) co_await eng::NextFrame{};
    texture = std::move(decoded->texture);
    problem = decoded->why;
    // A failed decode gives its reservation back; a decoded icon keeps it.
    if (!texture) iconBytes_ -= bytes;
  }
  --loading_;
  if (!texture) {
    // No retry: the record stays hidden for the rest of the run.
    engine().log().line(label + " (" + link + ") not used: " + problem);
    co_return;
  }
  IconAd& ad = fetchedAds[index];
  ad.myTexture = texture;
  ad.spriteRunTime = eng::TextureSprite::whole(texture);
  // Set last, because views take the sprite only when `ready` is true.
  ad.ready = true;
}

// Covers `from` up to but not including `to`. A placement that can't be found is logged and the
// others are still switched.
void ServerIconAD::setPlacements(size_t from, size_t to, bool active) {
  for (size_t i = from; i < to; ++i) {
    eng::GameObject* o = i < iconsPlacements.size() ? iconsPlacements[i].get(engine()) : nullptr;
    if (!o) {
      engine().log().line("ServerIconAD: no icon placement " + std::to_string(i));
      continue;
    }
    o->setActive(active);
  }
}

// May return nullptr after logging it, so callers have to cope with having no camera.
eng::Camera* ServerIconAD::stageCamera() {
  eng::GameObject* o = engine().find("StageCamera");
  eng::Camera* c = o ? o->get<eng::Camera>() : nullptr;
  if (!c) engine().log().line("ServerIconAD: no camera 'StageCamera' in scene " + engine().sceneName());
  return c;
}

eng::ui::Canvas* ServerIconAD::canvas() { return object().get<eng::ui::Canvas>(); }

void registerServerIconAD(eng::Registry& registry) {
  registry.add<ServerIconAD>("ServerIconAD")
      .setting("fetchURL", &ServerIconAD::fetchURL)
      .setting("iconsPlacements", &ServerIconAD::iconsPlacements)
      .setting("requestTimeout", &ServerIconAD::requestTimeout)
      .setting("onetime", &ServerIconAD::onetime)
      .setting("onetime2", &ServerIconAD::onetime2)
      .op("EnableMenuIconAd", &ServerIconAD::EnableMenuIconAd)
      .op("DisableMenuIconAd", &ServerIconAD::DisableMenuIconAd)
      .op("EnablePopupIconAd", &ServerIconAD::EnablePopupIconAd)
      .op("DisablePopupIconAd", &ServerIconAD::DisablePopupIconAd);
}

}  // namespace promo
