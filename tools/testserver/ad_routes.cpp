/*
 * Serves test ads over HTTP: a config, an ad answer in JSON and the picture that answer points to.
 * setFaults and addFormat may change the behaviour while requests are running, because handlers
 * work on copies taken under mutex_ and hold no lock during a delay. Each request is counted
 * before any fault applies, so failed ones show up too. The handlers capture this object, which
 * must outlive their use.
 */
#include "tools/testserver/ad_routes.h"

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

namespace testserver {

namespace {

void answerJson(httplib::Response& res, const nlohmann::json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// A file that cannot be opened gives the same empty string as an empty one, and the creative route
// answers 404 to both.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::filesystem::path defaultCreativesDir() {
#ifdef DOLPHIN_TESTADS_DIR
  return DOLPHIN_TESTADS_DIR;
#else
  return "testads";
#endif
}

AdRoutes::AdRoutes(std::filesystem::path creatives) : creatives_(std::move(creatives)) {
  // The creative each format is drawn with; the other formats are their own group.
  for (const char* f : {"banner", "mrec", "interstitial"}) formats_[f] = {f, nlohmann::json::object()};
  addMoreFormats(*this);
}

void AdRoutes::addFormat(std::string format, std::string creative, nlohmann::json assets) {
  std::lock_guard lock(mutex_);
  // Adding a name that already exists replaces its creative and its assets.
  formats_[std::move(format)] = {std::move(creative), std::move(assets)};
}

void AdRoutes::setFaults(AdFaults faults) {
  std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
}

// Returns a copy, so the caller can go on using it after the lock is released and the map changes.
std::optional<AdRoutes::Format> AdRoutes::formatOf(const std::string& format) const {
  std::lock_guard lock(mutex_);
  auto it = formats_.find(format);
  if (it == formats_.end()) return std::nullopt;
  return it->second;
}

AdFaults AdRoutes::faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void AdRoutes::registerOn(Routes routes) {
  // The handlers run after the routes parameter is gone, so they capture the counter's address and
  // a copy of hold.
  RequestCounter* counter = &routes.counter;
  auto hold = routes.hold;

  routes.http.Get("/ads/config", [this, counter, hold](const httplib::Request& req, httplib::Response& res) {
    // Cutting the path off the target leaves the query with its question mark, such as "?unit=x".
    counter->hit(req.path, "", req.target.substr(req.path.size()));
    AdFaults f = faults();
    if (f.startNever) {
      // Held until the client gives up or the server stops.
      hold(3600);
      res.status = 503;
      return;
    }
    if (f.startDelay > 0 && !hold(f.startDelay)) return;
    answerJson(res, {{"closeAfter", f.closeAfter}, {"label", "Test ad"}});
  });

  routes.http.Get("/ads/ad", [this, counter, hold](const httplib::Request& req, httplib::Response& res) {
    std::string unit = req.get_param_value("unit");
    std::string format = req.get_param_value("format");
    counter->hit(req.path, unit, req.target.substr(req.path.size()));
    AdFaults f = faults();
    // The delay comes before the status fault, so the two combine into a slow failure. Both come
    // before validation and affect malformed requests as well.
    if (f.fillDelay > 0 && !hold(f.fillDelay)) return;
    if (f.status != 0) {
      res.status = f.status;
      res.set_content("test fault", "text/plain");
      return;
    }
    auto found = formatOf(format);
    if (unit.empty() || !found)
      return answerJson(res, {{"error", "Invalid request: unknown unit or format"}}, 400);
    // Ads of this game are for children: a request that does not say so gets nothing.
    if (req.get_param_value("child") != "1" || req.get_param_value("npa") != "1" || req.get_param_value("rating") != "G")
      return answerJson(res, {{"error", "Invalid request: not marked child-directed, non-personalised, rated G"}}, 400);
    // A missing fill is reported in the body with status 200, unlike the 400 for a bad request.
    if (!f.failAll.empty()) return answerJson(res, {{"error", f.failAll}});
    if (f.failUnits.count(unit)) return answerJson(res, {{"error", "No fill for unit " + unit}});
    nlohmann::json answer = {{"unit", unit},
                              {"format", format},
                              {"creative", "/ads/creative/" + found->creative + ".png"},
                              {"click", "https://example.com/test-ad?unit=" + unit},
                              {"closeAfter", f.closeAfter},
                              {"label", "Test ad"}};
    if (!found->assets.empty()) answer["assets"] = found->assets;
    answerJson(res, answer);
  });

  // The pattern takes only lowercase letters and underscores, so the captured name is a single
  // path component; a creative with a digit in its name would not match.
  routes.http.Get(R"(/ads/creative/([a-z_]+)\.png)", [this, counter](const httplib::Request& req, httplib::Response& res) {
    counter->hit(req.path, "", "");
    // Goes out as a successful PNG response, so the client notices the fault only when it decodes
    // the picture.
    if (faults().brokenCreative) {
      res.set_content("this is not a picture", "image/png");
      return;
    }
    std::string bytes = readFile(creatives_ / (req.matches[1].str() + ".png"));
    if (bytes.empty()) {
      res.status = 404;
      return;
    }
    res.set_content(bytes, "image/png");
  });
}

}  // namespace testserver
