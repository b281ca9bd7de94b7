#pragma once
// The preference store: 32-bit integers under text keys, kept in one JSON
// object file (prefs.json) in the data folder. Every set writes the file
// atomically (temporary file, flush, rename), so a crash or a killed process
// leaves either the old or the new file, never a broken one.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace eng {

class Log;

class Prefs {
 public:
  /// Opens the store in `dir` (created when missing). An unreadable or broken
  /// file is logged, moved aside and the store starts empty.
  Prefs(std::filesystem::path dir, Log& log);
  /// A store that keeps its values in memory only.
  explicit Prefs(Log& log);

  int32_t getInt(std::string_view key) const;  ///< 0 when absent
  void setInt(std::string_view key, int32_t value);
  bool hasKey(std::string_view key) const;
  const std::map<std::string, int32_t, std::less<>>& all() const { return values_; }
  /// Writes the file again (also done by every set); false when it failed.
  bool flush();
  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  Log& log_;
  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::map<std::string, int32_t, std::less<>> values_;
  bool persistent_ = false;
};

}  // namespace eng
