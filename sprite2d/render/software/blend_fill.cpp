/*
 * Blends a translucent colour into a 32-bit surface through byte tables measured from SDL. `fill`
 * clips the rectangle and asks `look` for the entry of that format and colour; on a miss `learn`
 * has SDL fill a small probe surface and reads the result back. An entry that fails its check is
 * kept too, so the refusal costs no second probe while it stays. Rows go through SSE2 arithmetic
 * where the tables are straight lines, and through the tables otherwise.
 */
#include "sprite2d/render/software/blend_fill.h"

#include "sprite2d/render/software/rects.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace s2d {

namespace {

constexpr int kProbe = 256;       // one pixel per byte value, then as many mixed pixels
constexpr std::size_t kLooks = 16;  // colours kept; a scene has a few shades

Uint8 byteOf(Uint32 v, int k) { return static_cast<Uint8>(v >> (8 * k)); }

// Mixed pixels for checking that no byte's result depends on another byte.
Uint32 mixed(int i) {
  Uint32 x = static_cast<Uint32>(i) * 2654435761u + 0x9e3779b9u;
  x ^= x >> 15;
  return x * 2246822519u;
}

}  // namespace

BlendFill::~BlendFill() {
  if (probeSdl_) SDL_DestroyRenderer(probeSdl_);
  if (probe_) SDL_FreeSurface(probe_);
}

BlendFill::Look BlendFill::learn(Uint32 format, SDL_Color c) {
  Look l{format, c, false, false, {}, {}, {}};
  // Rebuilt only when the format changes. probeFormat_ is set even if creation fails, so a failed
  // format isn't tried again until another one comes between.
  if (probeFormat_ != format) {
    if (probeSdl_) SDL_DestroyRenderer(probeSdl_);
    if (probe_) SDL_FreeSurface(probe_);
    probeSdl_ = nullptr;
    probe_ = SDL_CreateRGBSurfaceWithFormat(0, kProbe, 2, 32, format);
    if (probe_) probeSdl_ = SDL_CreateSoftwareRenderer(probe_);
    probeFormat_ = format;
  }
  if (!probeSdl_) return l;
  auto row = [this](int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(probe_->pixels) + y * probe_->pitch); };
  for (int i = 0; i < kProbe; ++i) {
    // Puts i in all four bytes, 0x12 becoming 0x12121212, so one fill gives each channel's answer
    // for every byte value.
    row(0)[i] = static_cast<Uint32>(i) * 0x01010101u;
    row(1)[i] = mixed(i);
  }
  SDL_SetRenderDrawBlendMode(probeSdl_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(probeSdl_, c.r, c.g, c.b, c.a);
  // SDL may queue the fill; the flush makes it reach the pixels before they are read below.
  if (SDL_RenderFillRect(probeSdl_, nullptr) != 0 || SDL_RenderFlush(probeSdl_) != 0) return l;
  for (int i = 0; i < kProbe; ++i)
    for (int k = 0; k < 4; ++k) l.table[k][i] = byteOf(row(0)[i], k);
  for (int i = 0; i < kProbe; ++i)
    for (int k = 0; k < 4; ++k)
      if (byteOf(row(1)[i], k) != l.table[k][byteOf(mixed(i), k)]) return l;
  l.usable = true;
  l.linear = true;
  for (int k = 0; k < 4; ++k) {
    // Byte 0 gives add, and byte 255 gives add + mul. If they come out as 100 and 227, mul is 127
    // and byte 51 must give 100 + 51 * 127 / 255 = 125. One mismatch, or a falling channel, leaves
    // the whole colour to the tables.
    int add = l.table[k][0], mul = l.table[k][255] - add;
    if (mul < 0) {
      l.linear = false;
      break;
    }
    for (int i = 0; i < 256 && l.linear; ++i) l.linear = l.table[k][i] == add + i * mul / 255;
    l.add[k] = static_cast<Uint16>(add);
    l.mul[k] = static_cast<Uint16>(mul);
  }
  return l;
}

const BlendFill::Look& BlendFill::look(Uint32 format, SDL_Color c) {
  for (const Look& l : looks_)
    if (l.format == format && l.colour.r == c.r && l.colour.g == c.g && l.colour.b == c.b && l.colour.a == c.a)
      return l;
  // The entry learnt first goes first, however often it is used. A returned reference holds only
  // until a later call learns another colour, as the vector then shifts or grows.
  if (looks_.size() >= kLooks) looks_.erase(looks_.begin());
  looks_.push_back(learn(format, c));
  return looks_.back();
}

bool BlendFill::fill(SDL_Surface* target, SDL_Rect rect, SDL_Color c) {
  if (!target || target->format->BytesPerPixel != 4) return false;
  SDL_Rect whole{0, 0, target->w, target->h}, area;
  if (!meet(rect, whole, area)) return true;  // nothing of it on the surface
  const Look& l = look(target->format->format, c);
  if (!l.usable) return false;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  // Draws whole rows when the vector loop doesn't run, else the up to three pixels it leaves, such
  // as 2 of 10.
  auto slow = [&l](Uint32* p, int n) {
    for (int i = 0; i < n; ++i) {
      Uint32 v = p[i];
      p[i] = static_cast<Uint32>(l.table[0][byteOf(v, 0)]) | static_cast<Uint32>(l.table[1][byteOf(v, 1)]) << 8 |
             static_cast<Uint32>(l.table[2][byteOf(v, 2)]) << 16 | static_cast<Uint32>(l.table[3][byteOf(v, 3)]) << 24;
    }
  };
  for (int y = area.y; y < area.y + area.h; ++y) {
    Uint32* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) + area.x;
    int n = area.w, done = 0;
#if defined(__SSE2__)
    if (l.linear) {
      // Two pixels per register half, a byte per 16-bit lane: d * mul / 255 + add,
      // with the division as (x * 0x8081) >> 23, exact for every 16-bit x.
      const __m128i mul = _mm_setr_epi16(static_cast<short>(l.mul[0]), static_cast<short>(l.mul[1]),
                                         static_cast<short>(l.mul[2]), static_cast<short>(l.mul[3]),
                                         static_cast<short>(l.mul[0]), static_cast<short>(l.mul[1]),
                                         static_cast<short>(l.mul[2]), static_cast<short>(l.mul[3]));
      const __m128i add = _mm_setr_epi16(static_cast<short>(l.add[0]), static_cast<short>(l.add[1]),
                                         static_cast<short>(l.add[2]), static_cast<short>(l.add[3]),
                                         static_cast<short>(l.add[0]), static_cast<short>(l.add[1]),
                                         static_cast<short>(l.add[2]), static_cast<short>(l.add[3]));
      const __m128i k = _mm_set1_epi16(static_cast<short>(0x8081)), zero = _mm_setzero_si128();
      for (; done + 4 <= n; done += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + done));
        __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
        // The product is at most 255 * 255 = 65025, so it fits an unsigned lane. For byte 51, mul
        // 127 and add 100: 6477, high half 3251, shifted by 7 gives 25, plus 100 is 125.
        lo = _mm_add_epi16(_mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(lo, mul), k), 7), add);
        hi = _mm_add_epi16(_mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(hi, mul), k), 7), add);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + done), _mm_packus_epi16(lo, hi));
      }
    }
#endif
    slow(p + done, n - done);
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  return true;
}

}  // namespace s2d
