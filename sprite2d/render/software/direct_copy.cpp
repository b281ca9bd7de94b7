#include "sprite2d/render/software/direct_copy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace s2d {

namespace {

// The surfaces this draws into keep a pixel's bytes in one of two orders:
// red in the third byte (a desktop window, the off-screen frame) or in the
// first (the browser's canvas). Textures are ARGB8888: for the second, a
// source pixel's red and blue change places before anything else.
inline Uint32 swapRedBlue(Uint32 s) { return (s & 0xff00ff00u) | (s >> 16 & 0xffu) | (s & 0xffu) << 16; }
template <bool Swap>
inline Uint32 source(Uint32 s) {
  return Swap ? swapRedBlue(s) : s;
}

// SDL's blend of a straight-alpha pixel with no mods, in one of two forms
// (which one depends on how SDL was built: DirectCopy::formFor asks it).
// kSum, SDL's MMX blend: each channel's two parts rounded down apart, the
// source's alpha channel counted as 255; two channels at a time, 16 bits apart.
inline Uint32 plainSum(Uint32 s, Uint32 d) {
  const Uint32 a = s >> 24;
  if (a == 255) return s;
  if (a == 0) return d;
  const Uint32 na = 255 - a;
  const Uint32 rb = ((((s & 0xff00ffu) * a) >> 8) & 0xff00ffu) + ((((d & 0xff00ffu) * na) >> 8) & 0xff00ffu);
  const Uint32 ag =
      (((((s >> 8) & 0xffu) | 0xff0000u) * a >> 8) & 0xff00ffu) + (((((d >> 8) & 0xff00ffu) * na) >> 8) & 0xff00ffu);
  return rb | (ag << 8);
}
// kStep, SDL's blend without MMX (the browser, ARM): each channel moves from
// the destination towards the source by (s - d) * a >> 8; alpha becomes
// a + da * (255 - a) >> 8.
inline Uint32 plainStep(Uint32 s, Uint32 d) {
  const Uint32 a = s >> 24;
  if (a == 255) return s;
  if (a == 0) return d;
  const Uint32 rb = ((d & 0xff00ffu) + (((s & 0xff00ffu) - (d & 0xff00ffu)) * a >> 8)) & 0xff00ffu;
  const Uint32 g = ((d & 0xff00u) + (((s & 0xff00u) - (d & 0xff00u)) * a >> 8)) & 0xff00u;
  return rb | g | (a + ((d >> 24) * (255 - a) >> 8)) << 24;
}
enum PlainForm { kSum, kStep, kPlainForms };

// SDL's blend with colour or alpha mods: the source modulated, then
// premultiplied, then over the destination, each step divided by 255. A
// destination without alpha gets 0 in its unused byte, as from SDL. The mods
// are in the destination's byte order (r for the third byte).
struct Tint {
  Uint32 r, g, b, a;
  bool dstAlpha;
  inline Uint32 operator()(Uint32 s, Uint32 d) const {
    Uint32 sa = (s >> 24) * a / 255, sr = ((s >> 16) & 255) * r / 255, sg = ((s >> 8) & 255) * g / 255,
           sb = (s & 255) * b / 255;
    if (sa < 255) sr = sr * sa / 255, sg = sg * sa / 255, sb = sb * sa / 255;
    const Uint32 na = 255 - sa;
    const Uint32 dr = sr + na * ((d >> 16) & 255) / 255, dg = sg + na * ((d >> 8) & 255) / 255,
                 db = sb + na * (d & 255) / 255;
    const Uint32 da = dstAlpha ? sa + na * (d >> 24) / 255 : 0;
    return da << 24 | dr << 16 | dg << 8 | db;
  }
  // SDL's copy with colour mods and no blending: each channel modulated; the
  // source's alpha by the alpha mod, or 0 without a destination alpha.
  inline Uint32 opaque(Uint32 s) const {
    const Uint32 sa = dstAlpha ? (s >> 24) * a / 255 : 0;
    return sa << 24 | ((s >> 16) & 255) * r / 255 << 16 | ((s >> 8) & 255) * g / 255 << 8 | (s & 255) * b / 255;
  }
};

// SDL's copy with no blending and no mods: a destination with alpha takes
// the source's; one without gets 0 in its unused byte (kZeroUnused) or
// keeps it (kKeepUnused), by SDL's blitter for that pair of formats.
enum OpaqueForm { kZeroUnused, kKeepUnused, kOpaqueForms };

#if defined(__SSE2__)
// x / 255 rounded down, for any x of 16 bits: x * 0x8081 >> 23.
inline __m128i div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7); }
// Each pixel's alpha in all four of its 16-bit lanes, for two pixels.
inline __m128i alphas(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
template <bool Swap>
inline __m128i loadSource(const Uint32* s) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  if (!Swap) return v;
  const __m128i rb = _mm_and_si128(v, _mm_set1_epi32(0x00ff00ff));
  return _mm_or_si128(_mm_andnot_si128(_mm_set1_epi32(0x00ff00ff), v),
                      _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16)));
}

