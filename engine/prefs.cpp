#include "engine/prefs.h"

#include <chrono>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {
bool asInt32(const nlohmann::json& value, int32_t* out) {
  if (value.is_number_unsigned()) {
    // Checked as unsigned: read as signed, a huge number would wrap into range.
    auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  return false;  // fractions (even 2.0), text, booleans, null, arrays, objects
}
}  // namespace

PrefsText parsePrefsText(const std::string& text) {
  PrefsText out;
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    out.problem = "it is not valid JSON";
  } else if (!doc.is_object()) {
    out.problem = "it is not a JSON object";
  } else {
    for (auto& [key, value] : doc.items()) {
      int32_t v = 0;
      if (asInt32(value, &v)) out.values[key] = v;
      else out.dropped.push_back(key);
    }
  }
  return out;
}

Prefs::Prefs(fs::path dir, Log& log) : log_(log), dir_(std::move(dir)), file_(dir_ / "prefs.json"), persistent_(true) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    log_.error("Can't create the data folder " + dir_.string() + ": " + ec.message() + "; progress is kept in memory only");
    persistent_ = false;
    saidUnsaved_ = true;
    return;
  }
  load();
}

Prefs::Prefs(Log& log) : log_(log) {}

int32_t Prefs::getInt(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::setInt(std::string_view key, int32_t value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return;  // nothing new to save
  values_[std::string(key)] = value;
  if (batches_ > 0) {
    unsaved_ = true;
    return;
  }
  flush();
}

Prefs::Batch::~Batch() {
  if (--prefs_.batches_ == 0 && prefs_.unsaved_) prefs_.flush();
}

void Prefs::cannotSave(const std::string& why) {
  persistent_ = false;
  saidUnsaved_ = true;
  log_.error(why);
}

bool Prefs::keepAside(const std::string& text, std::string* aside) {
  // A copy under a new name, created exclusively: never over an older copy,
  // nor over one that a second copy of the game is keeping at the same time.
  for (int n = 1; n < 1000; ++n) {
    fs::path path = file_;
    path += ".damaged-" + std::to_string(n);
    switch (writeNewFile(path, text, aside)) {
      case NewFile::Exists: continue;
      case NewFile::Failed: return false;
      case NewFile::Written: *aside = path.string(); return true;
    }
  }
  *aside = "too many damaged copies beside it";
  return false;
}

void Prefs::removeStaleTemps() {
  // A writer killed mid-save leaves its temporary file behind. A live
  // writer's exists for milliseconds, so an old one is nobody's.
  std::error_code ec;
  auto now = fs::file_time_type::clock::now();
  std::string prefix = file_.filename().string() + ".tmp-";
  for (auto it = fs::directory_iterator(dir_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    std::error_code timeEc;
    auto written = fs::last_write_time(it->path(), timeEc);
    if (!timeEc && now - written > std::chrono::minutes(10)) fs::remove(it->path(), timeEc);
  }
}

void Prefs::load() {
  removeStaleTemps();
  std::string text, error;
  switch (readRegularFile(file_, kMaxFileBytes, &text, &error)) {
    case ReadResult::Absent: return;
    case ReadResult::Refused:
      cannotSave("Saved progress can't be read: " + error + "; starting from defaults, leaving it untouched and saving nothing");
      return;
    case ReadResult::Ok: break;
  }
  auto [loaded, dropped, problem] = parsePrefsText(text);
  if (problem.empty() && dropped.empty()) {
    values_ = std::move(loaded);
    return;
  }
  // Keep the file as it was for a person to look at, then go on with what is good in it.
  std::string aside;
  bool kept = keepAside(text, &aside);
  std::string what;
  if (problem.empty()) {
    values_ = std::move(loaded);
    std::string names;
    for (auto& k : dropped) names += (names.empty() ? "\"" : ", \"") + k + "\"";
    what = "Saved progress in " + file_.string() + " is damaged (values that are not 32-bit integers: " + names +
           "); dropped them, kept the other " + std::to_string(values_.size());
  } else {
    what = "Saved progress in " + file_.string() + " is damaged (" + problem + "); starting from defaults";
  }
  if (!kept) {
    // Don't overwrite the only copy we have.
    cannotSave(what + " (could not keep it aside: " + aside + "); progress is not saved this run");
    return;
  }
  log_.error(what + ", kept it as " + aside);
  flush();
}

bool Prefs::flush() {
  unsaved_ = false;
  if (!persistent_) {
    if (!file_.empty() && !saidUnsaved_) {
      saidUnsaved_ = true;
      log_.error("Progress is not being saved to " + file_.string());
    }
    return file_.empty();  // a memory-only store by design has nothing to save
  }
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [k, v] : values_) doc[k] = v;
  std::string error;
  if (!replaceFile(file_, doc.dump(1) + "\n", true, &error)) {
    if (!saidUnsaved_) log_.error("Couldn't save progress: " + error);
    saidUnsaved_ = true;
    return false;
  }
  if (saidUnsaved_) log_.line("Progress is saved again to " + file_.string());
  saidUnsaved_ = false;
  return true;
}

}  // namespace eng
