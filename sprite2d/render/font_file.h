#pragma once
// Finding the game's font at run time: the rounded Comfortaa (Debian's
// fonts-comfortaa), else DejaVu Sans, else whatever sans-serif the system has.
#include <string>

namespace s2d {

/// The font file's path, or empty when there is none; *note (when given) says
/// which fallback was taken.
std::string findFontFile(std::string* note);

}  // namespace s2d
