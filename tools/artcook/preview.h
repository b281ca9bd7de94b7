#pragma once
// A contact sheet of a collection's frames, to look at the art while drawing it.
#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

namespace artcook {

/// Lays the frames out on a checkerboard (so transparency shows) and writes
/// the sheet as PNG. False with *error set when the file cannot be written.
bool writePreview(const std::vector<SDL_Surface*>& frames, const std::filesystem::path& file, std::string* error);

}  // namespace artcook
