// Kept scaled copies: the same picture as stretching each frame, made once a
// size holds, a scratch reused while it does not, and never served for a
// texture that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sprite2d/render/quad.h"
#include "sprite2d/render/software/scaled_copies.h"
#include "sprite2d/render/software/software_backend.h"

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

// Draws a piece twice over a grey ground, one frame per width of the first
// (the second 60 pixels narrower), and returns the last picture.
// `made`: the copies the software backend made at held sizes.
std::vector<Uint32> paint(Target& target, SDL_Texture* t, bool copying, const std::vector<int>& widths,
                          int* made = nullptr) {
  s2d::SoftwareBackend out(target.sdl, nullptr, {.scaledCopies = copying, .directFills = true});
  out.leaveOutCovered(false);
  for (int width : widths) {
    SDL_SetRenderDrawColor(target.sdl, 90, 90, 90, 255);
    SDL_RenderClear(target.sdl);
    out.beginFrame(200, 120);
    s2d::Painter p{out, SDL_Rect{0, 0, 200, 120}};
    s2d::Quad q;
    q.texture = t;
    q.source = {0, 0, 40, 20};
    q.at = {100, 60};
    q.width = static_cast<float>(width), q.height = 70;  // scaled up, unevenly
    q.color = {1, 0.8f, 0.6f, 0.7f};
    p.draw(q);
    // Over the first: one scratch serves both in turn.
    q.at = {60, 40};
    q.width = static_cast<float>(width - 60), q.height = 44;
    p.draw(q);
    out.endFrame();
  }
  if (made) *made = out.copiesMade();
  return target.pixels();
}

TEST(ScaledCopies, DrawTheSamePictureAsStretchingEachFrame) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Target plain;
  SDL_Texture* a = gradient(plain.sdl);
  std::vector<Uint32> want = paint(plain, a, false, {130});
  EXPECT_NE(want[60 * 200 + 100], 0xff5a5a5au) << "the quad was drawn";
  const struct {
    std::vector<int> widths;
    int made;
  } cases[] = {
      {{130}, 0},                                     // first seen: stretched by SDL
      {{130, 130}, 2},                                // standing still: copied on its second frame
      {{127, 128, 129, 130}, 0},                      // growing: from the scratch
      {{126, 127, 128, 129, 130, 130, 130, 130}, 2},  // settled after moving: copied once held
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widths.size());
    Target kept;
    SDL_Texture* b = gradient(kept.sdl);
    int made = -1;
    std::vector<Uint32> got = paint(kept, b, true, c.widths, &made);
    EXPECT_EQ(made, c.made);
    EXPECT_TRUE(got == want) << "not the picture SDL stretches";
    SDL_DestroyTexture(b);
  }
  SDL_DestroyTexture(a);
}

TEST(ScaledCopies, StretchIntoOneScratchUntilASizeHoldsThenCopyAndDropWhatIsNoLongerDrawn) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Target target;
  SDL_Texture* t = gradient(target.sdl);
  s2d::ScaledCopies copies;
  SDL_Rect all{0, 0, 40, 20};
  // A pulse: a size every frame or two, all through one scratch texture that is never remade.
  EXPECT_EQ(copies.get(target.sdl, t, all, 60, 30).texture, nullptr) << "first seen: stretched by SDL";
  copies.endFrame();
  SDL_Texture* scratch = copies.get(target.sdl, t, all, 59, 30).texture;
  ASSERT_NE(scratch, nullptr);
  copies.endFrame();
  for (int w : {58, 58, 57, 55, 55, 56, 58, 59, 59, 58}) {
    s2d::ScaledCopies::Stretched s = copies.get(target.sdl, t, all, w, 30);
    EXPECT_EQ(s.texture, scratch);
    EXPECT_EQ(s.source.w, w);
    copies.endFrame();
  }
  EXPECT_EQ(copies.made(), 0);
  EXPECT_EQ(copies.bytes(), 59u * 30u * 4u);
  // Settled: copied once the size has held a while, then reused; the scratch goes.
  for (int i = 1; i < s2d::ScaledCopies::kHold; ++i) {
    EXPECT_EQ(copies.get(target.sdl, t, all, 52, 30).texture, scratch) << i;
    copies.endFrame();
  }
  SDL_Texture* copy = copies.get(target.sdl, t, all, 52, 30).texture;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, scratch);
  copies.endFrame();
  EXPECT_EQ(copies.get(target.sdl, t, all, 52, 30).texture, copy);
  EXPECT_EQ(copies.made(), 1);
  EXPECT_EQ(copies.bytes(), 52u * 30u * 4u);
  copies.endFrame();
  // A frame that does not draw it frees it.
  copies.endFrame();
  EXPECT_EQ(copies.bytes(), 0u);

  // A texture made after the old one is freed (possibly at its address) gets no old copy.
  for (int i = 0; i < s2d::ScaledCopies::kHold; ++i) {
    copies.get(target.sdl, t, all, 80, 30);
    copies.endFrame();
  }
  ASSERT_EQ(copies.made(), 2);
  SDL_DestroyTexture(t);
  SDL_Texture* next = gradient(target.sdl);
  copies.get(target.sdl, next, all, 80, 30);
  EXPECT_EQ(copies.made(), 2);
  copies.endFrame();
  SDL_DestroyTexture(next);
}

TEST(ScaledCopies, StayWithinTheirBudget) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Target target;
  SDL_Texture* t = gradient(target.sdl);
  const std::size_t budget = 2 * 100 * 60 * 4;  // the scratch and one copy
  s2d::ScaledCopies copies(budget);
  SDL_Rect all{0, 0, 40, 20};
  copies.get(target.sdl, t, all, 100, 60);
  copies.endFrame();
  for (int frame = 1; frame <= s2d::ScaledCopies::kHold; ++frame) {
    EXPECT_NE(copies.get(target.sdl, t, all, 100, 60).texture, nullptr);
    EXPECT_NE(copies.get(target.sdl, t, all, 90, 60).texture, nullptr) << "over the budget: from the scratch";
    EXPECT_LE(copies.bytes(), budget);
    copies.endFrame();
  }
  EXPECT_EQ(copies.made(), 1);
  EXPECT_EQ(copies.get(target.sdl, t, all, 300, 200).texture, nullptr) << "no room even for its scratch";
  EXPECT_LE(copies.bytes(), budget);
  SDL_DestroyTexture(t);
}

}  // namespace
