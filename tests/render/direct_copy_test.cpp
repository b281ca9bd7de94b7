// Pieces drawn straight into the software renderer's surface against SDL's
// own drawing of them: straight copies byte for byte, in the formats a
// window, the browser's canvas or the off-screen frame has; turned ones at most a few pixels
// apart, along the piece's edges, where SDL's rotation rounds otherwise.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sprite2d/render/software/direct_copy.h"

namespace {

struct Frame {
  SDL_Surface* s;
  SDL_Renderer* sdl;
  Frame(Uint32 format, unsigned seed)
      : s(SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, format)), sdl(SDL_CreateSoftwareRenderer(s)) {
    std::mt19937 rng(seed);
    auto* p = static_cast<Uint8*>(s->pixels);
    for (int i = 0; i < s->pitch * s->h; ++i) p[i] = static_cast<Uint8>(rng());
    if (format == SDL_PIXELFORMAT_RGB888)  // what SDL's window surface holds there
      for (int i = 0; i < s->w * s->h; ++i) static_cast<Uint32*>(s->pixels)[i] |= 0xff000000u;
  }
  ~Frame() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(s);
  }
  const Uint32* pixels() const { return static_cast<const Uint32*>(s->pixels); }
};

// Every alpha, with runs of the fully clear and fully opaque a sprite's art has.
SDL_Texture* piece(SDL_Renderer* sdl, int w, int h) {
  SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  void* pixels = nullptr;
  int pitch = 0;
  SDL_LockTexture(t, nullptr, &pixels, &pitch);
  std::mt19937 rng(11);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Uint32 a = (x + y) % 9 < 3 ? 255u : (x * y) % 7 == 0 ? 0u : rng() & 255u;
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch)[x] = (rng() & 0xffffffu) | a << 24;
    }
  SDL_UnlockTexture(t);
  return t;
}

void lookOn(SDL_Texture* t, const s2d::DirectCopy::Look& l) {
  SDL_SetTextureColorMod(t, l.r, l.g, l.b);
  SDL_SetTextureAlphaMod(t, l.a);
  SDL_SetTextureBlendMode(t, l.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
}

const s2d::DirectCopy::Look kLooks[] = {
    {255, 255, 255, 255, true},   // plain
    {255, 255, 255, 204, true},   // faded
    {255, 230, 200, 255, true},   // tinted
    {90, 200, 30, 41, true},      // both
    {255, 255, 255, 255, false},  // an opaque frame
    {140, 168, 255, 255, false},  // an opaque frame, tinted
    {200, 230, 150, 77, false},   // the same with an alpha mod, which only a surface with alpha keeps
};

TEST(DirectCopy, StraightCopiesAreSdlsBytesInEveryFormatLookAndClip) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const SDL_Rect clips[] = {{0, 0, 160, 120}, {30, 20, 50, 40}};
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888,
                        SDL_PIXELFORMAT_BGR888})
    for (const auto& look : kLooks)
      for (const SDL_Rect& clip : clips) {
        SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(format) << " look " << int(look.r) << ","
                                        << int(look.g) << "," << int(look.b) << "," << int(look.a) << " blend "
                                        << look.blend << " clip " << clip.w);
        Frame bySdl(format, 3), direct(format, 3);
        SDL_Texture* a = piece(bySdl.sdl, 70, 50);
        SDL_Texture* b = piece(direct.sdl, 70, 50);
        lookOn(a, look);
        const SDL_Rect from{5, 3, 60, 44}, at{-10, 40, 60, 44};  // a part, over the left edge
        SDL_RenderSetClipRect(bySdl.sdl, &clip);
        SDL_RenderCopy(bySdl.sdl, a, &from, &at);
        SDL_RenderFlush(bySdl.sdl);
        s2d::DirectCopy copier;
        ASSERT_TRUE(copier.copy(direct.s, clip, s2d::DirectCopy::of(b), from, at.x, at.y, look));
        EXPECT_TRUE(std::equal(bySdl.pixels(), bySdl.pixels() + 160 * 120, direct.pixels()));
        SDL_DestroyTexture(a);
        SDL_DestroyTexture(b);
      }
}

