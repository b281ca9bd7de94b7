#pragma once
// Writing a surface as a PNG file. Our own small writer on zlib at a fast
// compression level: SDL_image's IMG_SavePNG takes 50 to 120 ms for one
// 960 x 640 frame here, more than a whole cold start may take.
#include <SDL.h>

#include <filesystem>
#include <string>

namespace s2d {

/// Writes an ARGB8888 surface as an 8-bit RGBA PNG; false with *error on failure.
bool writePng(const SDL_Surface* argb, const std::filesystem::path& file, std::string* error);

}  // namespace s2d
