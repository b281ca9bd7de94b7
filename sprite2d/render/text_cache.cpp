/*
 * Looks a text up by its key and, when it is not kept yet, unpacks it from the cooked file or
 * renders it live with SDL2_ttf. prepare can have a batch unpacked on a worker before the frame is
 * drawn; get and the next prepare collect it first, as the worker reads texts owned by cooked_ and
 * its results must be entries before the lookup. A damaged or mismatched cooked file is given up
 * as a whole, and texts not kept by then go live. endFrame moves on the frame count that decides
 * which entries are dropped.
 */
#include "sprite2d/render/text_cache.h"

#include "sprite2d/render/backend.h"

#include "engine/platform/sdl/big_blocks.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "sprite2d/render/font_file.h"

namespace s2d {

namespace {

constexpr uint64_t kKeepFrames = 120;  // about two seconds at 60 fps

}  // namespace

TextCache::TextCache(const Backend& backend, std::filesystem::path cooked, Library library)
    : backend_(backend), cookedFile_(std::move(cooked)), library_(library) {}

TextCache::~TextCache() {
  if (lookup_.valid()) lookup_.wait();
  // The unpacked batch becomes entries here, so it is taken before the loop that releases them,
  // and while cooked_, which the worker reads, still exists.
  takeAhead([](const std::string&) {});
  for (auto& [key, e] : entries_) release(e);
}

void TextCache::lookUpFont() {
  if (resolved_ || lookup_.valid()) return;
  lookup_ = std::async(std::launch::async, [library = library_] {
    Lookup l;
    l.path = findFontFile(&l.note);
    if (!l.path.empty()) l.ttf = library(&l.libraryError);
    return l;
  });
}

void TextCache::resolve(const Report& report) {
  if (resolved_) return;
  lookUpFont();
  // Blocks until the lookup is done. resolved_ is set whatever was found, so a failed lookup is
  // reported once and not repeated; fonts_ then stays null and render gives up early.
  found_ = lookup_.get();
  resolved_ = true;
  if (!found_.note.empty()) report("Text: " + found_.note);
  if (found_.path.empty()) return;
  if (!found_.ttf) {
    report("Text: " + found_.libraryError + ": texts that were not cooked are not drawn");
    return;
  }
  fonts_ = std::make_unique<FontSet>(*found_.ttf, found_.path);
}

// Reads the file on the first call and checks its font once: Unread becomes Unchecked or Unusable,
// Unchecked becomes Usable or Unusable. The pointer returned goes stale when cooked_ is cleared.
const textfile::Text* TextCache::cookedText(const std::string& key, const Report& report) {
  if (cookedState_ == Cooked::Unread) {
    std::string error;
    bool loaded = !cookedFile_.empty() && cooked_.load(cookedFile_, &error);
    if (!error.empty()) report("Text: " + error + ": texts are drawn live");
    cookedState_ = loaded && !cooked_.empty() ? Cooked::Unchecked : Cooked::Unusable;
  }
  if (cookedState_ == Cooked::Unchecked) {
    // The game's font without fontconfig when Debian's Comfortaa is there
    // (see findFontFile); otherwise wait for the lookup to know.
    FontStamp now;
    std::string picked = kComfortaaBold;
    if (!stampFontFile(picked, now)) {
      resolve(report);
      picked = found_.path;
      if (!stampFontFile(picked, now)) now = {};
    }
    const textfile::Contents& c = cooked_.contents();
    if (picked == c.fontPath && now == c.font) {
      cookedState_ = Cooked::Usable;
    } else {
      report("Text: " + cookedFile_.string() + " was cooked with " +
             (picked == c.fontPath ? "another version of " + c.fontPath
                                   : c.fontPath + ", the game's font is " + (picked.empty() ? "none" : picked)) +
             ": texts are drawn live");
      cookedState_ = Cooked::Unusable;
      cooked_.clear();
    }
  }
  return cookedState_ == Cooked::Usable ? cooked_.find(key) : nullptr;
}

bool TextCache::unpack(const textfile::Text& text, Entry& into, const Report& report) {
  const int w = static_cast<int>(text.width), h = static_cast<int>(text.height);
  const size_t bytes = size_t{text.width} * text.height * 4;
  std::string why;
  bool ok = false;
  if (backend_.keepsPictures()) {
    // Drawn from memory as the art is: no texture made and cleared first
    // (SDL makes one only if it draws the text itself, see textureOf).
    into.owned = std::shared_ptr<void>(SDL_malloc(bytes), SDL_free);
    if (!into.owned) {
      // Unlike bad cooked data, this leaves the cooked file in use: get renders just this text
      // live.
      report("Text: no memory for a " + std::to_string(w) + " x " + std::to_string(h) + " text");
      return false;
    }
    ok = textfile::unpack(text, into.owned.get(), &why);
    if (ok) into.picture = {static_cast<Uint32*>(into.owned.get()), w, h};
  } else {
    // Unpacked straight into the texture's own pixels where its rows are
    // packed: no scratch copy to fault in and free.
    into.texture = backend_.makeTexture(w, h, true);
    void* target = nullptr;
    int pitch = 0;
    if (!into.texture || SDL_LockTexture(into.texture, nullptr, &target, &pitch) != 0) {
      report(std::string("Text: can't make a texture: ") + SDL_GetError());
      release(into);
      return false;
    }
    if (pitch == w * 4) {
      ok = textfile::unpack(text, target, &why);
    } else {
      // The rows are padded and unpack writes packed ones, hence the scratch copy: for w = 100 and
      // a pitch of 512, row 2 goes from byte 800 to byte 1024, 400 bytes of it.
      std::vector<unsigned char> pixels(bytes);
      ok = textfile::unpack(text, pixels.data(), &why);
      for (int y = 0; ok && y < h; ++y)
        std::memcpy(static_cast<char*>(target) + static_cast<size_t>(y) * pitch,
                    pixels.data() + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    }
    SDL_UnlockTexture(into.texture);
  }
  if (!ok) {
    release(into);
    refuseCooked(text, why, report);
    return false;
  }
  into.width = w, into.height = h, into.cooked = true;
  return true;
}

// Entries already unpacked stay in use. The words shown are the key up to its first \x1f, copied
// out before cooked_ is cleared, since `text` lives there.
void TextCache::refuseCooked(const textfile::Text& text, const std::string& why, const Report& report) {
  std::string shown(text.key.substr(0, text.key.find('\x1f')));
  report("Text: " + cookedFile_.string() + ": \"" + shown + "\" is " + why + ": texts are drawn live");
  cookedState_ = Cooked::Unusable;
  cooked_.clear();
}

bool TextCache::prepare(const std::vector<Wanted>& texts, const Report& report) {
  takeAhead(report);
  bool live = false;
  size_t total = 0;
  std::vector<Ahead> ahead;
  std::vector<size_t> at;  // each one's place in the block
  for (const Wanted& w : texts) {
    TextStyle style = textStyle(w.pixelSize, w.fill, w.outline);
    if (w.text->empty() || style.px == 0) continue;  // nothing to draw
    std::string key = textKey(*w.text, style);
    if (entries_.count(key)) continue;
    const textfile::Text* c = cookedText(key, report);
    if (!c) {
      live = true;
      continue;
    }
    if (std::any_of(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.key == key; })) continue;
    ahead.push_back({std::move(key), c, nullptr});
    at.push_back(total);
    // Rounded up so that each text starts at a multiple of 64 in the block: 10 x 5 pixels take 200
    // bytes, counted as (200 + 63) / 64 * 64 = 256.
    total += (size_t{c->width} * c->height * 4 + 63) / 64 * 64;
  }
#ifndef __EMSCRIPTEN__  // a page's thread runs only when it is joined: nothing to gain there
  // The worker writes plain memory, so the backend has to keep pictures: SDL textures belong to
  // the renderer's thread. A smaller batch is dropped here and get unpacks its texts one by one.
  if (total >= aheadBytes_ && backend_.keepsPictures()) startAhead(std::move(ahead), at, total);
#endif
  return live;
}

void TextCache::startAhead(std::vector<Ahead> ahead, const std::vector<size_t>& at, size_t total) {
  // One block, faulted in here before the worker writes to it: fresh huge
  // pages faulted in by two threads at once can stall both for milliseconds.
  std::shared_ptr<void> block(SDL_malloc(total), SDL_free);
  if (!block) return;  // each is unpacked when drawn
  eng::faultIn(block.get(), total);
  std::vector<std::pair<const textfile::Text*, Uint32*>> work;
  for (size_t i = 0; i < ahead.size(); ++i) {
    ahead[i].pixels = reinterpret_cast<Uint32*>(static_cast<char*>(block.get()) + at[i]);
    work.emplace_back(ahead[i].text, ahead[i].pixels);
  }
  try {
    // The worker holds bare pointers into the block and cooked_, so neither may go before
    // takeAhead has collected its result. problems[i] belongs to work[i], and so to ahead[i].
    aheadDone_ = eng::WorkerResult<std::vector<std::string>>([work = std::move(work)] {
      std::vector<std::string> problems(work.size());
      for (size_t i = 0; i < work.size(); ++i) textfile::unpack(*work[i].first, work[i].second, &problems[i]);
      return problems;
    });
  } catch (const std::system_error&) {
    return;  // no thread to spare: each is unpacked when drawn
  }
  // Set only once the worker has started, so a failed start leaves nothing for takeAhead to
  // collect.
  ahead_ = std::move(ahead);
  aheadBlock_ = std::move(block);
}

void TextCache::takeAhead(const Report& report) {
  if (!aheadDone_.valid()) return;
  std::vector<std::string> problems;
  try {
    problems = aheadDone_.take();
  } catch (const std::exception&) {
    // Gives each text a problem, so the loop below refuses the cooked file as it does for bad
    // data.
    problems.assign(ahead_.size(), "not unpacked");
  }
  std::vector<Ahead> ahead = std::move(ahead_);
  std::shared_ptr<void> block = std::move(aheadBlock_);
  for (size_t i = 0; i < ahead.size(); ++i) {
    if (!problems[i].empty()) {
      refuseCooked(*ahead[i].text, problems[i], report);  // none of them is used: every text is drawn live
      return;
    }
  }
  for (const Ahead& a : ahead) {
    Entry e;
    const int w = static_cast<int>(a.text->width), h = static_cast<int>(a.text->height);
    e.picture = {a.pixels, w, h};
    e.width = w, e.height = h, e.cooked = true;
    // Counts as used now, so a text unpacked but not drawn still stays for the usual time.
    e.lastUsed = frame_;
    // The batch's entries share the block, so its memory is freed when the last of them is
    // released.
    e.owned = block;
    entries_.emplace(a.key, std::move(e));
  }
  unpackedAhead_ += ahead.size();
}

void TextCache::release(Entry& e) {
  SDL_DestroyTexture(e.texture);
  SDL_DestroyTexture(e.picture.texture);
  e.texture = nullptr;
  e.picture = {};
  e.owned.reset();
}

SDL_Texture* TextCache::render(const std::string& text, const TextStyle& style, int* w, int* h,
                               const Report& report) {
  resolve(report);
  if (!fonts_) return nullptr;  // reported
  std::string error;
  SDL_Surface* surface = fonts_->render(text, style, &error);
  if (!error.empty()) report("Text: " + error);
  if (!surface) return nullptr;
  ++renderedLive_;
  SDL_Texture* t = SDL_CreateTextureFromSurface(backend_.sdl(), surface);
  *w = surface->w, *h = surface->h;
  SDL_FreeSurface(surface);
  if (t) backend_.adopt(t);  // unpack's textures come from the backend already set
  else report(std::string("Text: can't make a texture: ") + SDL_GetError());
  return t;
}

const TextCache::Entry* TextCache::get(const std::string& text, int px, eng::Color fill, eng::Color outline,
                                       const Report& report) {
  TextStyle style = textStyle(px, fill, outline);
  if (text.empty() || style.px == 0) return nullptr;
  std::string key = textKey(text, style);
  takeAhead(report);
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  Entry e;
  e.lastUsed = frame_;
  const textfile::Text* c = cookedText(key, report);
  if (!(c && unpack(*c, e, report))) {  // c is gone on failure
    e.texture = render(text, style, &e.width, &e.height, report);
    if (!e.texture) return nullptr;
  }
  // The pointer holds while other texts are added, since unordered_map does not move its elements;
  // it ends when endFrame drops the entry.
  return &entries_.emplace(std::move(key), e).first->second;
}

void TextCache::endFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // An entry last used at frame 10 is kept while frame_ is at most 130 and dropped by the call
    // that makes it 131.
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      release(it->second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace s2d
