/*
 * Serves a promo feed and its icons from memory and spoils the answers on request. load() fills
 * the feed text and the PNG bytes, registerOn() installs the handlers, and answer() applies the
 * chosen fault. The feed and icon handlers copy their data under the mutex and release it before
 * answering, so a held answer blocks no setter. The feed fault and the delay are atomics, read
 * without the mutex. Handlers keep a pointer to the FeedRoutes object, so it must outlive the
 * server's handling of requests.
 */
#include "tools/testserver/feed_routes.h"

#include <SDL.h>
#include <SDL_image.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

namespace testserver {

namespace {

// SDL's write callback: data1 holds the target string. It reports the full `count`, because
// append() takes everything or throws.
size_t writeToString(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
  out->append(static_cast<const char*>(data), size * count);
  return count;
}

// An SVG drawn at its own size, as PNG bytes.
bool drawIcon(const std::filesystem::path& svg, std::string* png, std::string* error) {
  SDL_Surface* s = IMG_Load(svg.string().c_str());
  if (!s) {
    *error = svg.string() + ": " + IMG_GetError();
    return false;
  }
  // A hand-made stream lets SDL_image write into a string instead of a file. The 1 passed to
  // IMG_SavePNG_RW makes it close the stream, and the close callback frees it, so it must not be
  // freed again here.
  SDL_RWops* rw = SDL_AllocRW();
  rw->hidden.unknown.data1 = png;
  rw->write = writeToString;
  rw->close = [](SDL_RWops* r) {
    SDL_FreeRW(r);
    return 0;
  };
  int rc = IMG_SavePNG_RW(s, rw, 1);
  SDL_FreeSurface(s);
  if (rc != 0) *error = svg.string() + ": " + IMG_GetError();
  return rc == 0;
}

// The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty, since an empty string is found at every position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

Fault parseFault(const std::string& name, bool* ok) {
  static const std::map<std::string, Fault> kNames = {
      {"none", Fault::None},   {"404", Fault::NotFound},        {"500", Fault::ServerError}, {"slow", Fault::Slow},
      {"cut", Fault::CutOff}, {"broken", Fault::BrokenImage}, {"silent", Fault::NoAnswer}};
  auto it = kNames.find(name);
  *ok = it != kNames.end();
  // An unknown name also yields None, so only *ok tells it apart from "none".
  return *ok ? it->second : Fault::None;
}

std::filesystem::path defaultFeedDir() { return DOLPHIN_TESTFEED_DIR; }

// Everything is read and drawn into locals first and moved in under the lock at the end, so a
// failed load leaves the previous feed and icons in place. One icon that can't be drawn fails the
// whole load.
bool FeedRoutes::load(std::string* error) {
  std::ifstream in(folder_ / "feed.json", std::ios::binary);
  if (!in) {
    *error = "can't read " + (folder_ / "feed.json").string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::map<std::string, std::string> icons;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(folder_ / "icons", ec)) {
    if (entry.path().extension() != ".svg") continue;
    std::string png;
    if (!drawIcon(entry.path(), &png, error)) return false;
    icons[entry.path().stem().string()] = std::move(png);
  }
  std::lock_guard lock(mutex_);
  feed_ = text.str();
  icons_ = std::move(icons);
  return true;
}

void FeedRoutes::setFeedBody(std::string body) {
  std::lock_guard lock(mutex_);
  feed_ = std::move(body);
}

void FeedRoutes::setImageFault(Fault f, const std::string& icon) {
  std::lock_guard lock(mutex_);
  iconFaults_[icon] = f;
}

void FeedRoutes::answer(Fault fault, const std::string& body, const char* type, const Routes& routes,
                        httplib::Response& res) {
  switch (fault) {
    case Fault::NotFound:
      res.status = 404;
      res.set_content("not here", "text/plain");
      return;
    case Fault::ServerError:
      res.status = 500;
      res.set_content("server trouble", "text/plain");
      return;
    case Fault::Slow:
      // hold() is false once the server is stopping; the body is then left out.
      if (!routes.hold(delaySeconds_)) return;
      break;
    case Fault::CutOff: {
      // httplib calls the provider after the handler has returned, when `body` is gone, so the
      // half is kept in a shared_ptr. A body of 1000 bytes is announced as 1000, but 500 are sent.
      auto part = std::make_shared<std::string>(body.substr(0, body.size() / 2));
      res.set_content_provider(body.size(), type, [part](size_t, size_t, httplib::DataSink& sink) {
        sink.write(part->data(), part->size());
        return false;  // closes the connection with the rest unsent
      });
      return;
    }
    case Fault::NoAnswer:
      // Held until the server stops; the game's timeout ends its wait first.
      routes.hold(24 * 3600);
      res.status = 503;
      return;
    case Fault::BrokenImage:
    case Fault::None:
      break;
  }
  res.set_content(body, type);
}

void FeedRoutes::registerOn(Routes routes) {
  routes.http.Get("/feed", [this, routes](const httplib::Request& req, httplib::Response& res) {
    routes.counter.hit(req.path, "", "");
    std::string body;
    {
      std::lock_guard lock(mutex_);
      body = feed_;
    }
    answer(feedFault_, replaceAll(body, "{base}", "http://" + req.get_header_value("Host")), "application/json", routes,
           res);
  });
  routes.http.Get(R"(/icons/([A-Za-z0-9_\-]+)\.png)", [this, routes](const httplib::Request& req, httplib::Response& res) {
    routes.counter.hit(req.path, "", "");
    std::string name = req.matches[1].str(), png;
    Fault f = Fault::None;
    {
      std::lock_guard lock(mutex_);
      auto it = icons_.find(name);
      if (it != icons_.end()) png = it->second;
      // An icon's own entry wins over the "" entry, even when it is None: with "" set to 500 and
      // "a" set to none, "a" is served normally and the others fail.
      auto own = iconFaults_.find(name), all = iconFaults_.find("");
      if (own != iconFaults_.end()) f = own->second;
      else if (all != iconFaults_.end()) f = all->second;
    }
    if (png.empty()) {
      res.status = 404;
      res.set_content("no such icon", "text/plain");
      return;
    }
    // A PNG that starts well and stops short: its header reads, its pixels don't.
    if (f == Fault::BrokenImage) png.resize(std::min<size_t>(png.size(), 64));
    answer(f, png, "image/png", routes, res);
  });
  routes.http.Get(R"(/hit/([A-Za-z0-9_.\-]+))", [routes](const httplib::Request& req, httplib::Response& res) {
    routes.counter.hit(req.path, "", "");
    res.set_content("ok", "text/plain");
  });
  routes.http.Get("/control/feed", [this](const httplib::Request& req, httplib::Response& res) {
    bool ok = false;
    Fault f = parseFault(req.get_param_value("fault"), &ok);
    std::string on = req.has_param("on") ? req.get_param_value("on") : "feed";
    // Checked before anything is stored, so a refused request changes no fault and no delay.
    if (!ok || (on != "feed" && on != "icons")) {
      res.status = 400;
      res.set_content("fault: none, 404, 500, slow, cut, broken or silent; on: feed or icons\n", "text/plain");
      return;
    }
    if (req.has_param("delay")) setDelay(std::atof(req.get_param_value("delay").c_str()));
    if (on == "feed") feedFault_ = f;
    else setImageFault(f, req.get_param_value("icon"));
    res.set_content("fault " + req.get_param_value("fault") + " on " + on + "\n", "text/plain");
  });
}

}  // namespace testserver