// A row four pixels at a time while four are left: `four` draws s[0..3]
// over d[0..3]. Returns how many it drew; the pixel code does the rest (a
// padded copy of the last few would stall on loading what was just stored).
template <class Four>
inline int byFours(Uint32* d, const Uint32* s, int n, const Four& four) {
  int i = 0;
  for (; i + 4 <= n; i += 4) four(d + i, s + i);
  return i;
}
#endif

// One row of n pixels blended over d: the same bytes as the pixel functions
// above, four pixels at a time where SSE2 is there and `vector` is set.
template <bool Swap, PlainForm Form>
void blendPlain(Uint32* d, const Uint32* s, int n, bool vector) {
  int i = 0;
#if defined(__SSE2__)
  if (vector) {
    const __m128i zero = _mm_setzero_si128(), ff = _mm_set1_epi16(255), opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    i = byFours(d, s, n, [&](Uint32* d4, const Uint32* s4) {
      const __m128i sv = loadSource<Swap>(s4);
      const __m128i a = _mm_and_si128(sv, opaque);
      const __m128i full = _mm_cmpeq_epi32(a, opaque), none = _mm_cmpeq_epi32(a, zero);
      const int fullMask = _mm_movemask_epi8(full), noneMask = _mm_movemask_epi8(none);
      if (fullMask == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), sv);
        return;
      }
      if (noneMask == 0xffff) return;
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d4));
      __m128i out[2];
      for (int half = 0; half < 2; ++half) {
        const __m128i s16 = half ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
        const __m128i d16 = half ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
        const __m128i a16 = alphas(s16);
        const __m128i under = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(ff, a16)), 8);
        if constexpr (Form == kSum) {
          const __m128i top = _mm_srli_epi16(_mm_mullo_epi16(_mm_or_si128(s16, _mm_and_si128(alphaLane, ff)), a16), 8);
          out[half] = _mm_add_epi16(top, under);
        } else {
          // (s - d) * a overflows 16 bits, but only its bits 8 to 15 reach the
          // byte, whose true value lies between d and s.
          const __m128i step = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s16, d16), a16), 8);
          const __m128i colour = _mm_and_si128(_mm_add_epi16(d16, step), ff);
          out[half] = _mm_or_si128(_mm_andnot_si128(alphaLane, colour), _mm_and_si128(alphaLane, _mm_add_epi16(a16, under)));
        }
      }
      __m128i r = _mm_packus_epi16(out[0], out[1]);
      r = _mm_or_si128(_mm_and_si128(full, sv), _mm_andnot_si128(full, r));
      r = _mm_or_si128(_mm_and_si128(none, dv), _mm_andnot_si128(none, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), r);
    });
  }
#endif
  (void)vector;
  for (; i < n; ++i) d[i] = Form == kSum ? plainSum(source<Swap>(s[i]), d[i]) : plainStep(source<Swap>(s[i]), d[i]);
}

