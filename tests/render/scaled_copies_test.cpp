// Kept scaled copies: the same picture as stretching each frame, made once a
// size holds, and never served for a texture that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sprite2d/render/quad.h"
#include "sprite2d/render/scaled_copies.h"

namespace {

struct Target {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 120, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ~Target() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  std::vector<Uint32> pixels() const {
    auto* p = static_cast<const Uint32*>(surface->pixels);
    return {p, p + surface->w * surface->h};
  }
};

// A translucent gradient, so both the stretch and the blend show in the result.
SDL_Texture* gradient(SDL_Renderer* sdl) {
  SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 40, 20);
  std::vector<Uint32> px(40 * 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      px[y * 40 + x] = static_cast<Uint32>((x * 6) << 24 | (x * 6) << 16 | (y * 12) << 8 | 200);
  SDL_UpdateTexture(t, nullptr, px.data(), 40 * 4);
  return t;
}

// Draws the quad over a grey ground for `frames` frames and returns the last picture.
std::vector<Uint32> paint(Target& target, SDL_Texture* t, s2d::ScaledCopies* copies, int frames) {
  for (int i = 0; i < frames; ++i) {
    SDL_SetRenderDrawColor(target.sdl, 90, 90, 90, 255);
    SDL_RenderClear(target.sdl);
    s2d::Painter p{target.sdl, SDL_Rect{0, 0, 200, 120}, true};
    p.copies = copies;
    s2d::Quad q;
    q.texture = t;
    q.source = {0, 0, 40, 20};
    q.at = {100, 60};
    q.width = 130, q.height = 70;  // scaled up, unevenly
    q.color = {1, 0.8f, 0.6f, 0.7f};
    p.draw(q);
    if (copies) copies->endFrame();
  }
  return target.pixels();
}

TEST(ScaledCopies, DrawTheSamePictureAsStretchingEachFrame) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Target plain, kept;
  SDL_Texture* a = gradient(plain.sdl);
  SDL_Texture* b = gradient(kept.sdl);
  s2d::ScaledCopies copies;
  std::vector<Uint32> want = paint(plain, a, nullptr, 1);
  std::vector<Uint32> got = paint(kept, b, &copies, 3);
  EXPECT_EQ(copies.made(), 1);
  int off = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      int d = static_cast<int>((want[i] >> shift) & 0xff) - static_cast<int>((got[i] >> shift) & 0xff);
      if (d > 1 || d < -1) ++off;
    }
  }
  EXPECT_EQ(off, 0) << "channels more than one step away from the stretched picture";
  EXPECT_NE(want[60 * 200 + 100], 0xff5a5a5au) << "the quad was drawn";
  SDL_DestroyTexture(a);
  SDL_DestroyTexture(b);
}

TEST(ScaledCopies, CopyOnceASizeHoldsAndDropWhatIsNoLongerDrawn) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Target target;
  SDL_Texture* t = gradient(target.sdl);
  s2d::ScaledCopies copies;
  SDL_Rect all{0, 0, 40, 20};
  // A tween: a new size every frame is never copied.
  for (int w = 50; w < 60; ++w) {
    EXPECT_EQ(copies.get(target.sdl, t, all, w, 30), nullptr);
    copies.endFrame();
  }
  EXPECT_EQ(copies.made(), 0);
  // Settled: copied on the second frame, then reused.
  EXPECT_EQ(copies.get(target.sdl, t, all, 80, 30), nullptr);
  copies.endFrame();
  SDL_Texture* copy = copies.get(target.sdl, t, all, 80, 30);
  ASSERT_NE(copy, nullptr);
  copies.endFrame();
  EXPECT_EQ(copies.get(target.sdl, t, all, 80, 30), copy);
  EXPECT_EQ(copies.made(), 1);
  EXPECT_EQ(copies.bytes(), 80u * 30u * 4u);
  copies.endFrame();
  // A frame that does not draw it frees it.
  copies.endFrame();
  EXPECT_EQ(copies.bytes(), 0u);

  // A texture made after the old one is freed (possibly at its address) gets no old copy.
  copies.get(target.sdl, t, all, 80, 30);
  copies.endFrame();
  ASSERT_NE(copies.get(target.sdl, t, all, 80, 30), nullptr);
  copies.endFrame();
  SDL_DestroyTexture(t);
  SDL_Texture* next = gradient(target.sdl);
  EXPECT_EQ(copies.get(target.sdl, next, all, 80, 30), nullptr);
  copies.endFrame();
  SDL_DestroyTexture(next);
}

TEST(ScaledCopies, StayWithinTheirBudget) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Target target;
  SDL_Texture* t = gradient(target.sdl);
  s2d::ScaledCopies copies(100 * 100 * 4);
  SDL_Rect all{0, 0, 40, 20};
  for (int frame = 0; frame < 2; ++frame) {
    copies.get(target.sdl, t, all, 100, 60);
    copies.get(target.sdl, t, all, 90, 60);  // over the budget beside the first
    copies.endFrame();
  }
  EXPECT_EQ(copies.made(), 1);
  EXPECT_LE(copies.bytes(), 100u * 100u * 4u);
  SDL_DestroyTexture(t);
}

}  // namespace
