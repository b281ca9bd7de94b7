// The yardstick for the page's drawn frame: a bare SDL2 program in the
// browser that draws 30 rotated sprites with SDL's software renderer into the
// canvas, one frame each time the measuring script calls bare_frame().
#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdio>

namespace {

SDL_Renderer* renderer = nullptr;
SDL_Texture* sprite = nullptr;
int frame = 0;

// A 96 x 96 ball with a soft edge, so blending does real work.
SDL_Texture* makeSprite() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 96, 96, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      float d = std::hypot(x - 47.5f, y - 47.5f) / 48.0f;
      Uint32 a = d >= 1 ? 0 : static_cast<Uint32>(255 * std::fmin(1.0f, (1 - d) * 4));
      px[y * 96 + x] = (a << 24) | (static_cast<Uint32>(x * 2) << 16) | (static_cast<Uint32>(y * 2) << 8) | 200;
    }
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
  SDL_FreeSurface(s);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void bare_frame() {
  SDL_SetRenderDrawColor(renderer, 40, 120, 200, 255);
  SDL_RenderClear(renderer);
  for (int i = 0; i < 30; ++i) {
    SDL_Rect at{(i % 6) * 150 + 20, (i / 6) * 120 + 20, 96, 96};
    SDL_RenderCopyEx(renderer, sprite, nullptr, &at, (frame * 3 + i * 12) % 360, nullptr, SDL_FLIP_NONE);
  }
  SDL_RenderPresent(renderer);
  ++frame;
}

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640, 0);
  renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) return 1;
  sprite = makeSprite();
  bare_frame();
  std::puts("First frame shown");
  return 0;
}