template <bool Swap>
void blendTinted(Uint32* d, const Uint32* s, int n, const Tint& t, bool vector) {
  int i = 0;
#if defined(__SSE2__)
  if (vector) {
    const __m128i zero = _mm_setzero_si128(), ff = _mm_set1_epi16(255);
    const short r = static_cast<short>(t.r), g = static_cast<short>(t.g), b = static_cast<short>(t.b),
                a = static_cast<short>(t.a);
    const __m128i mods = _mm_set_epi16(a, r, g, b, a, r, g, b);
    const __m128i alphaFull = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i keepDstAlpha = t.dstAlpha ? _mm_set1_epi32(-1) : _mm_set1_epi32(0x00ffffff);
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xff000000u));
    i = byFours(d, s, n, [&](Uint32* d4, const Uint32* s4) {
      const __m128i sv = loadSource<Swap>(s4);
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d4));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alphaByte), zero)) == 0xffff) {
        // All clear: the destination stays (less its unused byte, as from SDL).
        if (!t.dstAlpha) _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), _mm_and_si128(dv, keepDstAlpha));
        return;
      }
      __m128i out[2];
      for (int half = 0; half < 2; ++half) {
        const __m128i s16 = half ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
        const __m128i d16 = half ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
        const __m128i m = div255(_mm_mullo_epi16(s16, mods));  // modulated
        const __m128i a16 = alphas(m);
        // Premultiplied; its alpha stays as modulated (times 255, over 255).
        const __m128i pre = div255(_mm_mullo_epi16(m, _mm_max_epi16(a16, alphaFull)));
        out[half] = _mm_add_epi16(pre, div255(_mm_mullo_epi16(d16, _mm_sub_epi16(ff, a16))));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), _mm_and_si128(_mm_packus_epi16(out[0], out[1]), keepDstAlpha));
    });
  }
#endif
  (void)vector;
  for (; i < n; ++i) d[i] = t(source<Swap>(s[i]), d[i]);
}

template <bool Swap>
void copyTinted(Uint32* d, const Uint32* s, int n, const Tint& t, bool vector) {
  int i = 0;
#if defined(__SSE2__)
  if (vector) {
    const __m128i zero = _mm_setzero_si128();
    const short a = static_cast<short>(t.dstAlpha ? t.a : 0);
    const __m128i mods = _mm_set_epi16(a, static_cast<short>(t.r), static_cast<short>(t.g), static_cast<short>(t.b), a,
                                       static_cast<short>(t.r), static_cast<short>(t.g), static_cast<short>(t.b));
    i = byFours(d, s, n, [&](Uint32* d4, const Uint32* s4) {
      const __m128i sv = loadSource<Swap>(s4);
      const __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), mods));
      const __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), mods));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d4), _mm_packus_epi16(lo, hi));
    });
  }
#endif
  (void)vector;
  for (; i < n; ++i) d[i] = t.opaque(source<Swap>(s[i]));
}

template <bool Swap>
void copyOpaque(Uint32* d, const Uint32* s, int n, bool dstAlpha, OpaqueForm form) {
  if (!Swap && dstAlpha) {
    std::copy(s, s + n, d);
    return;
  }
  const Uint32 keep = dstAlpha ? 0u : form == kKeepUnused ? 0xff000000u : 0u;
  const Uint32 take = dstAlpha ? 0xffffffffu : 0x00ffffffu;
  for (int i = 0; i < n; ++i) d[i] = (source<Swap>(s[i]) & take) | (d[i] & keep);
}

inline Uint32* row(SDL_Surface* s, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
}
inline const Uint32* row(const DirectCopy::Source& s, int y) {
  return reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(s.pixels) + static_cast<ptrdiff_t>(y) * s.pitch);
}

bool dstHasAlpha(Uint32 format) { return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888; }
bool redFirst(Uint32 format) { return format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_BGR888; }

// The surfaces this draws into: 32-bit, in either byte order.
bool drawable(const SDL_Surface* s) {
  if (!s || SDL_MUSTLOCK(s)) return false;
  const Uint32 f = s->format->format;
  return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ABGR8888 ||
         f == SDL_PIXELFORMAT_BGR888;
}

