#include "sprite2d/render/atlas_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "sprite2d/atlas.h"

namespace s2d {

namespace {

constexpr size_t kWorkers = 3;
// Pixels of atlases being decoded or uploaded at once. Each of those holds a
// second copy of its pixels until its texture is made, on top of the
// textures already made. 14 MB lets the two largest 1x atlases decode side by
// side and keeps a cold start that loads every atlas near 44 MB (48 allowed);
// large 2x atlases go one at a time.
constexpr uint64_t kBytesInFlight = 14u << 20;

std::string keyOf(std::string_view collection, int scale) {
  return std::string(collection) + "@" + std::to_string(scale);
}

// Width × height × 4 from the PNG's header, without decoding it; 0 when unreadable.
uint64_t pixelBytes(const std::filesystem::path& dir, const std::string& collection, int scale) {
  std::ifstream in(dir / (collection + "@" + std::to_string(scale) + "x.png"), std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
  auto be32 = [&](int at) {
    return uint64_t{h[at]} << 24 | uint64_t{h[at + 1]} << 16 | uint64_t{h[at + 2]} << 8 | h[at + 3];
  };
  return be32(16) * be32(20) * 4;
}

bool opaqueRect(const SDL_Surface* s, const SDL_Rect& r) {
  // The atlas surface is ARGB8888: alpha is the top byte.
  for (int y = r.y; y < r.y + r.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = r.x; x < r.x + r.w; ++x)
      if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}

}  // namespace

struct AtlasCache::Decoded {
  std::string collection;
  uint64_t bytes = 0;
  std::optional<Atlas> atlas;
  std::string error;
  std::map<std::string, SheetFrame, std::less<>> frames;
};

namespace {

void decode(const std::filesystem::path& dir, int scale, AtlasCache::Decoded& d) {
  d.atlas = Atlas::load(dir, d.collection, scale, &d.error);
  if (!d.atlas) return;
  for (const std::string& name : d.atlas->frameNames()) {
    const AtlasFrame* f = d.atlas->find(name);
    d.frames[name] = {f->rect, f->width, f->height, f->pivotX, f->pivotY, opaqueRect(d.atlas->surface(), f->rect)};
  }
}

}  // namespace

AtlasCache::AtlasCache(SDL_Renderer* renderer, std::filesystem::path artDir, bool nearest)
    : renderer_(renderer), dir_(std::move(artDir)), nearest_(nearest) {}

AtlasCache::~AtlasCache() {
  for (auto& [key, sheet] : sheets_) SDL_DestroyTexture(sheet.texture);
}

void AtlasCache::require(const std::set<std::string>& collections, int scale, const Report& report) {
  std::vector<Decoded> work;
  for (const std::string& c : collections) {
    std::string key = keyOf(c, scale);
    if (!sheets_.count(key) && !failed_.count(key))
      work.push_back({c, pixelBytes(dir_, c, scale), std::nullopt, {}, {}});
  }
  if (work.empty()) return;
  // Set up the PNG decoder once here, so the workers only read its state.
  IMG_Init(IMG_INIT_PNG);
  // Biggest first; a worker takes the first that fits the memory in flight.
  std::sort(work.begin(), work.end(), [](const Decoded& a, const Decoded& b) { return a.bytes > b.bytes; });

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bool> taken(work.size(), false);
  std::vector<size_t> done;
  size_t started = 0;
  uint64_t inFlight = 0;
  auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      if (started == work.size()) return;
      size_t pick = work.size();
      for (size_t i = 0; i < work.size() && pick == work.size(); ++i)
        if (!taken[i] && (inFlight == 0 || inFlight + work[i].bytes <= kBytesInFlight)) pick = i;
      if (pick == work.size()) {
        changed.wait(lock);
        continue;
      }
      taken[pick] = true;
      ++started;
      inFlight += work[pick].bytes;
      lock.unlock();
      decode(dir_, scale, work[pick]);
      lock.lock();
      done.push_back(pick);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (size_t n = 0; n < std::min(work.size(), kWorkers); ++n) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer threads to spare
    }
  }
  if (threads.empty()) {
    // No thread to spare: one after the other, here.
    for (Decoded& d : work) {
      decode(dir_, scale, d);
      upload(d, scale, report);
    }
    return;
  }

  // Each atlas becomes a texture as soon as it is decoded, while the others
  // still decode, and its decoded copy goes at once.
  for (size_t uploaded = 0; uploaded < work.size(); ++uploaded) {
    size_t i;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return !done.empty(); });
      i = done.front();
      done.erase(done.begin());
    }
    upload(work[i], scale, report);
    std::lock_guard lock(mutex);
    inFlight -= work[i].bytes;
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
}

void AtlasCache::upload(Decoded& d, int scale, const Report& report) {
  std::string key = keyOf(d.collection, scale);
  SDL_Texture* texture = d.atlas ? SDL_CreateTextureFromSurface(renderer_, d.atlas->surface()) : nullptr;
  if (d.atlas && !texture)
    d.error = d.collection + "@" + std::to_string(scale) + "x: can't make a texture: " + SDL_GetError();
  d.atlas.reset();  // the texture holds the pixels now
  if (!texture) {
    failed_.insert(key);
    report(d.collection, "Art: " + d.error);
    return;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, nearest_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  sheets_[key] = Sheet{texture, scale, std::move(d.frames)};
}

const Sheet* AtlasCache::sheet(std::string_view collection, int scale) const {
  auto it = sheets_.find(keyOf(collection, scale));
  return it == sheets_.end() ? nullptr : &it->second;
}

}  // namespace s2d
