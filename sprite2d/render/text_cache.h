#pragma once
// Texts as textures, kept by string, pixel size, colour and outline so a text
// that stays the same costs one copy a frame. A text the build cooked is
// unpacked from the cooked file; any other is rendered with SDL2_ttf, which is
// loaded (with the font lookup) on a worker the first time a frame needs it.
// Entries not drawn for a while are dropped (a running timer makes many).
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/worker_thread.h"
#include "sprite2d/render/cooked_texts.h"
#include "sprite2d/render/quad.h"
#include "sprite2d/render/text_render.h"

namespace s2d {

class TextCache {
 public:
  using Report = std::function<void(const std::string&)>;
  using Library = const TtfApi* (*)(std::string* error);

  /// `cooked`: the cooked texts file (none: every text is live). `library`
  /// opens SDL2_ttf (tests pass one that fails).
  explicit TextCache(const Backend& backend, std::filesystem::path cooked = {}, Library library = ttfLibrary);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  /// Starts loading SDL2_ttf and finding the font file on a worker thread;
  /// a live text waits for it.
  void lookUpFont();
  /// A text a frame is about to draw.
  struct Wanted {
    const std::string* text;
    int pixelSize;
    eng::Color fill, outline;
  };
  /// Before a frame is drawn, with every text it draws: true when one of
  /// them was not cooked (it needs SDL2_ttf). The cooked ones not unpacked
  /// yet are unpacked on a worker while the caller goes on (decoding the
  /// art), where there are at least aheadBytes() of them: a first start's
  /// panel. get() takes them when the frame draws them.
  bool prepare(const std::vector<Wanted>& texts, const Report& report);
  /// Below this many bytes of pixels, texts are unpacked where they are drawn.
  size_t aheadBytes() const { return aheadBytes_; }
  void setAheadBytes(size_t bytes) { aheadBytes_ = bytes; }
  /// Texts unpacked on a worker so far (for tests and benchmarks).
  size_t unpackedAhead() const { return unpackedAhead_; }

  struct Entry {
    SDL_Texture* texture = nullptr;  ///< nullptr: the text is its picture
    Picture picture;                 ///< a cooked text's pixels, where the backend keeps pictures
    int width = 0, height = 0;
    uint64_t lastUsed = 0;
    bool cooked = false;               ///< unpacked from the cooked file, not rendered here
    std::shared_ptr<void> owned;       ///< the picture's memory (its pixels may move into a texture)

    /// Where a quad finds this text's pixels.
    void into(Quad& q) const {
      q.texture = texture;
      q.picture = picture.pixels ? &picture : nullptr;
    }
  };
  /// The pixels of that text (white-free colour baked in; alpha is left to
  /// the caller), or nullptr for an empty text or no font. Problems go to `report`.
  const Entry* get(const std::string& text, int pixelSize, eng::Color fill, eng::Color outline, const Report& report);
  /// Drops entries that were not used for a while; call once per drawn frame.
  void endFrame();
  size_t size() const { return entries_.size(); }
  /// Texts rendered with SDL2_ttf so far (for tests and benchmarks).
  size_t renderedLive() const { return renderedLive_; }

 private:
  struct Lookup {
    std::string path, note;
    const TtfApi* ttf = nullptr;
    std::string libraryError;
  };
  void resolve(const Report& report);
  const textfile::Text* cookedText(const std::string& key, const Report& report);
  bool unpack(const textfile::Text& text, Entry& into, const Report& report);
  void refuseCooked(const textfile::Text& text, const std::string& why, const Report& report);
  void release(Entry& e);
  // Texts being unpacked on a worker, into one block of memory.
  struct Ahead {
    std::string key;
    const textfile::Text* text;
    Uint32* pixels;
  };
  void startAhead(std::vector<Ahead> ahead, const std::vector<size_t>& at, size_t total);
  void takeAhead(const Report& report);
  SDL_Texture* render(const std::string& text, const TextStyle& style, int* w, int* h, const Report& report);

  const Backend& backend_;
  std::filesystem::path cookedFile_;
  Library library_;
  std::future<Lookup> lookup_;
  bool resolved_ = false;
  Lookup found_;
  std::unique_ptr<FontSet> fonts_;

  enum class Cooked { Unread, Unchecked, Usable, Unusable };
  Cooked cookedState_ = Cooked::Unread;
  CookedTexts cooked_;
  std::unordered_map<std::string, Entry> entries_;
  std::vector<Ahead> ahead_;
  std::shared_ptr<void> aheadBlock_;
  eng::WorkerResult<std::vector<std::string>> aheadDone_;  // each text's problem, or ""
  size_t aheadBytes_ = 256 * 1024;
  size_t unpackedAhead_ = 0;
  uint64_t frame_ = 0;
  size_t renderedLive_ = 0;
};

}  // namespace s2d
