// Translucent fills blended straight into the surface: the very bytes SDL's
// own blended fill gives, in the formats a window or the off-screen frame has.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sprite2d/render/software/blend_fill.h"
#include "sprite2d/render/software/software_backend.h"
#include "render_fixture.h"
#include "sprite2d/render/quad.h"
#include "sprite2d/render/renderer.h"

namespace {

// A pixel buffer and a software renderer that draws into it, filled with noise from a seed. Two
// built with the same format, size and seed start byte for byte equal, so a later difference comes
// from the drawing. It owns both handles, so pass it by pointer or reference: a copy would release
// them twice.
struct Surface {
  SDL_Surface* s;
  // Declared after the surface because members initialise in this order and the renderer is
  // created from the surface.
  SDL_Renderer* sdl;
  Surface(Uint32 format, int w, int h, unsigned seed)
      : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)), sdl(SDL_CreateSoftwareRenderer(s)) {
    std::mt19937 rng(seed);
    auto* p = static_cast<Uint8*>(s->pixels);
    for (int i = 0; i < s->pitch * h; ++i) p[i] = static_cast<Uint8>(rng());
  }
  // The renderer goes first, as it draws into the surface.
  ~Surface() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(s);
  }
  // Copies whole rows by pitch, so a stray write into row padding would show in a comparison too.
  std::vector<Uint8> bytes() const {
    auto* p = static_cast<const Uint8*>(s->pixels);
    return {p, p + s->pitch * s->h};
  }
};

struct Case {
  Uint32 format;
  SDL_Color colour;
  SDL_Rect rect;  // partly off the surface in some cases
};

TEST(BlendFill, GivesSdlsBytesForEveryFormatAndColour) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // Rectangles that overhang test the clipping to 97 x 61: {-10, 7, 60, 80} leaves x 0 to 49 and y
  // 7 to 60, which is 50 x 54 pixels.
  const Case cases[] = {
      {SDL_PIXELFORMAT_ARGB8888, {5, 26, 51, 140}, {0, 0, 97, 61}},      // a panel's shade, the whole surface
      {SDL_PIXELFORMAT_RGB888, {5, 26, 51, 140}, {-10, 7, 60, 80}},      // a window under X, depth 24
      {SDL_PIXELFORMAT_BGR888, {5, 26, 51, 140}, {-10, 7, 60, 80}},      // the browser's canvas
      {SDL_PIXELFORMAT_ARGB8888, {255, 138, 0, 254}, {3, 3, 33, 1}},     // nearly opaque, one row
      {SDL_PIXELFORMAT_ABGR8888, {200, 10, 90, 1}, {50, 40, 90, 90}},    // nearly clear
      {SDL_PIXELFORMAT_ARGB8888, {255, 255, 255, 128}, {11, 0, 3, 61}},  // narrower than four pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetPixelFormatName(c.format) + std::string(" alpha ") + std::to_string(c.colour.a));
    Surface bySdl(c.format, 97, 61, 7), direct(c.format, 97, 61, 7);
    // A renderer's default mode is no blending, which would overwrite the noise instead of mixing
    // with it.
    SDL_SetRenderDrawBlendMode(bySdl.sdl, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(bySdl.sdl, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
    SDL_RenderFillRect(bySdl.sdl, &c.rect);
    // SDL batches draw commands, so the pixels are only up to date after a flush.
    SDL_RenderFlush(bySdl.sdl);
    s2d::BlendFill fills;
    ASSERT_TRUE(fills.fill(direct.s, c.rect, c.colour));
    EXPECT_TRUE(bySdl.bytes() == direct.bytes());
    // A fresh surface from the same seed gives the starting bytes. Without this check, two fills
    // that both drew nothing would pass as equal.
    EXPECT_NE(Surface(c.format, 97, 61, 7).bytes(), direct.bytes()) << "something was drawn";
  }
}

// A 16-bit surface and a null one are both refused with false, which tells the caller that the
// fill is still to be drawn.
TEST(BlendFill, LeavesWhatItCannotMatchToSdl) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 16, SDL_PIXELFORMAT_RGB565);
  s2d::BlendFill fills;
  EXPECT_FALSE(fills.fill(s, {0, 0, 8, 8}, {10, 20, 30, 128}));
  EXPECT_FALSE(fills.fill(nullptr, {0, 0, 8, 8}, {10, 20, 30, 128}));
  SDL_FreeSurface(s);
}

