// A young child who only drags: presses on the pool, moves the finger and
// lets go, nothing else (no arrows, no jump button). It looks at the nearest
// ball or hoop as the screen showed it a moment ago, puts its finger there
// (missing by a random amount, anew each time it looks) and keeps it down
// until that task is gone, then lifts the finger and, a moment later, presses
// again for the next one.
// When the dolphin has come no nearer for a few seconds it lifts and presses
// again, as a child does when nothing happens.
// Each level is played for a number of seeds, in the real game, headless.
//
// Run: build/dolphin-dragplayer [--reaction MS] [--aim UNITS] [--seeds N] [--first-seed S] [--time S] [--levels 1,3,5] [--trace]
// Prints one row per level: runs finished in time, with three stars, the slowest.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/types.h"
#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "gameplay/game_manager.h"

namespace {

struct Options {
  int reactionMs = 500;
  float aim = 0.5f;
  int seeds = 20;
  int firstSeed = 1;
  float seconds = 90;
  std::vector<int> levels = {1, 2, 3, 4, 5, 6, 7, 8};
  bool trace = false;
};

struct Task {
  std::string name;
  float x, y;
};

// What the child saw in one frame.
struct Sight {
  eng::Vec3 fish;
  eng::Vec3 camera;
  std::vector<Task> tasks;
};

constexpr double kFrame = 1.0 / 60.0;
// The pool as a finger reaches it: clear of the arrows and buttons on the
// deck at the bottom and of the back arrow and the clock at the top.
constexpr float kPoolBottom = 115, kPoolTop = 560, kPoolLeft = 10, kPoolRight = 950;
constexpr float kBackRight = 110, kBackBottom = 540;

Sight look(eng::Engine& e) {
  Sight s;
  if (eng::GameObject* fish = e.find("fish")) s.fish = fish->position();
  if (eng::GameObject* cam = e.find("StageCamera")) s.camera = cam->position();
  for (eng::GameObject* o : e.findAllWithTag("ball")) s.tasks.push_back({o->name(), o->position().x, o->position().y});
  // A hoop is done once its back half has gone (some hoops stay in the scene).
  for (eng::GameObject* o : e.findAllWithTag("tube"))
    if (e.find(o->name() + "_b")) s.tasks.push_back({o->name(), o->position().x, o->position().y});
  return s;
}

struct Result {
  bool finished = false;
  double seconds = 0;
  int stars = 0;
};

Result play(int level, int seed, const Options& opt) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("dolphin-dragplayer-" + std::to_string(::getpid()) + "-" + std::to_string(level));
  std::filesystem::remove_all(dir);
  eng::EngineConfig c;
  c.seed = static_cast<uint64_t>(seed);
  c.dataDir = dir;
  c.sceneDirs = eng::sceneDirs();
  eng::Engine e(c);
  app::registerAllTypes(e.registry());
  int count = 0;
  const char* const* scenes = app::buildScenes(&count);
  e.setBuildList(std::vector<std::string>(scenes, scenes + count));
  const std::string scene = "Level_" + std::to_string(level);
  e.loadSceneNow(scene);

  // The child's own randomness: its aim, apart from the game's seed.
  std::mt19937 rng(static_cast<unsigned>(seed) * 7919u + static_cast<unsigned>(level));
  std::uniform_real_distribution<float> miss(-opt.aim, opt.aim);
  const int delay = std::max(1, static_cast<int>(std::lround(opt.reactionMs / 1000.0 / kFrame)));

