#pragma once
// One run of the game: the engine, its front end, and the script or the
// player driving it.
#include <functional>
#include <iosfwd>
#include <memory>

#include "app/options.h"

namespace eng {
class Engine;
class Registry;
}

namespace app {

/// Behaviour types a run registers beside the game's own (a test program's
/// diagnostic behaviours); the game itself passes none.
using MoreTypes = std::function<void(eng::Registry&)>;

/// A run one frame at a time, for a caller that owns the loop (the browser's
/// main loop); run() below drives one to its end.
class Session {
 public:
  /// Starts the run: reads the script, makes the engine and the front end and
  /// loads the first scene. A run that ends here (help, a bad script, no
  /// window) has its status at once.
  Session(const Options& options, std::ostream& out, std::ostream& err, const MoreTypes& more = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Runs up to and including the next frame; false once the run is over.
  bool tick();
  /// The exit status (see run()) once the run is over; -1 while it runs.
  int status() const { return status_; }
  /// The running engine; nullptr when the run ended before it was made.
  eng::Engine* engine();
  /// Draws and shows the current frame again, without a step (a drawn frame
  /// timed on its own); false when there is no front end.
  bool presentAgain();

 private:
  struct Parts;
  int begin(const MoreTypes& more);

  const Options& opts_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Parts> parts_;
  int status_ = -1;
};

/// Runs the game with these options; returns the exit status (0 normal end,
/// 2 bad arguments or script error, 1 any other failure).
int run(const Options& options, std::ostream& out, std::ostream& err, const MoreTypes& moreTypes = {});
/// Parses the command line and runs.
int runMain(int argc, char** argv, std::ostream& out, std::ostream& err, const MoreTypes& moreTypes = {});
/// Plain decimal for print lines: at most 3 decimals, no trailing zeros, never "-0".
std::string plainNumber(float v);

}  // namespace app