// The blend of a case in one of its forms, over a row.
struct Spans {
  DirectCopy::Case c;
  int form;
  bool swap;
  Tint tint;  // its mods in the destination's byte order
  bool vector;  // false: the pixel-at-a-time code, as where SSE2 is missing
  Spans(DirectCopy::Case c, int form, Uint32 format, const DirectCopy::Look& l, bool vector)
      : c(c), form(form), swap(redFirst(format)),
        tint{swap ? l.b : l.r, l.g, swap ? l.r : l.b, l.a, dstHasAlpha(format)}, vector(vector) {}
  void operator()(Uint32* d, const Uint32* s, int n) const {
    if (swap) run<true>(d, s, n);
    else run<false>(d, s, n);
  }
  template <bool Swap>
  void run(Uint32* d, const Uint32* s, int n) const {
    switch (c) {
      case DirectCopy::kPlain:
        if (form == kSum) blendPlain<Swap, kSum>(d, s, n, vector);
        else blendPlain<Swap, kStep>(d, s, n, vector);
        break;
      case DirectCopy::kTinted: blendTinted<Swap>(d, s, n, tint, vector); break;
      case DirectCopy::kOpaque: copyOpaque<Swap>(d, s, n, tint.dstAlpha, static_cast<OpaqueForm>(form)); break;
      case DirectCopy::kOpaqueTinted: copyTinted<Swap>(d, s, n, tint, vector); break;
      default: break;
    }
  }
};


// One pixel's step along a turned row, in 16.16, with its reciprocal kept
// for solving where a row's run starts and ends.
struct Step {
  Sint64 step;
  double inverse;
  explicit Step(Sint64 s) : step(s), inverse(s ? 1.0 / static_cast<double>(s) : 0.0) {}
};

// The smallest i at which at + i * s >= lo, for s > 0: the quotient in
// floating point (the values lie far inside a double's exact integers), put
// right by whole steps, instead of two 64-bit divisions.
inline Sint64 firstAtLeast(Sint64 at, Sint64 s, double inverse, Sint64 lo) {
  Sint64 i = static_cast<Sint64>(static_cast<double>(lo - at) * inverse);
  // The estimate is at most one off: put right without a branch to guess,
  // then (never, in practice) by as many more steps as it takes.
  i += at + i * s < lo;
  i -= at + (i - 1) * s >= lo;
  while (at + i * s < lo) ++i;
  while (at + (i - 1) * s >= lo) --i;
  return i;
}

// Narrows [first, last) to the steps i at which lo <= at + i * step < hi.
inline void within(Sint64 at, const Step& s, Sint64 lo, Sint64 hi, Sint64& first, Sint64& last) {
  if (s.step == 0) {
    if (at < lo || at >= hi) last = first;
    return;
  }
  if (s.step > 0) {
    first = std::max(first, firstAtLeast(at, s.step, s.inverse, lo));
    last = std::min(last, firstAtLeast(at, s.step, s.inverse, hi));
  } else {  // the same, mirrored: at + i * step < hi is -at + i * -step >= 1 - hi
    first = std::max(first, firstAtLeast(-at, -s.step, -s.inverse, 1 - hi));
    last = std::min(last, firstAtLeast(-at, -s.step, -s.inverse, 1 - lo));
  }
}

// std::llround's answer (halves away from zero) without the call into the
// maths library: x less its whole part is exact.
inline Sint64 roundHalfAway(double x) {
  const Sint64 t = static_cast<Sint64>(x);
  const double f = x - static_cast<double>(t);
  return t + (f >= 0.5) - (f <= -0.5);
}

// How many forms a case comes in.
int formsOf(DirectCopy::Case c) {
  return c == DirectCopy::kPlain ? kPlainForms : c == DirectCopy::kOpaque ? kOpaqueForms : 1;
}

