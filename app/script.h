#pragma once
// Run scripts: one command a line, '#' starts a comment. The format is fixed (README.md, "Running headless").
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Command {
  enum class Kind { Wait, Frames, Press, Move, Release, Tap, KeyBack, Call, Net, Screenshot, PrintPrefs, PrintObject, PrintScene, Quit };
  Kind kind;
  int line = 0;
  double number = 0;          // wait seconds, frame count
  float x = 0, y = 0;         // pointer commands
  std::string name, op, file; // tap/call/print NAME, call OP, screenshot FILE
  bool on = false;            // net on/off
};

/// Limits: a script file is read only up to this size, and one wait or
/// frames command runs at most this many frames (a million seconds).
constexpr size_t kMaxScriptBytes = 8u << 20;
constexpr long kMaxFramesPerCommand = 60'000'000;
/// Pointer coordinates are screen pixels; far outside the screen is a typo.
constexpr float kMaxPointerPixels = 1e6f;

/// How many frames a wait or frames command runs (0 for the others).
long framesOf(const Command& c);

/// Parses a whole script; on the first bad line returns nullopt and sets
/// *error to "line N: ...".
std::optional<std::vector<Command>> parseScript(const std::string& text, std::string* error);

}  // namespace app
