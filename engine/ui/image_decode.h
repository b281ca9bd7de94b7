#pragma once
// Downloaded images (icons, creatives) into textures. The size is read from
// the file's header before anything is decoded, so a small file that claims
// a huge picture is refused without allocating it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/texture.h"

namespace eng {

struct ImageSize {
  int width = 0;
  int height = 0;
};

/// Starts loading the image decoder on a worker, so the first decodeImage
/// finds it in. decodeImage starts it too, and waits for it.
void startImageDecoder();

/// Width and height from a PNG, JPEG or GIF header; nullopt for anything else.
std::optional<ImageSize> peekImageSize(std::string_view bytes);

/// Decodes a PNG, JPEG or GIF of at most maxSide × maxSide pixels; nullptr
/// and *why otherwise.
std::shared_ptr<Texture> decodeImage(std::string_view bytes, int maxSide, std::string* why);

}  // namespace eng
