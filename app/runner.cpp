#include "app/runner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/frontend.h"
#include "app/script.h"
#include "app/types.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "flow/main_menu.h"
#include "sprite2d/frame_catalog.h"

namespace app {

// Prints at most three decimals with no padding: 1.5 gives "1.500" and then "1.5", while 100 gives
// "100.000" and then "100", because the trimming of zeros stops at the point. A value such as
// -0.0001 rounds to "-0.000", is trimmed to "-0" and ends as "0".
std::string plainNumber(float v) {
  if (!std::isfinite(v)) return v != v ? "nan" : (v > 0 ? "inf" : "-inf");
  // Room enough for the largest float, which has 39 digits before the point.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

namespace {

// Thrown by Run::execute and caught in run, which adds the script's name and exits with 2. It has
// no base class, so a handler for std::exception would not catch it.
struct ScriptError {
  int line;
  std::string message;
};

class Run {
 public:
  Run(const Options& o, eng::Engine& e, FrontEnd& fe, std::ostream& out, const std::vector<Command>* script)
      : opts_(o), engine_(e), fe_(fe), out_(out), script_(script) {}

  bool stopped() const { return stopped_; }

  /// Runs the script's commands up to and including the next frame (or one
  /// frame of play without a script); false once the run is over. A browser
  /// calls this once a frame; a script's waits and taps span that many calls.
  bool tick() {
    while (!stopped_) {
      if (pendingFrames_ > 0) {
        --pendingFrames_;
        frame();
        if (pendingFrames_ == 0 && releaseAt_) {
          engine_.input().release(*releaseAt_);
          releaseAt_.reset();
          pendingFrames_ = 1;
        }
        return !stopped_;
      }
      if (!script_) {
        frame();
        return !stopped_;
      }
      if (next_ >= script_->size()) {
        stopped_ = true;
        break;
      }
      execute((*script_)[next_++]);
    }
    return false;
  }

  /// One whole frame, with any queued script input.
  void frame() {
    if (stopped_) return;
    if (!fe_.pumpEvents(engine_)) {
      stopped_ = true;
      return;
    }
    {
      // What a frame sets is saved once, after the frame is shown: a first
      // start's panels set three keys in its first step, and each durable
      // write costs the best part of a millisecond.
      eng::Prefs::Batch saveOnce(engine_.prefs());
      engine_.step(fe_.frameSeconds());
      fe_.present(engine_);
    }
    ++frames_;
    if ((opts_.frames && frames_ >= *opts_.frames) || engine_.quitRequested()) stopped_ = true;
  }

  void execute(const Command& c) {
    eng::Input& in = engine_.input();
    switch (c.kind) {
      case Command::Kind::Wait:
      case Command::Kind::Frames: pendingFrames_ = framesOf(c); break;
      case Command::Kind::Press: in.press({c.x, c.y}); break;
      case Command::Kind::Move: in.move({c.x, c.y}); break;
      case Command::Kind::Release: in.release({c.x, c.y}); break;
      case Command::Kind::KeyBack: in.back = true; break;
      case Command::Kind::Tap: {
        eng::GameObject* o = engine_.find(c.name);
        if (!o) throw ScriptError{c.line, "tap: no active object named '" + c.name + "'"};
        auto centre = engine_.screenCentre(*o);
        if (!centre) throw ScriptError{c.line, "tap: object '" + c.name + "' has no collider or UI element to tap"};
        // Down for one frame, then up for one.
        in.press(*centre);
        pendingFrames_ = 1;
        releaseAt_ = *centre;
        break;
      }
      case Command::Kind::Call: {
        eng::GameObject* o = engine_.find(c.name);
        if (!o) throw ScriptError{c.line, "call: no active object named '" + c.name + "'"};
        if (!engine_.sendMessage(*o, c.op)) throw ScriptError{c.line, "call: nothing on '" + c.name + "' answers '" + c.op + "'"};
        break;
      }
      case Command::Kind::Net: engine_.setNetworkReachable(c.on); break;
      case Command::Kind::Screenshot: {
        std::string error;
        if (!fe_.screenshot(engine_, c.file, &error)) throw ScriptError{c.line, "screenshot: " + error};
        break;
      }
      case Command::Kind::PrintPrefs:
        for (auto& [k, v] : engine_.prefs().all()) out_ << "pref " << k << " " << v << "\n";
        break;
      case Command::Kind::PrintScene: out_ << "scene " << engine_.sceneName() << "\n"; break;
      case Command::Kind::PrintObject: {
        eng::GameObject* o = engine_.findAny(c.name);
        if (!o) {
          out_ << "object " << c.name << " missing\n";
          break;
        }
        eng::Vec3 p = o->position(), s = o->localScale();
        out_ << "object " << c.name << " active=" << (o->activeInHierarchy() ? 1 : 0) << " pos=" << plainNumber(p.x) << ","
             << plainNumber(p.y) << "," << plainNumber(p.z) << " scale=" << plainNumber(s.x) << "," << plainNumber(s.y) << ","
             << plainNumber(s.z) << " rot=" << plainNumber(o->eulerAngles().z) << "\n";
        break;
      }
      case Command::Kind::Quit: stopped_ = true; break;
    }
    // A printed line reaches a pipe or a file when it is printed, as a log line does.
    out_.flush();
  }

 private:
  const Options& opts_;
  eng::Engine& engine_;
  FrontEnd& fe_;
  std::ostream& out_;
  const std::vector<Command>* script_;  // nullptr: the player drives
  size_t next_ = 0;                     // the script's next command
  long pendingFrames_ = 0;              // frames the current command still runs
  std::optional<eng::Vec2> releaseAt_;  // a tap's release, after its frame down
  long frames_ = 0;
  bool stopped_ = false;
};

}  // namespace

struct Session::Parts {
  std::optional<std::vector<Command>> script;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<FrontEnd> fe;
  std::unique_ptr<Run> run;
};

Session::Session(const Options& opts, std::ostream& out, std::ostream& err, const MoreTypes& more)
    : opts_(opts), out_(out), err_(err) {
  status_ = begin(more);
  if (status_ >= 0) out_.flush();
}

Session::~Session() = default;

int Session::begin(const MoreTypes& moreTypes) {
  const Options& opts = opts_;
  std::ostream& out = out_;
  std::ostream& err = err_;
  if (opts.help) {
    out << usage();
    return 0;
  }
  if (opts.version) {
    out << "dolphin " << DOLPHIN_VERSION << "\n";
    return 0;
  }
  parts_ = std::make_unique<Parts>();
  std::optional<std::vector<Command>>& script = parts_->script;
  if (opts.script) {
    std::string text, error;
    switch (eng::readRegularFile(*opts.script, kMaxScriptBytes, &text, &error)) {
      case eng::ReadResult::Ok: break;
      case eng::ReadResult::Absent: err << "dolphin: can't read script " << *opts.script << ": no such file\n"; return 2;
      case eng::ReadResult::Refused: err << "dolphin: can't read script: " << error << "\n"; return 2;
    }
    script = parseScript(text, &error);
    if (!script) {
      err << "dolphin: script " << *opts.script << ": " << error << "\n";
      return 2;
    }
  }
  if (opts.headless) {
    // No display and no sound card: SDL's dummy drivers, as hints rather than
    // changes to the process's environment; a driver named in the environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }

  eng::EngineConfig config;
  config.headless = opts.headless;
  config.offline = opts.offline;
  config.seed = opts.seed ? *opts.seed
                          : (opts.headless ? 1u : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  config.dataDir = opts.dataDir ? std::filesystem::path(*opts.dataDir) : eng::defaultDataDir();
  config.sceneDirs = eng::sceneDirs();
  if (opts.feed) config.feedUrl = *opts.feed;
  if (opts.ads) config.adsUrl = *opts.ads;
  if (opts.headless) headlessServices(config);
  else windowServices(config);

  parts_->engine = std::make_unique<eng::Engine>(config);
  eng::Engine& engine = *parts_->engine;
  // Line by line, also into a pipe or a file: whoever watches the output
  // sees each line when the game writes it, not when the run ends.
  engine.log().setSink([&out](std::string_view line) {
    out << line << '\n';
    out.flush();
  });
  // The first scene and the art's catalogue are read on workers while the
  // front end starts. With a display, not before SDL's video is up: workers
  // running while it maps its dozen X libraries slowed it by more than they
  // saved (about 3 ms of a 25 ms window start under Xvfb).
  const auto prefetch = [&] {
    engine.prefetchScene(opts.scene);
    s2d::FrameCatalog::of(engine).preload();
  };
  const auto registerTypes = [&] {
    registerAllTypes(engine.registry());
    if (moreTypes) moreTypes(engine.registry());
    int count = 0;
    const char* const* scenes = buildScenes(&count);
    engine.setBuildList(std::vector<std::string>(scenes, scenes + count));
  };
  if (opts.headless) {
    prefetch();
    registerTypes();
  }

  std::unique_ptr<FrontEnd>& fe = parts_->fe;
  if (opts.headless) {
    const bool screenshots = script && std::any_of(script->begin(), script->end(), [](const Command& c) {
      return c.kind == Command::Kind::Screenshot;
    });
    fe = makeHeadlessFrontEnd(screenshots);
  } else {
    std::string error;
    const RendererChoice choice = opts.renderer == "software" ? RendererChoice::Software
                                  : opts.renderer == "gpu"    ? RendererChoice::Gpu
                                                              : RendererChoice::Auto;
    fe = makeWindowFrontEnd(engine, &error, choice, prefetch);
    if (!fe) {
      err << "dolphin: " << error << "\n";
      return 1;
    }
    // While the first scene's file is still being parsed on its worker.
    registerTypes();
  }
  // The sound switch holds from the first frame, whichever scene the run starts in.
  flow::applySavedSound(engine);
  try {
    engine.loadSceneNow(opts.scene);
  } catch (const eng::SceneError& e) {
    err << "dolphin: " << e.what() << "\n";
    return 1;
  }
  parts_->run = std::make_unique<Run>(opts, engine, *fe, out, script ? &*script : nullptr);
  return -1;
}

bool Session::tick() {
  if (status_ >= 0) return false;
  try {
    if (parts_->run->tick()) return true;
    status_ = 0;
  } catch (const ScriptError& e) {
    out_.flush();
    err_ << "dolphin: script " << *opts_.script << ": line " << e.line << ": " << e.message << "\n";
    status_ = 2;
    return false;
  }
  out_.flush();
  return false;
}

eng::Engine* Session::engine() { return parts_ ? parts_->engine.get() : nullptr; }

bool Session::presentAgain() {
  if (!parts_ || !parts_->fe || !parts_->engine) return false;
  parts_->fe->present(*parts_->engine);
  return true;
}

int run(const Options& opts, std::ostream& out, std::ostream& err, const MoreTypes& moreTypes) {
  Session session(opts, out, err, moreTypes);
  while (session.tick()) {
  }
  return session.status();
}

int runMain(int argc, char** argv, std::ostream& out, std::ostream& err, const MoreTypes& moreTypes) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opts = parseOptions(args, &error);
  if (!opts) {
    err << "dolphin: " << error << "\n";
    return 2;
  }
  return run(*opts, out, err, moreTypes);
}

}  // namespace app
