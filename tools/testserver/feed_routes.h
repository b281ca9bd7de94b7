#pragma once
// The test server's cross-promotion routes: a feed and its icons served from
// a folder, the hit counter behind each icon, and faults to play the feed
// server's bad days.
//
//   GET /feed               folder/feed.json, "{base}" replaced by this server's address
//   GET /icons/NAME.png     folder/icons/NAME.svg, drawn at its own size when the routes load
//   GET /hit/NAME           the hit counter: 200 "ok"
//   GET /control/feed?fault=F&on=feed|icons&icon=NAME&delay=S   sets a fault (F: none, 404,
//                           500, slow, cut, broken, silent); on= defaults to feed, icon= to every icon
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "tools/testserver/server.h"

namespace testserver {

enum class Fault {
  None,
  NotFound,     ///< 404
  ServerError,  ///< 500
  Slow,         ///< answers after `delaySeconds`
  CutOff,       ///< promises the whole body, sends a part and closes
  BrokenImage,  ///< a PNG whose data stops short (the feed route ignores it)
  NoAnswer,     ///< keeps the connection open and never answers
};

/// A fault by its name in the control route and on the command line; *ok false when unknown.
Fault parseFault(const std::string& name, bool* ok);

class FeedRoutes {
 public:
  /// `folder` holds feed.json and icons/NAME.svg.
  explicit FeedRoutes(std::filesystem::path folder) : folder_(std::move(folder)) {}

  /// Reads feed.json and draws the icons; false with *error when the folder is not usable.
  bool load(std::string* error);
  void registerOn(Routes routes);

  void setFeedFault(Fault f) { feedFault_ = f; }
  /// A fault for one icon by NAME, or for every icon when `icon` is empty.
  void setImageFault(Fault f, const std::string& icon = {});
  void setDelay(double seconds) { delaySeconds_ = seconds; }
  /// Replaces the feed body (tests of odd feeds).
  void setFeedBody(std::string body);

 private:
  void answer(Fault fault, const std::string& body, const char* type, const Routes& routes, httplib::Response& res);
  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::string feed_;
  std::map<std::string, std::string> icons_;  // NAME -> PNG bytes
  std::atomic<Fault> feedFault_{Fault::None};
  std::map<std::string, Fault> iconFaults_;  // "" for every icon
  std::atomic<double> delaySeconds_{2};
};

/// The feed folder that comes with the sources.
std::filesystem::path defaultFeedDir();

}  // namespace testserver
