#pragma once
// What frames the cooked art collections hold and how big they are, read
// from <cooked>/art/<collection>.json without decoding any image, so
// switching a frame by name can be checked in a headless run at no cost.
// Each engine has its own (FrameCatalog::of), read when first asked.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/system.h"
#include "engine/worker_thread.h"

namespace eng {
class Engine;
}

namespace s2d {

struct FrameInfo {
  float width = 0, height = 0;         ///< world units
  float pivotX = 0.5f, pivotY = 0.5f;  ///< fractions of the frame from its top-left
};

class FrameCatalog : public eng::System {
 public:
  /// The engine's catalogue of the game's cooked art (eng::cookedDir()/art).
  static FrameCatalog& of(eng::Engine& engine);
  /// The game's cooked art, as an engine system.
  explicit FrameCatalog(eng::Engine& engine);
  explicit FrameCatalog(std::filesystem::path artDir) : dir_(std::move(artDir)) {}

  const std::filesystem::path& directory() const { return dir_; }
  /// The frames of a collection; nullptr (and *error) when it can't be read.
  const std::map<std::string, FrameInfo, std::less<>>* frames(const std::string& collection, std::string* error);
  const FrameInfo* find(const std::string& collection, std::string_view frame, std::string* error);
  /// The key under which a missing collection (empty frame) or frame is reported once.
  static std::string noticeKey(const std::string& collection, std::string_view frame = {});
  /// Every cooked collection's name, sorted.
  std::vector<std::string> collections() const;
  /// Reads every collection on a worker, so the first scene's sprites find
  /// theirs read; a collection asked for first waits for the rest of it.
  void preload();

 private:
  struct Entry {
    bool ok = false;
    std::string error;
    std::map<std::string, FrameInfo, std::less<>> frames;
  };
  using Entries = std::map<std::string, Entry, std::less<>>;
  static Entry read(const std::filesystem::path& file);
  std::filesystem::path dir_;
  Entries cache_;
  eng::WorkerResult<Entries> preloaded_;  // taken into cache_ at the first lookup
};

}  // namespace s2d
