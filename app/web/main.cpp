// The browser front end: the page's address gives the command line, saved
// progress lives in IndexedDB (IDBFS mounted at /prefs), and the browser's
// main loop runs one frame of the game per animation frame.
#include <emscripten.h>
#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/runner.h"
#include "engine/engine.h"

extern "C" void dolphin_web_helpers();  // app/web/library.js: pulls in what SDL's audio calls

namespace {

constexpr const char* kDataDir = "/prefs";

std::unique_ptr<app::Options> gOptions;
std::unique_ptr<app::Session> gSession;
time_t gPrefsSaved = 0;  // the prefs.json last copied to IndexedDB

// IDBFS lives in memory until synced: each save of prefs.json goes to
// IndexedDB at once, so a reload right after a level's end keeps its stars.
void syncPrefsWhenSaved() {
  struct stat st {};
  if (stat((std::string(kDataDir) + "/prefs.json").c_str(), &st) != 0 || st.st_mtime == gPrefsSaved) return;
  gPrefsSaved = st.st_mtime;
  EM_ASM({
    FS.syncfs(false, function(err) {
      if (err) console.warn("Prefs: could not be saved in the browser's storage: " + err);
    });
  });
}

void frame() {
  const bool more = gSession->tick();
  syncPrefsWhenSaved();
  if (more) return;
  // The page stays, showing the last frame: the session (and its canvas) is kept.
  emscripten_cancel_main_loop();
  std::cout << "Run ended with status " << gSession->status() << std::endl;
}

}  // namespace

extern "C" {

/// Called by the page once IndexedDB's files are in: `args` is the command
/// line, one argument a line.
EMSCRIPTEN_KEEPALIVE int dolphin_start(const char* args) {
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
  if (gSession->status() >= 0) return gSession->status();
  struct stat st {};
  if (stat((std::string(kDataDir) + "/prefs.json").c_str(), &st) == 0) gPrefsSaved = st.st_mtime;
  // 0: the browser's own frame rate; the game holds its time to the real clock.
  emscripten_set_main_loop(frame, 0, 0);
  return -1;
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
    FS.syncfs(true, function(err) {
      if (err) console.warn("Prefs: the browser's storage could not be read: " + err);
      Module.dolphinStart();
    });
  }, DOLPHIN_WEB_FONT, static_cast<double>(DOLPHIN_WEB_FONT_TIME));
  return 0;
}