TEST(DirectCopy, TurnedPiecesTakeSdlsPixelsButAlongTheirEdges) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const struct {
    double angle;
    float scale;
    int flip;
    SDL_FPoint pivot;  // fractions of the drawn size
  } cases[] = {
      {5, 1, 0, {0.5f, 0.5f}},     {30, 1, 0, {0.3f, 0.6f}},   {45, 1, SDL_FLIP_HORIZONTAL, {0.5f, 0.5f}},
      {90, 1, 0, {0.5f, 0.5f}},    {135, 1.3f, 0, {0.5f, 0.5f}}, {-20, 0.6f, SDL_FLIP_VERTICAL, {0.5f, 0.2f}},
      {200, 2.1f, 0, {0.5f, 0.5f}}, {0, 1, SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL, {0.5f, 0.5f}},
  };
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_BGR888})
  for (const auto& c : cases)
    for (const auto& look : {kLooks[0], kLooks[3]}) {
      SCOPED_TRACE(testing::Message() << SDL_GetPixelFormatName(format) << " angle " << c.angle << " scale "
                                      << c.scale << " flip " << c.flip << " tinted " << (look.a != 255));
      Frame bySdl(format, 5), direct(format, 5);
      SDL_Texture* a = piece(bySdl.sdl, 40, 30);
      SDL_Texture* b = piece(direct.sdl, 40, 30);
      lookOn(a, look);
      const SDL_Rect from{0, 0, 40, 30};
      const SDL_FRect to{50, 35, std::round(40 * c.scale), std::round(30 * c.scale)};
      const SDL_FPoint centre{to.w * c.pivot.x, to.h * c.pivot.y};
      SDL_RenderCopyExF(bySdl.sdl, a, &from, &to, c.angle, &centre, static_cast<SDL_RendererFlip>(c.flip));
      SDL_RenderFlush(bySdl.sdl);
      s2d::DirectCopy copier;
      const SDL_Rect all{0, 0, 160, 120};
      ASSERT_TRUE(copier.turned(direct.s, all, s2d::DirectCopy::of(b), from, to, centre, c.angle, c.flip, look));
      int drawn = 0, off = 0;
      Frame ground(format, 5);
      // Without alpha the fourth byte shows nothing, and SDL sets it over the
      // whole of the turned box.
      const Uint32 seen = format == SDL_PIXELFORMAT_BGR888 ? 0x00ffffffu : 0xffffffffu;
      for (int i = 0; i < 160 * 120; ++i) {
        drawn += ((bySdl.pixels()[i] ^ ground.pixels()[i]) & seen) != 0;
        off += ((bySdl.pixels()[i] ^ direct.pixels()[i]) & seen) != 0;
      }
      // A rounding apart along the edges only: a half-pixel slip of the
      // whole piece would change most of its pixels.
      EXPECT_GT(drawn, 300);
      EXPECT_LE(off, std::max(4, drawn / 200)) << "of " << drawn << " pixels SDL drew";
      SDL_DestroyTexture(a);
      SDL_DestroyTexture(b);
    }
}

// The code drawing four and eight pixels at a time against the
// pixel-at-a-time one that a build without SSE2 draws with:
// the same bytes, for every look and byte order, rows of every length left
// over from a group, straight and turned. (Eight falls back to four where
// the processor has no AVX2.)
TEST(DirectCopy, FourAndEightAtATimeGiveThePixelCodesBytes) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const struct {
    SDL_Rect from;
    SDL_FRect to;
    double angle;
    int flip;
  } cases[] = {
      {{0, 0, 70, 50}, {3, 2, 70, 50}, 0, 0},
      {{5, 3, 1, 9}, {20, 10, 1, 9}, 0, 0},
      {{5, 3, 6, 9}, {-3, 10, 6, 9}, 0, 0},
      {{2, 1, 43, 31}, {30, 20, 43, 31}, 33, 0},
      {{0, 0, 70, 50}, {40, 30, 91, 65}, -118, SDL_FLIP_HORIZONTAL},
      {{10, 4, 25, 40}, {100, 60, 15, 24}, 251, SDL_FLIP_VERTICAL},
      {{0, 0, 70, 50}, {120, 90, 70, 50}, 90, 0},
      {{1, 1, 7, 5}, {60, 60, 7, 5}, 12, 0},
  };
  for (int widest : {4, 8})
    for (Uint32 format :
         {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_BGR888})
      for (const auto& look : kLooks)
        for (const auto& c : cases) {
          SCOPED_TRACE(testing::Message()
                       << widest << " at a time, " << SDL_GetPixelFormatName(format) << " look " << int(look.r) << ","
                       << int(look.g) << "," << int(look.b) << "," << int(look.a) << " blend " << look.blend
                       << " piece " << c.from.w << "x" << c.from.h << " angle " << c.angle);
          Frame many(format, 9), one(format, 9);
          SDL_Texture* t = piece(many.sdl, 70, 50);
          const SDL_Rect clip{0, 0, 160, 120};
          const SDL_FPoint centre{c.to.w * 0.4f, c.to.h * 0.6f};
          auto draw = [&](int at, Frame& into) {
            s2d::DirectCopy copier(at);
            const s2d::DirectCopy::Source src = s2d::DirectCopy::of(t);
            if (c.angle == 0 && c.flip == 0)
              return copier.copy(into.s, clip, src, c.from, static_cast<int>(c.to.x), static_cast<int>(c.to.y), look);
            return copier.turned(into.s, clip, src, c.from, c.to, centre, c.angle, c.flip, look);
          };
          ASSERT_TRUE(draw(widest, many));
          ASSERT_TRUE(draw(1, one));
          Frame ground(format, 9);
          EXPECT_FALSE(std::equal(ground.pixels(), ground.pixels() + 160 * 120, many.pixels())) << "nothing drawn";
          EXPECT_TRUE(std::equal(one.pixels(), one.pixels() + 160 * 120, many.pixels()));
          SDL_DestroyTexture(t);
        }
}

TEST(DirectCopy, LeavesToSdlWhatItCannotDraw) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Frame rgb565(SDL_PIXELFORMAT_RGB565, 1), argb(SDL_PIXELFORMAT_ARGB8888, 1);
  SDL_Texture* streaming = piece(argb.sdl, 20, 20);
  SDL_Texture* fixed = SDL_CreateTexture(argb.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 20, 20);
  const SDL_Rect all{0, 0, 20, 20}, clip{0, 0, 160, 120};
  s2d::DirectCopy copier;
  EXPECT_FALSE(copier.copy(rgb565.s, clip, s2d::DirectCopy::of(streaming), all, 0, 0, {})) << "a 16-bit surface";
  EXPECT_EQ(s2d::DirectCopy::of(fixed).pixels, nullptr) << "a static texture's pixels are SDL's own";
  EXPECT_FALSE(copier.copy(argb.s, clip, s2d::DirectCopy::of(fixed), all, 0, 0, {}));
  SDL_DestroyTexture(streaming);
  SDL_DestroyTexture(fixed);
}

}  // namespace
