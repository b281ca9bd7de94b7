#pragma once
// Downloaded images (icons, creatives) into textures. Nothing from outside
// reaches a decoder before its bytes are checked: the format is told by its
// signature and only that format's decoder runs; every size a decoder would
// allocate (each GIF frame too) is read first and refused when too large; a
// PNG's compressed data is inflated against the size its header gives before
// the decoder sees it, so a small file cannot unpack into hundreds of MB.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/texture.h"

namespace eng {

class Engine;

struct ImageSize {
  int width = 0;
  int height = 0;
};

/// Starts loading the image decoder on a worker, so the first decodeImage
/// finds it in. decodeImage starts it too, and waits for it.
void startImageDecoder();

/// Width and height from a PNG, JPEG or GIF header (a GIF's logical screen);
/// nullopt for anything else.
std::optional<ImageSize> peekImageSize(std::string_view bytes);

/// Decodes a PNG, JPEG or GIF of at most maxSide × maxSide pixels; nullptr
/// and *why otherwise.
std::shared_ptr<Texture> decodeImage(std::string_view bytes, int maxSide, std::string* why);

/// Called with the texture, or nullptr and why not.
using ImageDone = std::function<void(std::shared_ptr<Texture>, const std::string& why)>;

/// decodeImage, on a worker when the image is large enough to take more than
/// a frame (small ones, and any when no thread can be made, decode at once).
/// `done` runs on the main thread: at once, or in a later frame's late step.
void decodeImageLater(Engine& engine, std::string bytes, int maxSide, ImageDone done);

}  // namespace eng