// A turned row's n pixels out of `part` (rows `stride` apart) into `out`,
// from 16.16 position (uu, vv) by (du, dv) a pixel; every position inside
// the part, whose sides are under 32768. Four at a time with SSE2: each
// pixel's index made in one multiply-add of its row and column, 16 bits each.
void gather(Uint32* out, const Uint32* part, ptrdiff_t stride, Sint64 uu, Sint64 vv, Sint64 du, Sint64 dv, Sint64 n,
            bool vector) {
  Sint64 i = 0;
#if defined(__SSE2__)
  if (vector && stride < 32768 && n >= 4) {
    const int u = static_cast<int>(uu), v = static_cast<int>(vv), su = static_cast<int>(du), sv = static_cast<int>(dv);
    __m128i us = _mm_setr_epi32(u, u + su, u + 2 * su, u + 3 * su), vs = _mm_setr_epi32(v, v + sv, v + 2 * sv, v + 3 * sv);
    const __m128i su4 = _mm_set1_epi32(4 * su), sv4 = _mm_set1_epi32(4 * sv);
    const __m128i rowHalf = _mm_set1_epi32(static_cast<int>(0xffff0000u));
    const __m128i weights = _mm_set1_epi32(static_cast<int>(stride) << 16 | 1);  // row * stride + column
    alignas(16) int at[4];
    for (; i + 4 <= n; i += 4) {
      const __m128i rc = _mm_or_si128(_mm_and_si128(vs, rowHalf), _mm_srli_epi32(us, 16));
      _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_madd_epi16(rc, weights));
      out[i] = part[at[0]], out[i + 1] = part[at[1]], out[i + 2] = part[at[2]], out[i + 3] = part[at[3]];
      us = _mm_add_epi32(us, su4), vs = _mm_add_epi32(vs, sv4);
    }
    uu += i * du, vv += i * dv;
  }
#endif
  (void)vector;
  for (; i < n; ++i, uu += du, vv += dv) out[i] = part[(vv >> 16) * stride + (uu >> 16)];
}

Uint32 probePixel(int i) {
  Uint32 x = static_cast<Uint32>(i) * 2654435761u + 0x9e3779b9u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  // Every alpha value, and runs of the two that are special.
  const Uint32 a = i % 5 == 0 ? 255u : i % 7 == 0 ? 0u : static_cast<Uint32>(i) & 255u;
  return (x & 0xffffffu) | a << 24;
}

}  // namespace

DirectCopy::Source DirectCopy::of(SDL_Texture* texture) {
  Uint32 format = 0;
  int access = 0, w = 0, h = 0;
  if (!texture || SDL_QueryTexture(texture, &format, &access, &w, &h) != 0 || format != SDL_PIXELFORMAT_ARGB8888 ||
      access != SDL_TEXTUREACCESS_STREAMING)
    return {};
  // A software renderer's streaming texture is locked in place: the pointer
  // is its pixels, and unlocking copies nothing.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return {};
  SDL_UnlockTexture(texture);
  return {static_cast<const Uint32*>(pixels), pitch, w, h};
}

DirectCopy::Case DirectCopy::caseOf(const Look& l) {
  const bool white = l.r == 255 && l.g == 255 && l.b == 255 && l.a == 255;
  if (!l.blend) return white ? kOpaque : kOpaqueTinted;
  return white ? kPlain : kTinted;
}

int DirectCopy::formFor(Uint32 format, Case c) {
  if (format != format_) {
    format_ = format;
    std::fill(std::begin(known_), std::end(known_), -1);
  }
  if (known_[c] >= 0) return known_[c] - 1;
  known_[c] = 0;
  // SDL draws a probe of every alpha over mixed pixels; one of the case's
  // forms must give the same bytes.
  constexpr int kW = 256, kH = 8;
  SDL_Surface* bySdl = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
  SDL_Surface* byUs = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
  SDL_Renderer* sdl = bySdl ? SDL_CreateSoftwareRenderer(bySdl) : nullptr;
  SDL_Texture* t = sdl ? SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH) : nullptr;
  Source src = of(t);
  const Look looks[kCases][2] = {{{}, {}},
                                 {{200, 230, 150, 180, true}, {255, 255, 255, 77, true}},
                                 {{255, 255, 255, 255, false}, {255, 255, 255, 255, false}},
                                 {{140, 168, 255, 255, false}, {200, 230, 150, 77, false}}};
  int found = -1;
  for (int form = 0; form < formsOf(c) && found < 0 && src.pixels && byUs; ++form) {
    bool same = true;
    for (const Look& look : looks[c]) {
      if (!same) break;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const_cast<Uint32*>(row(src, y))[x] = probePixel(y * kW + x);
          row(bySdl, y)[x] = row(byUs, y)[x] = probePixel(y * kW + x + 7919) | (dstHasAlpha(format) ? 0 : 0xff000000u);
        }
      SDL_SetTextureBlendMode(t, look.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(t, look.r, look.g, look.b);
      SDL_SetTextureAlphaMod(t, look.a);
      const SDL_Rect all{0, 0, kW, kH};
      same = SDL_RenderCopy(sdl, t, nullptr, nullptr) == 0 && SDL_RenderFlush(sdl) == 0;
      known_[c] = static_cast<signed char>(form + 1);  // so that copy() below draws in this form
      same = same && copy(byUs, all, src, all, 0, 0, look);
      for (int y = 0; y < kH && same; ++y) same = std::equal(row(bySdl, y), row(bySdl, y) + kW, row(byUs, y));
    }
    if (same) found = form;
  }
  known_[c] = static_cast<signed char>(found + 1);
  if (t) SDL_DestroyTexture(t);
  if (sdl) SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(bySdl);
  SDL_FreeSurface(byUs);
  return found;
}

