#include "engine/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace eng {

namespace fs = std::filesystem;

Prefs::Prefs(fs::path dir, Log& log) : log_(log), dir_(std::move(dir)), file_(dir_ / "prefs.json"), persistent_(true) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) log_.error("Can't create the data folder " + dir_.string() + ": " + ec.message() + "; progress is kept in memory only");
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
  flush();
}

void Prefs::load() {
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string problem;
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  std::map<std::string, int32_t, std::less<>> loaded;
  if (!in && !in.eof()) {
    problem = "it can't be read";
  } else if (doc.is_discarded()) {
    problem = "it is not valid JSON";
  } else if (!doc.is_object()) {
    problem = "it is not a JSON object";
  } else {
    for (auto& [key, value] : doc.items()) {
      bool isInt = false;
      if (value.is_number_unsigned()) {
        // Checked as unsigned: read as signed, a huge number would wrap into range.
        isInt = value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
      } else if (value.is_number_integer()) {
        auto v = value.get<int64_t>();
        isInt = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
      }
      if (isInt) loaded[key] = static_cast<int32_t>(value.get<int64_t>());
      if (!isInt) {
        problem = "the value of \"" + key + "\" is not a 32-bit integer";
        break;
      }
    }
  }
  if (problem.empty()) {
    values_ = std::move(loaded);
    return;
  }
  // Keep the damaged file for a person to look at; never write over it.
  fs::path aside;
  for (int n = 1;; ++n) {
    aside = file_;
    aside += ".damaged-" + std::to_string(n);
    if (!fs::exists(aside, ec)) break;
  }
  fs::rename(file_, aside, ec);
  log_.error("Saved progress in " + file_.string() + " is damaged (" + problem + "); starting from defaults" +
             (ec ? std::string(" (could not move it aside: ") + ec.message() + ")" : ", kept it as " + aside.string()));
  if (ec) persistent_ = false;  // don't overwrite the only copy we have
}

bool Prefs::flush() {
  if (!persistent_) return true;
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [k, v] : values_) doc[k] = v;
  std::string text = doc.dump(1) + "\n";
  fs::path tmp = file_;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  const char* at = text.data();
  size_t left = text.size();
  while (ok && left > 0) {
    ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else {
      at += n;
      left -= static_cast<size_t>(n);
    }
  }
  // fdatasync: the data is on disk before the rename makes it the store.
  if (ok && ::fdatasync(fd) != 0) ok = false;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), file_.c_str()) != 0) ok = false;
  if (!ok) {
    log_.error("Couldn't save progress to " + file_.string() + ": " + std::strerror(errno));
    ::unlink(tmp.c_str());
  }
  return ok;
}

}  // namespace eng
