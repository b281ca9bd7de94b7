/*
 * Answers what frames an art collection holds from the JSON descriptions alone, keeping each
 * result, good or failed, in cache_. A lookup runs from find to frames, which first takes in
 * whatever the preload worker read and then reads the file itself if the collection is still
 * unknown. The worker fills a map of its own and never touches cache_, so the cache needs no lock
 * between the two.
 */
#include "sprite2d/frame_catalog.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/json_read.h"
#include "sprite2d/atlas.h"

namespace s2d {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The type test must come first: get<double> throws on a value that is not a number.
bool positive(const json& v) { return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() > 0; }

// One frame's sizes; false when they are not sound.
bool readFrame(const json& j, FrameInfo& out) {
  if (!j.is_object() || !j.contains("w") || !j.contains("h") || !positive(j["w"]) || !positive(j["h"])) return false;
  out.width = j["w"].get<float>();
  out.height = j["h"].get<float>();
  // The pivot is optional and stays at the centre, 0.5 and 0.5, without one. Values outside 0 to 1
  // pass, which puts the pivot outside the frame.
  if (j.contains("pivot")) {
    const json& p = j["pivot"];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return false;
    out.pivotX = p[0].get<float>();
    out.pivotY = p[1].get<float>();
  }
  return true;
}

}  // namespace

FrameCatalog& FrameCatalog::of(eng::Engine& engine) { return engine.system<FrameCatalog>(); }

FrameCatalog::FrameCatalog(eng::Engine&) : dir_(eng::cookedDir() / "art") {}

FrameCatalog::Entry FrameCatalog::read(const fs::path& file) {
  Entry e;
  // Through the regular-file check: as a FIFO the start hung for ever, as a
  // link to /dev/zero memory grew by a GB a second.
  std::string text, why;
  eng::ReadResult read = eng::readRegularFile(file, kMaxAtlasDescriptionBytes, &text, &why);
  // Only text that was read is parsed; otherwise a discarded value stands in, and the tests for
  // Absent and Refused come first so that each keeps its own message.
  json doc = read == eng::ReadResult::Ok ? eng::parseJson(text) : json(json::value_t::discarded);
  if (read == eng::ReadResult::Absent) {
    e.error = file.string() + ": no such art collection";
  } else if (read == eng::ReadResult::Refused) {
    e.error = "atlas description " + why;
  } else if (doc.is_discarded() || !doc.is_object() || !doc.contains("frames") || !doc["frames"].is_object()) {
    e.error = file.string() + ": not an atlas description";
  } else {
    e.ok = true;
    // One unsound frame fails the whole collection, and the frames read before it are dropped
    // below. An empty "frames" object is accepted as a collection without frames.
    for (auto& [name, j] : doc["frames"].items()) {
      FrameInfo f;
      if (!readFrame(j, f)) {
        e.ok = false;
        e.error = file.string() + ": frame '" + name + "' has no sound size or pivot";
        break;
      }
      e.frames[name] = f;
    }
    if (!e.ok) e.frames.clear();
  }
  return e;
}

void FrameCatalog::preload() {
  // Does nothing once a preload is pending or any lookup has filled the cache. The names are
  // listed on the calling thread; the worker gets copies of them and of the directory, so it uses
  // nothing of this object.
  if (preloaded_.valid() || !cache_.empty()) return;
  try {
    preloaded_ = eng::WorkerResult<Entries>([dir = dir_, names = collections()] {
      Entries all;
      for (const std::string& name : names) all.emplace(name, read(dir / (name + ".json")));
      return all;
    });
  } catch (const std::system_error&) {
    // no thread to spare: each collection is read when first asked for
  }
}

const std::map<std::string, FrameInfo, std::less<>>* FrameCatalog::frames(const std::string& collection,
                                                                          std::string* error) {
  if (preloaded_.valid()) cache_.merge(preloaded_.take());  // what was read already stays
  auto it = cache_.find(collection);
  // A failed read is cached too, so later calls repeat its error without touching the disk, even
  // if the file has appeared since.
  if (it == cache_.end()) it = cache_.emplace(collection, read(dir_ / (collection + ".json"))).first;
  if (!it->second.ok) {
    if (error) *error = it->second.error;
    return nullptr;
  }
  // Entries are never erased and map nodes don't move, so this pointer holds as long as the
  // catalogue does.
  return &it->second.frames;
}

const FrameInfo* FrameCatalog::find(const std::string& collection, std::string_view frame, std::string* error) {
  auto* all = frames(collection, error);
  if (!all) return nullptr;
  auto it = all->find(frame);
  if (it == all->end()) {
    if (error) *error = "collection '" + collection + "' has no frame '" + std::string(frame) + "'";
    return nullptr;
  }
  return &it->second;
}

// Collection "hero" with frame "run" gives "art:hero/run", and without a frame "art:hero".
std::string FrameCatalog::noticeKey(const std::string& collection, std::string_view frame) {
  std::string key = "art:";
  key += collection;
  if (!frame.empty()) {
    key += '/';
    key += frame;
  }
  return key;
}

std::vector<std::string> FrameCatalog::collections() const {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a directory that can't be opened gives an empty list instead of throwing.
  for (auto& entry : fs::directory_iterator(dir_, ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace s2d