// Through the painter: queued copies land first, the fill keeps to the clip.
TEST(BlendFill, PainterBlendsOverWhatIsQueuedWithinItsClip) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // Three equal starts: one stays untouched as the reference, the other two get the same drawing.
  Surface before(SDL_PIXELFORMAT_ARGB8888, 120, 80, 3), bySdl(SDL_PIXELFORMAT_ARGB8888, 120, 80, 3),
      direct(SDL_PIXELFORMAT_ARGB8888, 120, 80, 3);
  for (Surface* t : {&bySdl, &direct}) {
    SDL_Texture* tex = SDL_CreateTexture(t->sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 30, 30);
    std::vector<Uint32> px(30 * 30, 0xff20c040u);
    SDL_UpdateTexture(tex, nullptr, px.data(), 30 * 4);
    SDL_Rect clip{10, 5, 100, 60};
    SDL_RenderSetClipRect(t->sdl, &clip);
    // The direct fill option is the only difference between the two passes.
    s2d::SoftwareBackend out(t->sdl, t->s, {.scaledCopies = true, .directFills = t == &direct});
    out.leaveOutCovered(false);
    out.beginFrame(120, 80);
    s2d::Painter p{out, clip};
    s2d::Quad q;
    q.texture = tex;
    q.source = {0, 0, 30, 30};
    q.at = {40, 40};
    q.width = q.height = 30;
    p.draw(q);
    // Covers the whole frame, so it also overlaps the quad queued before it. Blended too early, it
    // would leave the quad unshaded and the bytes would differ.
    p.fill(0, 0, 120, 80, {0.02f, 0.1f, 0.2f, 0.55f});
    // Fractional edges make both paths round to the same pixels.
    p.fill(20.4f, 10.6f, 50, 20, {1, 1, 1, 0.3f});
    SDL_RenderFlush(t->sdl);
    SDL_DestroyTexture(tex);
  }
  EXPECT_TRUE(bySdl.bytes() == direct.bytes());
  // Byte 0 belongs to pixel (0, 0), left of the clip's x 10 and above its y 5.
  EXPECT_EQ(direct.bytes()[0], before.bytes()[0]) << "outside the clip";
  // Pixel (60, 40) at four bytes each: (40 * 120 + 60) * 4 = 19440.
  EXPECT_NE(direct.bytes()[(40 * 120 + 60) * 4], before.bytes()[(40 * 120 + 60) * 4]) << "inside the clip";
}

}  // namespace

namespace {

using render_test::RenderTest;

// A window's software renderer blends into the window's own surface (no
// alpha channel there): the frame it shows is the screenshot's, pixel for pixel.
TEST_F(RenderTest, AWindowShowsTheSameShadedFrameAsTheScreenshot) {
  load(R"({"objects": [
    {"name": "Cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Sky", "position": [0, 1.7, 5], "components": [{"type": "Sprite", "collection": "pool", "frame": "sky"}]},
    {"name": "Sun", "position": [3.4, 2.3, 4], "components": [{"type": "Sprite", "collection": "pool", "frame": "sun"}]},
    {"name": "Panel", "components": [{"type": "Canvas"}], "children": [
      {"name": "Shade", "components": [{"type": "RectTransform", "size": [960, 640]},
                                       {"type": "Image", "color": [0.02, 0.1, 0.2, 0.55]}]},
      {"name": "Card", "components": [{"type": "RectTransform", "size": [640, 440]},
                                      {"type": "Image", "collection": "ui", "frame": "panel"}]},
      {"name": "Badge", "position": [100, 30], "components": [{"type": "RectTransform", "size": [41, 23]},
                                                             {"type": "Image", "color": [1, 0.54, 0, 0.7]}]}]}]})");
  frames(1);
  const SDL_Surface* shot = draw().pixels();
  SDL_Window* window = SDL_CreateWindow("w", 0, 0, 960, 640, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  {
    // Scoped so that this renderer is gone before the SDL renderer it was built on is destroyed.
    s2d::Renderer renderer(sdl);
    renderer.draw(e());
    SDL_RenderFlush(sdl);
    // The surface belongs to the window, so it is not freed here.
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    ASSERT_NE(shown, nullptr);
    int off = 0;
    for (int y = 0; y < 640; ++y)
      for (int x = 0; x < 960; ++x) {
        Uint8 r, g, b, a, sr, sg, sb, sa;
        auto at = [x, y](const SDL_Surface* s) {
          // Rows are stepped in bytes by pitch, then indexed as 32-bit pixels.
          return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
        };
        // Each pixel is decoded with its own surface's format, since the channel layouts may
        // differ.
        SDL_GetRGBA(at(shown), shown->format, &r, &g, &b, &a);
        SDL_GetRGBA(at(shot), shot->format, &sr, &sg, &sb, &sa);
        // Adds one per differing pixel, however many channels differ. Alpha is left out because a
        // format without it reads as 255.
        off += r != sr || g != sg || b != sb;
      }
    EXPECT_EQ(off, 0) << "pixels unlike the screenshot, in " << SDL_GetPixelFormatName(shown->format->format);
  }
  SDL_DestroyRenderer(sdl);
  SDL_DestroyWindow(window);
}

}  // namespace
