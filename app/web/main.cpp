// The browser front end: the page's address gives the command line, saved
// progress lives in IndexedDB (IDBFS mounted at /prefs), and the browser's
// main loop runs one frame of the game per animation frame.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/frontend.h"
#include "app/options.h"
#include "app/runner.h"
#include "engine/audio/audio_system.h"
#include "engine/engine.h"
#include "engine/ui/graphics.h"
#include "sprite2d/render/letterbox.h"

extern "C" void dolphin_web_helpers();  // app/web/library.js: pulls in what SDL's audio calls

namespace {

constexpr const char* kDataDir = "/prefs";

std::unique_ptr<app::Options> gOptions;
std::unique_ptr<app::Session> gSession;
std::string gPrefsSaved;  // the prefs.json last copied to IndexedDB

std::string prefsText() {
  std::ifstream in(std::string(kDataDir) + "/prefs.json", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The prefs folder's files to IndexedDB. One copy at a time; a save during
// one is copied right after it.
void syncPrefs() {
  EM_ASM({
    if (!Module.syncPrefs) {
      Module.syncPrefs = function() {
        Module.prefsSaves = (Module.prefsSaves || 0) + 1;
        if (Module.prefsSyncing) { Module.prefsAgain = true; return; }
        Module.prefsSyncing = true;
        FS.syncfs(false, function(err) {
          Module.prefsSyncing = false;
          if (err) console.warn("Prefs: could not be saved in the browser's storage: " + err);
          if (Module.prefsAgain) { Module.prefsAgain = false; Module.syncPrefs(); }
        });
      };
    }
    Module.syncPrefs();
  });
}

// IDBFS lives in memory until synced: each save of prefs.json goes to
// IndexedDB at once, so a reload right after a level's end keeps its stars.
// The file is a few hundred bytes in memory: its text tells a save (two saves
// can fall in one clock tick).
void syncPrefsWhenSaved() {
  std::string now = prefsText();
  if (now == gPrefsSaved) return;
  gPrefsSaved = std::move(now);
  syncPrefs();
}

// The data the first frame did not need is fetched once it is shown (app/web/packs.js).
void afterFrame() {
  static bool first = true;
  if (first) EM_ASM({ Module.packsLater(); });
  first = false;
  syncPrefsWhenSaved();
}

void frame() {
  const bool more = gSession->tick();
  afterFrame();
  if (more) return;
  // The page stays, showing the last frame: the session (and its canvas) is kept.
  emscripten_cancel_main_loop();
  std::cout << "Run ended with status " << gSession->status() << std::endl;
}

}  // namespace

extern "C" {

/// Called by the page once IndexedDB's files are in: `args` is the command
/// line, one argument a line. `stepped`: no main loop; frames of exactly
/// 1/60 s run only when dolphin_frames asks (a test driving the page).
EMSCRIPTEN_KEEPALIVE int dolphin_start(const char* args, int stepped) {
  std::vector<std::string> list;
  std::string a;
  for (const char* p = args; *p; ++p) {
    if (*p == '\n') {
      list.push_back(a);
      a.clear();
    } else {
      a += *p;
    }
  }
  if (!a.empty()) list.push_back(a);
  list.insert(list.begin(), {"--data", kDataDir});
  std::string error;
  auto opts = app::parseOptions(list, &error);
  if (!opts) {
    std::cerr << "dolphin: " << error << std::endl;
    return 2;
  }
  gOptions = std::make_unique<app::Options>(*opts);
  gSession = std::make_unique<app::Session>(*gOptions, std::cout, std::cerr);
  if (gSession->status() >= 0) {
    std::cout << "Run ended with status " << gSession->status() << std::endl;
    return gSession->status();
  }
  gPrefsSaved = prefsText();
  // The start may have changed the folder already: a damaged prefs.json kept
  // aside and replaced by the defaults must reach IndexedDB too, or every
  // reload would find the damaged file again.
  syncPrefs();
  app::setFixedFrameTime(stepped != 0);
  // 0: the browser's own frame rate; the game holds its time to the real clock.
  if (!stepped) emscripten_set_main_loop(frame, 0, 0);
  return -1;
}

/// A stepped page's next `count` frames; how many ran (fewer once the run ended).
EMSCRIPTEN_KEEPALIVE int dolphin_frames(int count) {
  int ran = 0;
  while (ran < count && gSession && gSession->status() < 0) {
    gSession->tick();
    afterFrame();
    ++ran;
  }
  return ran;
}

/// Draws the current frame again without a step: the drawn frame alone, for bench/web.
EMSCRIPTEN_KEEPALIVE int dolphin_present() { return gSession && gSession->presentAgain() ? 1 : 0; }

/// Where a tap on the named object lands, in the page's CSS pixels from the
/// canvas's top-left ("x y"), or "" when it has no collider or UI element.
EMSCRIPTEN_KEEPALIVE const char* dolphin_tap_point(const char* name) {
  static std::string answer;
  answer.clear();
  eng::Engine* engine = gSession ? gSession->engine() : nullptr;
  eng::GameObject* o = engine ? engine->find(name) : nullptr;
  if (auto at = o ? engine->screenCentre(*o) : std::nullopt) {
    // The game letterboxed in the canvas's CSS box, whatever its pixels per CSS pixel.
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const eng::Vec2 css = s2d::Letterbox::fit(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)))
                              .toOutput({at->x, at->y});
    answer = std::to_string(css.x) + " " + std::to_string(css.y);
  }
  return answer.c_str();
}

/// The text a UI text of the named object shows ("" when none): what a
/// grown-up reads on the screen, for a test to answer.
EMSCRIPTEN_KEEPALIVE const char* dolphin_text(const char* name) {
  static std::string answer;
  eng::Engine* engine = gSession ? gSession->engine() : nullptr;
  eng::GameObject* o = engine ? engine->findAny(name) : nullptr;
  auto* text = o ? o->get<eng::ui::Text>() : nullptr;
  answer = text ? text->text : "";
  return answer.c_str();
}

/// Sounds the mixer holds now, paused ones too: what a test counts to see
/// that nothing piles up while the browser keeps the sound stopped.
EMSCRIPTEN_KEEPALIVE int dolphin_sounding() {
  eng::Engine* engine = gSession ? gSession->engine() : nullptr;
  return engine ? engine->system<eng::AudioSystem>().deviceVoices() : 0;
}

}  // extern "C"

int main() {
  // Every log line reaches the console as it is written.
  std::cout << std::unitbuf;
  dolphin_web_helpers();
  EM_ASM({
    // The packed font keeps the time of the file the texts were cooked with.
    try { FS.utime(UTF8ToString($0), $1 * 1000, $1 * 1000); } catch (e) { console.warn("Text: no packed font: " + e); }
    FS.mkdir("/prefs");
    FS.mount(IDBFS, {}, "/prefs");
    // The game starts with its saved progress and the art its first frame draws.
    var prefs = new Promise(function(done) {
      FS.syncfs(true, function(err) {
        if (err) console.warn("Prefs: the browser's storage could not be read: " + err);
        done();
      });
    });
    Promise.all([prefs, Module.packsFirst()]).then(function() { Module.dolphinStart(); });
  }, DOLPHIN_WEB_FONT, static_cast<double>(DOLPHIN_WEB_FONT_TIME));
  return 0;
}
