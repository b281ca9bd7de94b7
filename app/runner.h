#pragma once
// One run of the game: the engine, its front end, and the script or the
// player driving it.
#include <functional>
#include <iosfwd>

#include "app/options.h"

namespace eng {
class Registry;
}

namespace app {

/// Behaviour types a run registers beside the game's own (a test program's
/// diagnostic behaviours); the game itself passes none.
using MoreTypes = std::function<void(eng::Registry&)>;

/// Runs the game with these options; returns the exit status (0 normal end,
/// 2 bad arguments or script error, 1 any other failure).
int run(const Options& options, std::ostream& out, std::ostream& err, const MoreTypes& moreTypes = {});
/// Parses the command line and runs.
int runMain(int argc, char** argv, std::ostream& out, std::ostream& err, const MoreTypes& moreTypes = {});
/// Plain decimal for print lines: at most 3 decimals, no trailing zeros, never "-0".
std::string plainNumber(float v);

}  // namespace app
