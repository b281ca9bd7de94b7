#pragma once
// Reading outside files only when they are what they claim to be, and
// replacing a file so that a reader, a crash or a second copy of the game
// never sees half of it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

enum class ReadResult { Ok, Absent, Refused };

/// Reads a whole regular file of at most `maxBytes`. Anything else (a FIFO, a
/// device, a folder, a file that is too big) is refused with *error set and
/// the file left untouched; opening never waits on a FIFO.
ReadResult readRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string* text, std::string* error);

/// Looks at a file that is read piece by piece or mapped (an atlas's pixels,
/// a sound) without opening it: Ok with *bytes set for a regular file of at
/// most `maxBytes` (links followed), Absent, or Refused with *error set.
ReadResult checkRegularFile(const std::filesystem::path& file, uint64_t maxBytes, uint64_t* bytes, std::string* error);

/// A new version of `target`, written under a name of its own beside it
/// (created exclusively, so two writers never share one) and moved over the
/// target by commit(). Dropped without a commit, it leaves nothing behind.
class ReplacementFile {
 public:
  /// Fails when the target exists and is not a regular file, or when no file
  /// can be created beside it.
  static bool open(const std::filesystem::path& target, ReplacementFile* out, std::string* error);

  ReplacementFile() = default;
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ~ReplacementFile();

  bool write(std::string_view bytes, std::string* error);
  /// Moves the new file over the target. `durable`: the data is on disk first
  /// and the folder is synced after, so the new name survives a power cut.
  bool commit(bool durable, std::string* error);

 private:
  void discard();
  int fd_ = -1;
  std::filesystem::path target_, temp_;
};

enum class NewFile { Written, Exists, Failed };

/// Writes `bytes` to a file that must not exist yet (created exclusively,
/// synced). On failure nothing is left and *error says why.
NewFile writeNewFile(const std::filesystem::path& file, std::string_view bytes, std::string* error);

/// Writes `bytes` as the new `target` through a ReplacementFile.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, bool durable, std::string* error);

}  // namespace eng
