#pragma once
// Writing a surface as a PNG file. Our own small writer on zlib at a fast
// compression level: SDL_image's IMG_SavePNG takes 50 to 120 ms for one
// 960 x 640 frame here, more than a whole cold start may take.
#include <SDL.h>

#include <filesystem>
#include <string>

namespace s2d {

enum class PngAlpha {
  Keep,  ///< RGB when every pixel is opaque, RGBA otherwise
  Drop,  ///< RGB, the alpha channel left out: a frame as a window shows it
};

/// Writes an ARGB8888 surface as an 8-bit PNG; false with *error on failure.
bool writePng(const SDL_Surface* argb, const std::filesystem::path& file, std::string* error,
              PngAlpha alpha = PngAlpha::Keep);

}  // namespace s2d
