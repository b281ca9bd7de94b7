#pragma once
// Run-time textures (eng::Texture) uploaded to one renderer: uploaded on
// first use, again when their pixels change, and freed once the game lets
// go of them.
#include <SDL.h>

#include <map>
#include <memory>

namespace eng {
class Texture;
}

namespace s2d {

class Backend;

class TextureCache {
 public:
  explicit TextureCache(const Backend& backend) : backend_(backend) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  /// The uploaded texture, or nullptr when it can't be made.
  SDL_Texture* get(const std::shared_ptr<eng::Texture>& texture);
  /// Frees uploads whose texture is gone; call once per drawn frame.
  void prune();

 private:
  struct Upload {
    std::weak_ptr<eng::Texture> source;
    SDL_Texture* texture = nullptr;
    uint64_t revision = 0;
  };
  const Backend& backend_;
  std::map<const eng::Texture*, Upload> uploads_;
};

}  // namespace s2d
