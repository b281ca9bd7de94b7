#pragma once
// An off-screen 960 x 640 frame drawn by the software renderer: headless
// runs, screenshots, tests and benchmarks all draw through it with the same
// drawing code as the window.
#include <SDL.h>

#include <memory>
#include <string>

#include "sprite2d/render/renderer.h"

namespace eng {
class Engine;
}

namespace s2d {

class Offscreen {
 public:
  /// nullptr with *error set when the surface or renderer can't be made.
  /// `surface`, when given, is a frame makeSurface() made and is taken over.
  static std::unique_ptr<Offscreen> create(std::string* error, SDL_Surface* surface = nullptr);
  /// The frame's pixels alone (any thread: no renderer yet); nullptr with *error set.
  static SDL_Surface* makeSurface(std::string* error);
  ~Offscreen();
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;

  /// Draws the running scene into the frame.
  void draw(eng::Engine& engine);
  /// The last drawn frame, ARGB8888.
  const SDL_Surface* pixels() const { return surface_; }
  /// The pixel at logical screen point (x, y), y up, as 0xAARRGGBB.
  uint32_t pixelAt(int x, int y) const;
  /// Writes the last drawn frame as an RGB PNG.
  bool save(const std::string& file, std::string* error) const;
  Renderer& renderer() { return *renderer_; }

 private:
  Offscreen(SDL_Surface* s, SDL_Renderer* r);
  SDL_Surface* surface_;
  SDL_Renderer* sdl_;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace s2d
