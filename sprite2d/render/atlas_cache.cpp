#include "sprite2d/render/atlas_cache.h"

#include "engine/platform.h"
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

// One core is left to the main thread; a two-core machine gets one worker.
size_t workerCount() {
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
  SDL_Texture* texture = nullptr;  // locked while its pixels are written (a backend that writes in place)
  std::vector<char> staging;       // otherwise: the pixels until they are uploaded
  void* target = nullptr;
  int pitch = 0;
  bool ok = false;
  std::string error;

  void decode() {
    if (!target) {
      staging.resize(static_cast<size_t>(frame->rect.w) * static_cast<size_t>(frame->rect.h) * 4);
      target = staging.data();
      pitch = frame->rect.w * 4;
    }
    ok = atlas->decodeFrame(*frame, target, pitch, &error);
  }
};

AtlasCache::AtlasCache(const Backend& backend, std::filesystem::path artDir)
    : backend_(backend), dir_(std::move(artDir)) {}

AtlasCache::~AtlasCache() {
  for (auto& scale : open_)
    for (auto& [key, c] : scale)
      for (auto& [name, f] : c.frames) SDL_DestroyTexture(f.texture);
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

void AtlasCache::prepare(Job& job) {
  if (!backend_.writesInPlace()) return;
  // The texture is plain memory: the pixels go straight in.
  job.texture = backend_.makeTexture(job.frame->rect.w, job.frame->rect.h, true);
  if (job.texture && SDL_LockTexture(job.texture, nullptr, &job.target, &job.pitch) != 0) {
    SDL_DestroyTexture(job.texture);
    job.texture = nullptr;
    job.target = nullptr;
  }
}

void AtlasCache::finish(Job& job, const Report& report) {
  Collection& c = *job.owner;
  SDL_Texture* texture = job.texture;
  if (texture) SDL_UnlockTexture(texture);
  if (job.ok && !texture) {
    texture = backend_.makeTexture(job.frame->rect.w, job.frame->rect.h, false);
    if (texture && SDL_UpdateTexture(texture, nullptr, job.staging.data(), job.pitch) != 0) {
      SDL_DestroyTexture(texture);
      texture = nullptr;
    }
    if (!texture) job.error = job.collection + "x: frame " + job.frame->name + ": can't make a texture: " + SDL_GetError();
  }
  job.staging = {};
  if (texture && !job.ok) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  if (!texture) {
    c.failedFrames.insert(job.frame->name);
    report(c.atlas->collection(), "Art: " + job.error);
    return;
  }
  const AtlasFrame& f = *job.frame;
  c.frames[f.name] = {texture, SDL_Rect{0, 0, f.rect.w, f.rect.h}, f.width, f.height, f.pivotX, f.pivotY, f.opaque, f.core};
}

void AtlasCache::require(const Wanted& wanted, int scale, const Report& report) {
  std::vector<Job> work;
  for (const auto& [name, frame] : wanted) {
    Collection* c = collection(*name, scale, report);
    if (!c || c->frames.count(*frame) || c->failedFrames.count(*frame)) continue;
    const AtlasFrame* f = c->atlas->find(*frame);
    const auto same = [&](const Job& j) { return j.frame == f; };
    if (f && std::find_if(work.begin(), work.end(), same) == work.end())
      work.push_back(Job{.collection = keyOf(*name, scale), .owner = c, .atlas = &*c->atlas, .frame = f});
  }
  if (work.empty()) return;

  // The workers start at once and take each frame as soon as its texture is
  // made here: making a texture (its pages cleared, twice) and decoding the
  // frames before it go on side by side.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<size_t> done;
  size_t prepared = 0, next = 0;
  auto worker = [&] {
    std::unique_lock lock(mutex);
    while (next < work.size()) {
      if (next == prepared) {
        changed.wait(lock);
        continue;
      }
      Job& job = work[next++];
      lock.unlock();
      job.decode();
      lock.lock();
      done.push_back(static_cast<size_t>(&job - work.data()));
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
  for (size_t i = 0; i < work.size(); ++i) {
    prepare(work[i]);
    std::lock_guard lock(mutex);
    prepared = i + 1;
    changed.notify_all();
  }
  if (threads.empty()) worker();  // no thread to spare: one after the other, here
  // Each frame becomes a texture as soon as it is decoded, while others still decode.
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
  Job job{.collection = keyOf(collectionName, scale), .owner = c, .atlas = &*c->atlas, .frame = f};
  prepare(job);
  job.decode();
  finish(job, report);
  auto it = c->frames.find(name);
  return it == c->frames.end() ? nullptr : &it->second;
}

}  // namespace s2d
