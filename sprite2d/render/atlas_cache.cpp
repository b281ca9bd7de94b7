#include "sprite2d/render/atlas_cache.h"

#include "engine/platform.h"
#include "engine/platform/sdl/big_blocks.h"
#include "sprite2d/render/backend.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace s2d {

namespace {

constexpr size_t kMostWorkers = 3;

std::string keyOf(std::string_view collection, int scale) {
  return std::string(collection) + "@" + std::to_string(scale);
}

size_t slotOf(int scale) { return scale == 2 ? 1 : 0; }

// Threads besides the main one, which decodes too: a two-core machine gets one.
size_t workerCount() {
  // The affinity mask counts the cores this process may run on: 8 give 7, clamped to 3 workers. If
  // the call fails, 2 cores are assumed.
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
  return std::clamp<size_t>(static_cast<size_t>(std::max(cores - 1, 1)), 1, kMostWorkers);
}

}  // namespace

struct AtlasCache::Job {
  std::string collection;  // collection@scale, for messages
  Collection* owner = nullptr;
  const Atlas* atlas = nullptr;
  const AtlasFrame* frame = nullptr;
  bool picture = false;      // into plain memory, kept as the frame's Picture
  Uint32* pixels = nullptr;  // then: where they go (set ahead, or allocated by decode)
  void* owned = nullptr;     // the block decode allocated for them, if it did
  std::vector<char> staging;  // otherwise: the pixels until they are uploaded
  bool ok = false;
  std::string error;

  void decode() {
    const size_t bytes = static_cast<size_t>(frame->rect.w) * static_cast<size_t>(frame->rect.h) * 4;
    void* target = nullptr;
    if (picture) {
      if (!pixels) {
        pixels = static_cast<Uint32*>(SDL_malloc(bytes ? bytes : 1));
        owned = pixels;
      }
      target = pixels;
    } else {
      staging.resize(bytes);
      target = staging.data();
    }
    if (!target) {
      error = collection + "x: frame " + frame->name + ": no memory for its pixels";
      return;
    }
    ok = atlas->decodeFrame(*frame, target, frame->rect.w * 4, &error);
  }
};

AtlasCache::AtlasCache(const Backend& backend, std::filesystem::path artDir)
    : backend_(backend), dir_(std::move(artDir)) {}

AtlasCache::~AtlasCache() {
  for (auto& scale : open_)
    for (auto& [key, c] : scale)
      for (auto& [name, f] : c.frames) {
        if (f.texture) SDL_DestroyTexture(f.texture);
        if (f.picture.texture) SDL_DestroyTexture(f.picture.texture);
      }
  for (void* block : blocks_) SDL_free(block);
}

size_t AtlasCache::loadedCount() const {
  size_t n = 0;
  for (auto& scale : open_)
    for (auto& [key, c] : scale) n += c.frames.size();
  return n;
}

void AtlasCache::preload(int scale) {
  if (preloaded_.valid() || (scale != 1 && scale != 2)) return;
  try {
    preloaded_ = eng::WorkerResult<Preloaded>([dir = dir_, scale] {
      Preloaded p;
      p.scale = scale;
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json") continue;
        std::string name = entry.path().stem().string();
        std::string error;
        if (std::optional<Atlas> atlas = Atlas::open(dir, name, scale, &error))
          p.atlases.emplace(std::move(name), std::move(*atlas));
      }
      return p;
    });
  } catch (const std::system_error&) {
    // no thread to spare: each collection opens when first asked for
  }
}

void AtlasCache::takePreloaded() {
  Preloaded p = preloaded_.take();
  const size_t slot = slotOf(p.scale);
  // One that failed is opened again when first asked for, which tells why
  // (or finds that it has arrived since).
  for (auto& [name, atlas] : p.atlases)
    if (!open_[slot].count(name) && !failed_[slot].count(name)) open_[slot][name].atlas = std::move(atlas);
}

bool AtlasCache::stillArriving(std::string_view name, int scale) const {
  return platform_ && platform_->stillArriving(dir_ / Atlas::pixelFileName(std::string(name), scale));
}

AtlasCache::Collection* AtlasCache::collection(std::string_view name, int scale, const Report& report) {
  if (preloaded_.valid()) takePreloaded();
  auto& open = open_[slotOf(scale)];
  if (auto it = open.find(name); it != open.end()) return &it->second;
  auto& failed = failed_[slotOf(scale)];
  if (failed.find(name) != failed.end()) return nullptr;
  // Only opened once its pixels are here; nothing is remembered meanwhile,
  // and the other scale's art stands in if it is here.
  if (stillArriving(name, scale)) {
    const int other = scale == 2 ? 1 : 2;
    return stillArriving(name, other) ? nullptr : collection(name, other, report);
  }
  std::string error;
  std::optional<Atlas> atlas = Atlas::open(dir_, std::string(name), scale, &error);
  if (!atlas) {
    failed.insert(std::string(name));
    report(std::string(name), "Art: " + error);
    return nullptr;
  }
  Collection& c = open[std::string(name)];
  c.atlas = std::move(atlas);
  return &c;
}