bool DirectCopy::copy(SDL_Surface* dst, const SDL_Rect& clip, const Source& src, const SDL_Rect& from, int x, int y,
                      const Look& look) {
  const Case c = caseOf(look);
  const int form = src.pixels && drawable(dst) ? formFor(dst->format->format, c) : -1;
  if (form < 0) return false;
  SDL_Rect area{0, 0, dst->w, dst->h}, out{x, y, from.w, from.h}, shown;
  if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&out, &area, &shown)) return true;
  const int sx = from.x + shown.x - x, sy = from.y + shown.y - y;
  if (sx < 0 || sy < 0 || sx + shown.w > src.w || sy + shown.h > src.h) return false;
  const Spans blend(c, form, dst->format->format, look, vector_);
  for (int j = 0; j < shown.h; ++j) blend(row(dst, shown.y + j) + shown.x, row(src, sy + j) + sx, shown.w);
  return true;
}

bool DirectCopy::turned(SDL_Surface* dst, const SDL_Rect& clip, const Source& src, const SDL_Rect& from,
                        const SDL_FRect& to, SDL_FPoint centre, double angle, int flip, const Look& look) {
  const Case c = caseOf(look);
  const int form = src.pixels && drawable(dst) ? formFor(dst->format->format, c) : -1;
  if (form < 0) return false;
  if (from.x < 0 || from.y < 0 || from.x + from.w > src.w || from.y + from.h > src.h || to.w <= 0 || to.h <= 0)
    return false;
  const double rad = angle * M_PI / 180.0, cs = std::cos(rad), sn = std::sin(rad);
  const double px = to.x + centre.x, py = to.y + centre.y;
  // The turned rectangle's bounds.
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (double lx : {0.0, static_cast<double>(to.w)})
    for (double ly : {0.0, static_cast<double>(to.h)}) {
      const double ux = lx - centre.x, uy = ly - centre.y;
      const double ox = px + ux * cs - uy * sn, oy = py + ux * sn + uy * cs;
      x0 = std::min(x0, ox), x1 = std::max(x1, ox), y0 = std::min(y0, oy), y1 = std::max(y1, oy);
    }
  SDL_Rect area{0, 0, dst->w, dst->h}, box{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
  box.w = static_cast<int>(std::ceil(x1)) - box.x, box.h = static_cast<int>(std::ceil(y1)) - box.y;
  SDL_Rect shown;
  if (!SDL_IntersectRect(&area, &clip, &area) || !SDL_IntersectRect(&box, &area, &shown)) return true;
  // As SDL turns: the piece is first stretched to its drawn size, nearest
  // (16.16 steps from each pixel's centre), then turned; each output pixel's
  // centre, turned back about the pivot and taken half a pixel back, lands
  // on the stretched pixel SDL's turn picks.
  const int w = static_cast<int>(std::lround(to.w)), h = static_cast<int>(std::lround(to.h));
  if (w <= 0 || h <= 0) return true;
  constexpr double kOne = 65536.0;  // positions in the stretched piece, 16.16 fixed point
  const double vx = shown.x + 0.5 - px, vy = shown.y + 0.5 - py;
  const double u0 = vx * cs + vy * sn + centre.x - 0.5, v0 = -vx * sn + vy * cs + centre.y - 0.5;
  // The part of the stretched piece under the shown box (a pixel and more
  // to spare each way). What the margin missed would only be left undrawn,
  // never read outside.
  double ulo = 1e30, uhi = -1e30, vlo = 1e30, vhi = -1e30;
  for (int ex : {0, shown.w})
    for (int ey : {0, shown.h}) {
      const double u = u0 + ex * cs + ey * sn, v = v0 - ex * sn + ey * cs;
      ulo = std::min(ulo, u), uhi = std::max(uhi, u), vlo = std::min(vlo, v), vhi = std::max(vhi, v);
    }
  const int c0 = std::max(0, static_cast<int>(std::floor(ulo)) - 2), c1 = std::min(w, static_cast<int>(std::floor(uhi)) + 3);
  const int r0 = std::max(0, static_cast<int>(std::floor(vlo)) - 2), r1 = std::min(h, static_cast<int>(std::floor(vhi)) + 3);
  if (c0 >= c1 || r0 >= r1) return true;
  const int pw = c1 - c0, ph = r1 - r0;
  const bool mirrorX = flip & SDL_FLIP_HORIZONTAL, mirrorY = flip & SDL_FLIP_VERTICAL;
  const Sint64 stepX = (static_cast<Sint64>(from.w) << 16) / w, stepY = (static_cast<Sint64>(from.h) << 16) / h;
  // The part's pixels, `stride` apart a row: the texture's own where the
  // piece is drawn at its size unmirrored, else stretched into a kept copy.
  const Uint32* part;
  ptrdiff_t stride;
  if (!mirrorX && !mirrorY && stepX == 0x10000 && stepY == 0x10000 && src.pitch % 4 == 0) {
    part = row(src, from.y + r0) + from.x + c0;
    stride = src.pitch / 4;
  } else {
    auto stretchedCol = [&](int i) { return from.x + static_cast<int>((stepX / 2 + stepX * (mirrorX ? w - 1 - i : i)) >> 16); };
    auto stretchedRow = [&](int j) { return from.y + static_cast<int>((stepY / 2 + stepY * (mirrorY ? h - 1 - j : j)) >> 16); };
    cols_.resize(static_cast<size_t>(pw));
    for (int i = 0; i < pw; ++i) cols_[static_cast<size_t>(i)] = stretchedCol(c0 + i);
    part_.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
    for (int j = 0; j < ph; ++j) {
      const Uint32* in = row(src, stretchedRow(r0 + j));
      Uint32* o = part_.data() + static_cast<size_t>(j) * static_cast<size_t>(pw);
      for (int i = 0; i < pw; ++i) o[i] = in[cols_[static_cast<size_t>(i)]];
    }
    part = part_.data();
    stride = pw;
  }
  line_.resize(static_cast<size_t>(shown.w));

  const Step du(roundHalfAway(cs * kOne)), dv(roundHalfAway(-sn * kOne));  // one pixel right
  const Sint64 W = static_cast<Sint64>(pw) << 16, H = static_cast<Sint64>(ph) << 16;
  const Sint64 U0 = static_cast<Sint64>(c0) << 16, V0 = static_cast<Sint64>(r0) << 16;
  const Spans blend(c, form, dst->format->format, look, vector_);
  for (int j = 0; j < shown.h; ++j) {
    // Positions in the part: as in the whole stretched piece, less its corner.
    const Sint64 u = roundHalfAway((u0 + sn * j) * kOne) - U0, v = roundHalfAway((v0 + cs * j) * kOne) - V0;
    // The pixels of this row that land inside the part: one run, the row being straight.
    Sint64 first = 0, last = shown.w;
    within(u, du, 0, W, first, last);
    within(v, dv, 0, H, first, last);
    if (first >= last) continue;
    gather(line_.data(), part, stride, u + first * du.step, v + first * dv.step, du.step, dv.step, last - first,
           vector_ && pw < 32768 && ph < 32768);
    blend(row(dst, shown.y + j) + shown.x + first, line_.data(), static_cast<int>(last - first));
  }
  return true;
}

}  // namespace s2d
