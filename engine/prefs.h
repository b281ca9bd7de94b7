#pragma once
// The preference store: 32-bit integers under text keys, kept in one JSON
// object file (prefs.json) in the data folder. Every set writes the file
// (inside a Batch: the batch's sets once, when it closes) atomically (a
// temporary file of this writer's own, synced, renamed, the folder synced), so a crash, a killed process or a second copy of the game
// leaves either the old or a new file, never a broken or empty one.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log;

/// What a prefs.json text holds: its 32-bit integer entries, the keys whose
/// values are something else, or why the whole text is unusable.
struct PrefsText {
  std::map<std::string, int32_t, std::less<>> values;
  std::vector<std::string> dropped;
  std::string problem;  ///< empty when the text is a JSON object
};
PrefsText parsePrefsText(const std::string& text);

class Prefs {
 public:
  /// Opens the store in `dir` (created when missing). A broken file is
  /// logged, kept aside and the store starts empty; values that are not
  /// 32-bit integers are dropped, the rest kept. A prefs.json that is not a
  /// regular file of at most kMaxFileBytes is left alone and nothing is saved.
  Prefs(std::filesystem::path dir, Log& log);
  /// A store that keeps its values in memory only.
  explicit Prefs(Log& log);

  int32_t getInt(std::string_view key) const;  ///< 0 when absent
  void setInt(std::string_view key, int32_t value);
  bool hasKey(std::string_view key) const;
  const std::map<std::string, int32_t, std::less<>>& all() const { return values_; }
  /// Writes the file again (also done by every set); false when it failed or
  /// when this store cannot save at all (said once in the log).
  bool flush();
  /// While one is open, sets change the values at once and are saved
  /// together when the last one closes: a frame that sets three keys writes
  /// the file once. Nothing else waits for it (a flush still writes at once).
  class Batch {
   public:
    explicit Batch(Prefs& prefs) : prefs_(prefs) { ++prefs_.batches_; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Prefs& prefs_;
  };
  /// Whether sets reach the file (false for a memory-only store, or one that can't write).
  bool persistent() const { return persistent_; }

  static constexpr size_t kMaxFileBytes = 1 << 20;
  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  void removeStaleTemps();
  bool keepAside(const std::string& text, std::string* aside);
  void cannotSave(const std::string& why);
  Log& log_;
  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::map<std::string, int32_t, std::less<>> values_;
  bool persistent_ = false;
  bool saidUnsaved_ = false;  // a store that can't write says so once, until a save works again
  int batches_ = 0;           // open batches
  bool unsaved_ = false;      // a set inside a batch since the last write
};

}  // namespace eng