void AtlasCache::finish(Job& job, const Report& report) {
  Collection& c = *job.owner;
  const AtlasFrame& f = *job.frame;
  SDL_Texture* texture = nullptr;
  if (job.ok && !job.picture) {
    texture = backend_.makeTexture(f.rect.w, f.rect.h, false);
    if (texture && SDL_UpdateTexture(texture, nullptr, job.staging.data(), f.rect.w * 4) != 0) {
      SDL_DestroyTexture(texture);
      texture = nullptr;
    }
    if (!texture) {
      job.ok = false;
      job.error = job.collection + "x: frame " + f.name + ": can't make a texture: " + SDL_GetError();
    }
  }
  job.staging = {};
  if (job.owned && job.ok) blocks_.push_back(job.owned);
  if (!job.ok) {
    SDL_free(job.owned);
    c.failedFrames.insert(f.name);
    report(c.atlas->collection(), "Art: " + job.error);
    return;
  }
  SheetFrame& out = c.frames[f.name];
  out = {texture, SDL_Rect{0, 0, f.rect.w, f.rect.h}, f.width, f.height, f.pivotX, f.pivotY, f.opaque, f.core};
  if (job.picture) out.picture = {job.pixels, f.rect.w, f.rect.h};
}

void AtlasCache::require(const Wanted& wanted, int scale, const Report& report) {
  std::vector<Job> work;
  for (const auto& [name, frame] : wanted) {
    Collection* c = collection(*name, scale, report);
    if (!c || c->frames.count(*frame) || c->failedFrames.count(*frame)) continue;
    const AtlasFrame* f = c->atlas->find(*frame);
    const auto same = [&](const Job& j) { return j.frame == f; };
    if (f && std::find_if(work.begin(), work.end(), same) == work.end())
      work.push_back(Job{.collection = keyOf(*name, scale), .owner = c, .atlas = &*c->atlas, .frame = f,
                         .picture = backend_.keepsPictures()});
  }
  if (work.empty()) return;

  // The biggest first, so that none starts last.
  std::stable_sort(work.begin(), work.end(), [](const Job& a, const Job& b) {
    return static_cast<long>(a.frame->rect.w) * a.frame->rect.h > static_cast<long>(b.frame->rect.w) * b.frame->rect.h;
  });
  // Pictures: their pixels in one block, faulted in here before any worker
  // writes to it. Then no thread but this one clears a page, and none waits
  // on another's fault: fresh huge pages faulted in by several threads at
  // once took 5 ms here, by one 0.3 ms.
  if (work.front().picture) {
    size_t total = 0;
    std::vector<size_t> at;
    for (const Job& j : work) {
      at.push_back(total);
      total += (static_cast<size_t>(j.frame->rect.w) * static_cast<size_t>(j.frame->rect.h) * 4 + 63) / 64 * 64;
    }
    if (auto* block = static_cast<char*>(SDL_malloc(total ? total : 1))) {
      eng::faultIn(block, total);
      blocks_.push_back(block);
      for (size_t i = 0; i < work.size(); ++i) work[i].pixels = reinterpret_cast<Uint32*>(block + at[i]);
    }
  }
  const size_t count = std::min(work.size(), workerCount() + 1);  // this thread decodes too

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<size_t> done;
  size_t next = 0;
  auto worker = [&] {
    std::unique_lock lock(mutex);
    while (next < work.size()) {
      Job& job = work[next++];
      lock.unlock();
      job.decode();
      lock.lock();
      done.push_back(static_cast<size_t>(&job - work.data()));
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (size_t n = 1; n < count; ++n) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer threads to spare
    }
  }
  worker();  // alongside them (all of it when no thread could start)
  // Each frame is taken in as soon as it is decoded, while others still decode.
  for (size_t finished = 0; finished < work.size(); ++finished) {
    size_t i;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return !done.empty(); });
      i = done.front();
      done.erase(done.begin());
    }
    finish(work[i], report);
  }
  for (std::thread& t : threads) t.join();
}

const SheetFrame* AtlasCache::frame(std::string_view collectionName, std::string_view name, int scale,
                                    const Report& report, bool* absent) {
  *absent = false;
  Collection* c = collection(collectionName, scale, report);
  if (!c) return nullptr;
  if (auto it = c->frames.find(name); it != c->frames.end()) return &it->second;
  const AtlasFrame* f = c->atlas->find(name);
  if (!f) {
    *absent = true;
    return nullptr;
  }
  if (c->failedFrames.count(name)) return nullptr;
  Job job{.collection = keyOf(collectionName, scale), .owner = c, .atlas = &*c->atlas, .frame = f,
          .picture = backend_.keepsPictures()};
  job.decode();
  finish(job, report);
  auto it = c->frames.find(name);
  return it == c->frames.end() ? nullptr : &it->second;
}

}  // namespace s2d
