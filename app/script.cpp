/*
 * Turns script text into a list of commands, one per non-blank line, and tells how many frames a
 * timed command lasts. Each line loses its comment, is split on whitespace, and its first word
 * picks the branch that checks the arguments and fills one Command. Parsing stops at the first bad
 * line, so a caller gets the complete list or none of it. The range checks made while parsing are
 * what let framesOf convert to long without checking again.
 */
#include "app/script.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace app {

namespace {
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

template <class T>
bool number(const std::string& text, T& out) {
  // from_chars stops at the first character it can't use, so the end check is what rejects
  // trailing text: "1.5" read as a long stops at the dot and fails.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}
}  // namespace

long framesOf(const Command& c) {
  switch (c.kind) {
    // Rounds up, so a wait is not cut short: 0.51 s gives 30.6 and runs 31 frames. Taking off 1e-9
    // first keeps rounding error just above a whole number from adding a frame.
    case Command::Kind::Wait: return static_cast<long>(std::ceil(c.number * 60.0 - 1e-9));
    case Command::Kind::Frames: return static_cast<long>(c.number);
    default: return 0;
  }
}

// An empty or comment-only script is valid and gives an empty list, not nullopt. On success *error
// is left untouched.
std::optional<std::vector<Command>> parseScript(const std::string& text, std::string* error) {
  std::vector<Command> out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(lineNo) + ": " + what;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    // Counted before blank lines are skipped, so error messages match the line numbers of the
    // file.
    ++lineNo;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    auto w = words(raw);
    if (w.empty()) continue;
    Command c{};
    c.line = lineNo;
    const std::string& verb = w[0];
    auto argc = [&](size_t n) { return w.size() == n + 1; };
    if (verb == "wait") {
      double s = 0;
      constexpr double kMaxSeconds = static_cast<double>(kMaxFramesPerCommand) / 60;
      // from_chars accepts "nan" and "inf", and NaN would pass both range comparisons, hence the
      // isfinite test.
      if (!argc(1) || !number(w[1], s) || !std::isfinite(s) || s < 0 || s > kMaxSeconds)
        return fail("wait takes seconds from 0 to " + std::to_string(static_cast<long>(kMaxSeconds)) + ": wait S");
      c.kind = Command::Kind::Wait;
      c.number = s;
    } else if (verb == "frames") {
      long n = 0;
      if (!argc(1) || !number(w[1], n) || n < 0 || n > kMaxFramesPerCommand)
        return fail("frames takes a count from 0 to " + std::to_string(kMaxFramesPerCommand) + ": frames N");
      c.kind = Command::Kind::Frames;
      c.number = static_cast<double>(n);
    } else if (verb == "press" || verb == "move" || verb == "release") {
      auto pixel = [](const std::string& t, float& out) {
        return number(t, out) && std::isfinite(out) && std::fabs(out) <= kMaxPointerPixels;
      };
      if (!argc(2) || !pixel(w[1], c.x) || !pixel(w[2], c.y)) return fail(verb + " takes a screen point: " + verb + " X Y");
      c.kind = verb == "press" ? Command::Kind::Press : verb == "move" ? Command::Kind::Move : Command::Kind::Release;
    } else if (verb == "tap") {
      if (!argc(1)) return fail("tap takes an object name: tap NAME");
      c.kind = Command::Kind::Tap;
      c.name = w[1];
    } else if (verb == "key") {
      if (!argc(1) || w[1] != "back") return fail("the only key is back: key back");
      c.kind = Command::Kind::KeyBack;
    } else if (verb == "call") {
      if (!argc(2)) return fail("call takes an object and an operation: call NAME OP");
      c.kind = Command::Kind::Call;
      c.name = w[1];
      c.op = w[2];
    } else if (verb == "net") {
      if (!argc(1) || (w[1] != "on" && w[1] != "off")) return fail("net takes on or off");
      c.kind = Command::Kind::Net;
      c.on = w[1] == "on";
    } else if (verb == "screenshot") {
      if (!argc(1)) return fail("screenshot takes a file name: screenshot FILE");
      c.kind = Command::Kind::Screenshot;
      c.file = w[1];
    } else if (verb == "print") {
      if (!argc(1)) return fail("print takes prefs, scene or an object name");
      // The words prefs and scene win over objects of the same name.
      c.kind = w[1] == "prefs" ? Command::Kind::PrintPrefs : w[1] == "scene" ? Command::Kind::PrintScene : Command::Kind::PrintObject;
      c.name = w[1];
    } else if (verb == "quit") {
      if (!argc(0)) return fail("quit takes nothing");
      c.kind = Command::Kind::Quit;
    } else {
      return fail("unknown command '" + verb + "'");
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace app
