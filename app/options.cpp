/*
 * Turns the words after the program name into an Options value, or into a one-line message when
 * one of them is wrong. The list is walked once from left to right, an option's value being the
 * word after it, and the first mistake ends the parse with no partial result. Fields start from
 * the defaults in the header, and a repeated option overwrites the earlier one. Scene names, paths
 * and the feed address pass through unchecked, so mistakes in them surface later. The help text is
 * written by hand and has to be kept in step with the parser.
 */
#include "app/options.h"

#include <charconv>

namespace app {

namespace {
template <class T>
bool parseNumber(const std::string& text, T& out) {
  // from_chars stops at the first character it can't use, so "12x" parses as 12 with end at the x
  // and is refused by the comparison below. Empty text and numbers too large for T come back as an
  // error in ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}
}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value so the loop doesn't read it as an option next. The word is taken
    // whatever it looks like: "--scene --headless" asks for a scene named "--headless".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        *error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--offline") o.offline = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--scene") {
      if (!value(v)) return std::nullopt;
      o.scene = v;
    } else if (a == "--script") {
      if (!value(v)) return std::nullopt;
      o.script = v;
    } else if (a == "--data") {
      if (!value(v)) return std::nullopt;
      o.dataDir = v;
    } else if (a == "--feed") {
      if (!value(v)) return std::nullopt;
      o.feed = v;
    } else if (a == "--renderer") {
      if (!value(v)) return std::nullopt;
      if (v != "auto" && v != "software" && v != "gpu") {
        *error = "--renderer takes auto, software or gpu, not '" + v + "'";
        return std::nullopt;
      }
      o.renderer = v;
    } else if (a == "--ads") {
      if (!value(v)) return std::nullopt;
      if (!(v.starts_with("http://") || v.starts_with("https://"))) {
        *error = "--ads needs an http or https address, not '" + v + "'";
        return std::nullopt;
      }
      o.ads = v;
    } else if (a == "--frames") {
      long n = 0;
      if (!value(v)) return std::nullopt;
      // parseNumber accepts "-5" for a signed type, hence the separate test.
      if (!parseNumber(v, n) || n < 0) {
        *error = "--frames needs a whole number of frames, not '" + v + "'";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--seed") {
      uint64_t n = 0;
      if (!value(v)) return std::nullopt;
      // from_chars takes no minus sign for an unsigned type, so "-1" is refused rather than
      // wrapped round.
      if (!parseNumber(v, n)) {
        *error = "--seed needs a whole number, not '" + v + "'";
        return std::nullopt;
      }
      o.seed = n;
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  return o;
}

std::string usage() {
  return "usage: dolphin [options]\n"
         "  --headless      no window and no audio device; every frame advances 1/60 s\n"
         "  --scene NAME    start in that scene instead of Main_Menu\n"
         "  --script FILE   drive the run with a script; the run ends when the script ends\n"
         "  --frames N      stop after N frames\n"
         "  --data DIR      folder of the saved progress (default: the per-user data folder)\n"
         "  --seed N        seed of the random source\n"
         "  --offline       the network counts as unreachable\n"
         "  --feed URL      address of the cross-promotion feed\n"
         "  --renderer R    the window draws with: auto (the GPU if there is a real one),\n"
         "                  software or gpu\n"
         "  --ads URL       address of the test ad server (default: the local one tools/play.sh starts)\n"
         "  --help, --version\n";
}

}  // namespace app