  std::deque<Sight> seen;
  std::string aimedAt;
  eng::Vec2 error;
  int aimedFrame = 0;
  bool down = false;
  int waitUntil = 0;  // frames: the finger is up and the child not yet pressing again
  float best = 1e9f;  // nearest the dolphin came to the aimed task since the press
  int bestAt = 0;
  const int patience = static_cast<int>(5.0 / kFrame);
  const int frames = static_cast<int>(opt.seconds / kFrame);
  Result r;
  eng::Input& in = e.input();
  auto& set = game::GameManager::Instance(e).level(level);
  for (int f = 0; f < frames; ++f) {
    seen.push_back(look(e));
    if (static_cast<int>(seen.size()) > delay) seen.pop_front();
    const Sight& then = seen.front();
    if (static_cast<int>(seen.size()) == delay && !then.tasks.empty()) {
      const Task* near = &then.tasks.front();
      auto dist = [&](const Task& t) { return std::hypot(t.x - then.fish.x, t.y - then.fish.y); };
      for (const Task& t : then.tasks)
        if (dist(t) < dist(*near)) near = &t;
      bool aimedStillThere = std::any_of(then.tasks.begin(), then.tasks.end(),
                                         [&](const Task& t) { return t.name == aimedAt; });
      if (down && !aimedAt.empty() && !aimedStillThere) {
        // That one is done: lift the finger, then go for the next.
        in.release(in.pointer);
        down = false;
        aimedAt.clear();
        waitUntil = f + delay / 2;
      } else if (f >= waitUntil) {
        if (aimedAt.empty() || !aimedStillThere || (!down && near->name != aimedAt)) {
          aimedAt = near->name;
          error = {miss(rng), miss(rng)};
          aimedFrame = f;
        }
        // It looks again once per reaction time, and misses anew each time.
        if ((f - aimedFrame) % delay == delay - 1) error = {miss(rng), miss(rng)};
        const Task* t = near;
        for (const Task& k : then.tasks)
          if (k.name == aimedAt) t = &k;
        if (down && dist(*t) < best - 0.05f) {
          best = dist(*t);
          bestAt = f;
        }
        const bool impatient = down && f - bestAt > patience;
        if (impatient) {
          in.release(in.pointer);
          down = false;
          waitUntil = f + delay / 2;
        }
        // Where the target showed on the screen then, under the camera of then.
        float sx = (t->x + error.x - then.camera.x) * 100.0f + 480.0f;
        float sy = (t->y + error.y - then.camera.y) * 100.0f + 320.0f;
        sx = std::clamp(sx, kPoolLeft, kPoolRight);
        sy = std::clamp(sy, kPoolBottom, kPoolTop);
        if (sx < kBackRight && sy > kBackBottom) sy = kBackBottom;  // not on the back arrow
        if (impatient) {
        } else if (!down) {
          in.press({sx, sy});
          down = true;
          best = dist(*t);
          bestAt = f;
        } else {
          in.move({sx, sy});
        }
      }
    }
    e.step(kFrame);
    if (opt.trace && f % 30 == 0) {
      eng::GameObject* fish = e.find("fish");
      std::printf("  t=%5.1f fish=%6.2f,%6.2f finger=%s%4.0f,%4.0f aim=%s tasks=%d\n", f * kFrame,
                  fish ? fish->position().x : 0.0f, fish ? fish->position().y : 0.0f, down ? "down " : "up   ",
                  in.pointer.x, in.pointer.y, aimedAt.c_str(), set.tasks);
    }
    if (set.done) {
      r.finished = true;
      r.seconds = (f + 1) * kFrame;
      r.stars = e.prefs().getInt(scene + "_Stars");
      break;
    }
  }
  std::filesystem::remove_all(dir);
  return r;
}

std::vector<int> parseLevels(const char* s) {
  std::vector<int> out;
  for (const char* p = s; *p;) {
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p || n < 1 || n > 8) {
      std::fprintf(stderr, "dolphin-dragplayer: bad level list '%s'\n", s);
      std::exit(2);
    }
    out.push_back(static_cast<int>(n));
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "dolphin-dragplayer: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--reaction") opt.reactionMs = std::atoi(value());
    else if (a == "--aim") opt.aim = std::strtof(value(), nullptr);
    else if (a == "--seeds") opt.seeds = std::atoi(value());
    else if (a == "--first-seed") opt.firstSeed = std::atoi(value());
    else if (a == "--time") opt.seconds = std::strtof(value(), nullptr);
    else if (a == "--levels") opt.levels = parseLevels(value());
    else if (a == "--trace") opt.trace = true;
    else {
      std::fprintf(stderr, "usage: dolphin-dragplayer [--reaction MS] [--aim UNITS] [--seeds N] [--first-seed S] [--time S] "
                           "[--levels 1,3,5] [--trace]\n");
      return 2;
    }
  }
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::printf("drag-only player: %d ms reaction, aim within +-%.2f, seeds %d-%d, %.0f s allowed\n", opt.reactionMs,
              opt.aim, opt.firstSeed, opt.firstSeed + opt.seeds - 1, opt.seconds);
  std::printf("%-8s %9s %12s %9s  %s\n", "level", "finished", "three stars", "slowest", "seeds not finished");
  for (int level : opt.levels) {
    int finished = 0, three = 0;
    double slowest = 0;
    std::string missed;
    for (int seed = opt.firstSeed; seed < opt.firstSeed + opt.seeds; ++seed) {
      if (opt.trace) std::printf("Level_%d seed %d\n", level, seed);
      Result r = play(level, seed, opt);
      if (r.finished) {
        ++finished;
        three += r.stars == 3;
        slowest = std::max(slowest, r.seconds);
      } else {
        missed += (missed.empty() ? "" : " ") + std::to_string(seed);
      }
    }
    std::printf("Level_%d %5d/%-3d %9d/%-3d %7.1f s  %s\n", level, finished, opt.seeds, three, opt.seeds, slowest,
                missed.c_str());
    std::fflush(stdout);
  }
  return 0;
}
