#include "sprite2d/render/offscreen.h"

#include "engine/camera.h"
#include "sprite2d/render/png_file.h"

namespace s2d {

SDL_Surface* Offscreen::makeSurface(std::string* error) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(eng::kScreenWidth),
                                                  static_cast<int>(eng::kScreenHeight), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) *error = std::string("can't make an off-screen frame: ") + SDL_GetError();
  return s;
}

std::unique_ptr<Offscreen> Offscreen::create(std::string* error, SDL_Surface* surface) {
  SDL_Surface* s = surface ? surface : makeSurface(error);
  if (!s) return nullptr;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  if (!r) {
    *error = std::string("can't make a software renderer: ") + SDL_GetError();
    SDL_FreeSurface(s);
    return nullptr;
  }
  return std::unique_ptr<Offscreen>(new Offscreen(s, r));
}

Offscreen::Offscreen(SDL_Surface* s, SDL_Renderer* r)
    : surface_(s), sdl_(r), renderer_(std::make_unique<Renderer>(r, s)) {
  renderer_->setOutputSize(s->w, s->h);
}

Offscreen::~Offscreen() {
  renderer_.reset();  // its textures belong to the SDL renderer
  SDL_DestroyRenderer(sdl_);
  SDL_FreeSurface(surface_);
}

void Offscreen::draw(eng::Engine& engine) {
  renderer_->draw(engine);
  SDL_RenderFlush(sdl_);
}

uint32_t Offscreen::pixelAt(int x, int y) const {
  int row = surface_->h - 1 - y;
  if (x < 0 || x >= surface_->w || row < 0 || row >= surface_->h) return 0;
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) + row * surface_->pitch)[x];
}

// A window shows a frame without its alpha channel, which the blends leave a
// little short of opaque here and there: the screenshot is what the window shows.
bool Offscreen::save(const std::string& file, std::string* error) const {
  return writePng(surface_, file, error, PngAlpha::Drop);
}

}  // namespace s2d
