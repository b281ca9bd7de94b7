#include "sprite2d/render/atlas_cache.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "sprite2d/atlas.h"

namespace s2d {

namespace {

constexpr size_t kMostWorkers = 3;
// Bytes of staging buffers at once, where the renderer needs its own upload
// (the GPU path): the two largest 1x atlases side by side, large 2x atlases
// one at a time. The software renderer takes the pixels straight into its
// textures and stages nothing.
constexpr uint64_t kBytesInFlight = 14u << 20;

std::string keyOf(std::string_view collection, int scale) {
  return std::string(collection) + "@" + std::to_string(scale);
}

// One core is left to the main thread, which makes the textures meanwhile;
// a two-core machine gets one worker.
size_t workerCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
  return std::clamp<size_t>(static_cast<size_t>(std::max(cores - 1, 1)), 1, kMostWorkers);
}

bool softwareRenderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

}  // namespace

struct AtlasCache::Decoded {
  std::string collection;
  std::optional<Atlas> atlas;
  std::string error;
  SDL_Texture* texture = nullptr;  // locked while its pixels are written
  std::vector<char> staging;       // GPU path: the pixels until they are uploaded
  void* target = nullptr;
  int pitch = 0;
  bool decoded = false;
  uint64_t stagingBytes() const {
    return atlas && target == nullptr ? static_cast<uint64_t>(atlas->width()) * atlas->height() * 4 : 0;
  }
};

AtlasCache::AtlasCache(SDL_Renderer* renderer, std::filesystem::path artDir, bool nearest)
    : renderer_(renderer), dir_(std::move(artDir)), nearest_(nearest), direct_(softwareRenderer(renderer)) {}

AtlasCache::~AtlasCache() {
  for (auto& [key, sheet] : sheets_) SDL_DestroyTexture(sheet.texture);
}

void AtlasCache::prepare(Decoded& d, int scale) {
  d.atlas = Atlas::open(dir_, d.collection, scale, &d.error);
  if (!d.atlas || !direct_) return;
  // The software renderer's texture is plain memory: the pixels go straight in.
  d.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, d.atlas->width(),
                                d.atlas->height());
  if (d.texture && SDL_LockTexture(d.texture, nullptr, &d.target, &d.pitch) != 0) {
    SDL_DestroyTexture(d.texture);
    d.texture = nullptr;
  }
  if (!d.texture) {
    d.error = keyOf(d.collection, scale) + "x: can't make a texture: " + SDL_GetError();
    d.atlas.reset();
  }
}

void AtlasCache::decode(Decoded& d) {
  if (!d.atlas) return;
  if (!d.target) {
    d.staging.resize(static_cast<size_t>(d.atlas->width()) * static_cast<size_t>(d.atlas->height()) * 4);
    d.decoded = d.atlas->decodeInto(d.staging.data(), d.atlas->width() * 4, &d.error);
  } else {
    d.decoded = d.atlas->decodeInto(d.target, d.pitch, &d.error);
  }
}

void AtlasCache::require(const std::set<std::string>& collections, int scale, const Report& report) {
  std::vector<Decoded> work;
  for (const std::string& c : collections) {
    std::string key = keyOf(c, scale);
    if (!sheets_.count(key) && !failed_.count(key)) work.push_back(Decoded{.collection = c});
  }
  if (work.empty()) return;
  for (Decoded& d : work) prepare(d, scale);
  // Biggest first; a worker takes the first that fits the staging memory.
  std::stable_sort(work.begin(), work.end(),
                   [](const Decoded& a, const Decoded& b) { return a.stagingBytes() > b.stagingBytes(); });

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
        if (!taken[i] && (inFlight == 0 || inFlight + work[i].stagingBytes() <= kBytesInFlight)) pick = i;
      if (pick == work.size()) {
        changed.wait(lock);
        continue;
      }
      taken[pick] = true;
      ++started;
      inFlight += work[pick].stagingBytes();
      lock.unlock();
      decode(work[pick]);
      lock.lock();
      done.push_back(pick);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (size_t n = 0; n < std::min(work.size(), workerCount()); ++n) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer threads to spare
    }
  }
  if (threads.empty()) {
    // No thread to spare: one after the other, here.
    for (Decoded& d : work) {
      decode(d);
      finish(d, scale, report);
    }
    return;
  }

  // Each atlas becomes a sheet as soon as it is decoded, while the others
  // still decode, and its staging copy goes at once.
  for (size_t finished = 0; finished < work.size(); ++finished) {
    size_t i;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return !done.empty(); });
      i = done.front();
      done.erase(done.begin());
    }
    const uint64_t staged = work[i].stagingBytes();
    finish(work[i], scale, report);
    std::lock_guard lock(mutex);
    inFlight -= staged;
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
}

void AtlasCache::finish(Decoded& d, int scale, const Report& report) {
  std::string key = keyOf(d.collection, scale);
  SDL_Texture* texture = d.texture;
  if (texture) SDL_UnlockTexture(texture);
  if (d.atlas && d.decoded && !texture) {
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, d.atlas->width(),
                                d.atlas->height());
    if (texture && SDL_UpdateTexture(texture, nullptr, d.staging.data(), d.atlas->width() * 4) != 0) {
      SDL_DestroyTexture(texture);
      texture = nullptr;
    }
    if (!texture) d.error = key + "x: can't make a texture: " + SDL_GetError();
  }
  d.staging = {};  // the texture holds the pixels now
  if (texture && !(d.atlas && d.decoded)) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  if (!texture) {
    failed_.insert(key);
    report(d.collection, "Art: " + d.error);
    d.atlas.reset();
    return;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, nearest_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  Sheet sheet{texture, scale, {}};
  for (const std::string& name : d.atlas->frameNames()) {
    const AtlasFrame* f = d.atlas->find(name);
    sheet.frames[name] = {f->rect, f->width, f->height, f->pivotX, f->pivotY, f->opaque};
  }
  sheets_[key] = std::move(sheet);
  d.atlas.reset();
}

const Sheet* AtlasCache::sheet(std::string_view collection, int scale) const {
  auto it = sheets_.find(keyOf(collection, scale));
  return it == sheets_.end() ? nullptr : &it->second;
}

}  // namespace s2d
