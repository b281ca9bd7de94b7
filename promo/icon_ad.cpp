/*
 * Turns the body of the icon feed into IconAd records and carries out the tap on one. parseFeed
 * cuts the body into pieces and hands each to CreateIconFromJSON, which gives back either a whole
 * record or a reason; the reasons are gathered and logged after the loop. The texture, sprite and
 * ready fields keep their defaults here and are filled once the image is in.
 */
#include "promo/icon_ad.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/engine.h"

namespace promo {

namespace {

using nlohmann::json;

// A known key of the wrong type makes the entry unreadable; a missing one leaves the default.
bool readText(const json& j, const char* key, std::string& out, std::string* why) {
  auto it = j.find(key);
  // An explicit null counts as missing, so `out` keeps the value it came with.
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) {
    if (why) *why = std::string("key '") + key + "' is not text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<IconAd> IconAd::CreateIconFromJSON(std::string_view jsonString, std::string* why) {
  // The final false turns parse exceptions off: broken text comes back as a discarded value.
  json j = json::parse(jsonString.begin(), jsonString.end(), nullptr, false);
  if (j.is_discarded()) {
    if (why) *why = "not valid JSON";
    return std::nullopt;
  }
  if (!j.is_object()) {
    if (why) *why = "not a JSON object";
    return std::nullopt;
  }
  IconAd ad;
  if (auto it = j.find("id"); it != j.end() && !it->is_null()) {
    // Unsigned numbers are compared as uint64_t, since 2^64-1 read as int64_t would turn into -1
    // and pass. 2147483647 fits, 2147483648 does not, and 3.0 is refused as a float.
    bool fits = it->is_number_integer() && (it->is_number_unsigned()
                                                ? it->get<uint64_t>() <= std::numeric_limits<int32_t>::max()
                                                : it->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                                      it->get<int64_t>() <= std::numeric_limits<int32_t>::max());
    if (!fits) {
      if (why) *why = "key 'id' is not a 32-bit integer";
      return std::nullopt;
    }
    ad.id = static_cast<int32_t>(it->get<int64_t>());
  }
  if (auto it = j.find("active"); it != j.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      if (why) *why = "key 'active' is not true or false";
      return std::nullopt;
    }
    ad.active = it->get<bool>();
  }
  // The chain stops at the first bad key, so `why` names that one.
  if (!readText(j, "bundle_id", ad.bundle_id, why) || !readText(j, "image_url", ad.image_url, why) ||
      !readText(j, "image_link", ad.image_link, why) || !readText(j, "hit_link", ad.hit_link, why))
    return std::nullopt;
  return ad;
}


std::string IconAd::storePage() const { return eng::storePage(bundle_id); }

void IconAd::CallIcon(eng::Engine& engine) const {
  // A copy, so the callback does not depend on this record still existing when it runs.
  std::string hit = hit_link;
  engine.leaveGame(storePage(), [&engine, hit] {
    if (!isHttpUrl(hit)) {
      engine.log().line("Icon hit link not requested: only http and https addresses are fetched (" + hit + ")");
      return;
    }
    // The hit only counts the visit: its answer is not looked at.
    engine.http().get({.url = hit, .maxBytes = 64 * 1024}, [](const eng::HttpResponse&) {});
  });
}

std::vector<IconAd> parseFeed(std::string_view body, eng::Log& log) {
  std::vector<IconAd> out;
  // One log line per kind of fault, however many entries share it: a body
  // of 250,000 '}' is 250,000 broken entries.
  struct Skipped {
    std::string why;
    size_t first = 0, count = 0;
  };
  std::vector<Skipped> skipped;
  size_t start = 0, n = 0;
  for (size_t close = body.find('}'); close != std::string_view::npos; close = body.find('}', start)) {
    std::string_view piece = body.substr(start, close - start);
    start = close + 1;
    ++n;
    // The character before each object ('[' or ',') is dropped unread.
    std::string entry(piece.empty() ? piece : piece.substr(1));
    // The cut left the brace out, so it goes back: `,{"id":2` becomes `{"id":2}`. An empty piece,
    // as between two adjacent braces, becomes a lone '}' and is refused as invalid JSON.
    entry += '}';
    std::string why;
    if (auto ad = IconAd::CreateIconFromJSON(entry, &why)) {
      out.push_back(std::move(*ad));
      continue;
    }
    // The reasons are fixed texts that quote nothing from the entry, so this list stays short
    // however long the body is.
    auto kind = std::find_if(skipped.begin(), skipped.end(), [&](const Skipped& k) { return k.why == why; });
    // Inserted with a count of 0, because the increment below serves new and known kinds alike.
    if (kind == skipped.end()) kind = skipped.insert(skipped.end(), {why, n, 0});
    ++kind->count;
  }
  for (const Skipped& k : skipped)
    log.line(k.count == 1 ? "Icon feed entry " + std::to_string(k.first) + " skipped: " + k.why
                          : "Icon feed: " + std::to_string(k.count) + " entries skipped (the first is entry " +
                                std::to_string(k.first) + "): " + k.why);
  return out;
}

}  // namespace promo
