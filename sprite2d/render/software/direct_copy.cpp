#include "sprite2d/render/software/direct_copy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sprite2d/render/software/rects.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define DOLPHIN_AVX2_ROWS 1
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

// The kinds of vector rows (blend_rows.inc).
enum class Rows { kPlainSum, kPlainStep, kTinted, kCopyTinted };

#if defined(__SSE2__)
// Four pixels at a time, SSE2 being there on every x86-64.
namespace sse2 {
struct V {
  using T = __m128i;
  static constexpr int kPixels = 4;
  static constexpr bool kMasks = false;  // no partial loads: the pixel code draws a row's last few
  static T loadSome(const Uint32* p, T) { return load(p); }
  static void storeSome(Uint32* p, T, T v) { store(p, v); }
  static T firstLanes(int) { return zero(); }
  static T load(const Uint32* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(Uint32* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static T zero() { return _mm_setzero_si128(); }
  static T set16(short v) { return _mm_set1_epi16(v); }
  static T set32(int v) { return _mm_set1_epi32(v); }
  // Each pixel's four 16-bit lanes, from the highest.
  static T lanes16(short a, short r, short g, short b) { return _mm_set_epi16(a, r, g, b, a, r, g, b); }
  static T and_(T a, T b) { return _mm_and_si128(a, b); }
  static T or_(T a, T b) { return _mm_or_si128(a, b); }
  static T andnot(T a, T b) { return _mm_andnot_si128(a, b); }
  static T add16(T a, T b) { return _mm_add_epi16(a, b); }
  static T sub16(T a, T b) { return _mm_sub_epi16(a, b); }
  static T mullo16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T mulhi16(T a, T b) { return _mm_mulhi_epu16(a, b); }
  static T max16(T a, T b) { return _mm_max_epi16(a, b); }
  static T srli16(T a, int n) { return _mm_srli_epi16(a, n); }
  static T srli32(T a, int n) { return _mm_srli_epi32(a, n); }
  static T slli32(T a, int n) { return _mm_slli_epi32(a, n); }
  static T cmpeq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
  static T packus16(T a, T b) { return _mm_packus_epi16(a, b); }
  static T unpacklo8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
  static T unpackhi8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
  // Each pixel's alpha in all four of its lanes.
  static T alphas(T px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xff), 0xff); }
  static bool all(T mask) { return _mm_movemask_epi8(mask) == 0xffff; }
};
#include "sprite2d/render/software/blend_rows.inc"
}  // namespace sse2
#endif

#if defined(DOLPHIN_AVX2_ROWS)
// Eight at a time where the processor has AVX2 (asked once): the same
// arithmetic in each 128-bit half, which AVX2's unpacks and packs keep apart.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
struct V {
  using T = __m256i;
  static constexpr int kPixels = 8;
  // A row's last few: masked loads read nothing of the lanes left out (no
  // fault past the row's end), masked stores write nothing there.
  static constexpr bool kMasks = true;
  static T loadSome(const Uint32* p, T live) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), live); }
  static void storeSome(Uint32* p, T live, T v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), live, v); }
  static T firstLanes(int k) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
  static T load(const Uint32* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(Uint32* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static T zero() { return _mm256_setzero_si256(); }
  static T set16(short v) { return _mm256_set1_epi16(v); }
  static T set32(int v) { return _mm256_set1_epi32(v); }
  static T lanes16(short a, short r, short g, short b) {
    return _mm256_set_epi16(a, r, g, b, a, r, g, b, a, r, g, b, a, r, g, b);
  }
  static T and_(T a, T b) { return _mm256_and_si256(a, b); }
  static T or_(T a, T b) { return _mm256_or_si256(a, b); }
  static T andnot(T a, T b) { return _mm256_andnot_si256(a, b); }
  static T add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static T sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T mullo16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T mulhi16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  static T max16(T a, T b) { return _mm256_max_epi16(a, b); }
  static T srli16(T a, int n) { return _mm256_srli_epi16(a, n); }
  static T srli32(T a, int n) { return _mm256_srli_epi32(a, n); }
  static T slli32(T a, int n) { return _mm256_slli_epi32(a, n); }
  static T cmpeq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
  static T packus16(T a, T b) { return _mm256_packus_epi16(a, b); }
  static T unpacklo8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
  static T unpackhi8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
  static T alphas(T px16) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xff), 0xff); }
  static bool all(T mask) { return _mm256_movemask_epi8(mask) == -1; }
};
#include "sprite2d/render/software/blend_rows.inc"
}  // namespace avx2
#pragma GCC pop_options

bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The first pixels of a row drawn by the widest vector rows there are (up
// to `widest` pixels at a time); returns how many, the pixel code drawing
// the rest.
template <Rows R, bool Swap>
int vectorRows(int widest, Uint32* d, const Uint32* s, int n, const Tint& t) {
  int i = 0;
#if defined(DOLPHIN_AVX2_ROWS)
  if (widest >= 8 && hasAvx2()) i = avx2::rows<R, Swap>(d, s, n, t);
#endif
#if defined(__SSE2__)
  if (widest >= 4) i += sse2::rows<R, Swap>(d + i, s + i, n - i, t);
#endif
  (void)widest, (void)d, (void)s, (void)n, (void)t;
  return i;
}

// One row of n pixels drawn over d: the same bytes as the pixel functions
// above, several at a time where the processor has the vectors.
template <bool Swap, PlainForm Form>
void blendPlain(Uint32* d, const Uint32* s, int n, int widest) {
  constexpr Rows kRows = Form == kSum ? Rows::kPlainSum : Rows::kPlainStep;
  for (int i = vectorRows<kRows, Swap>(widest, d, s, n, Tint{}); i < n; ++i)
    d[i] = Form == kSum ? plainSum(source<Swap>(s[i]), d[i]) : plainStep(source<Swap>(s[i]), d[i]);
}

template <bool Swap>
void blendTinted(Uint32* d, const Uint32* s, int n, const Tint& t, int widest) {
  for (int i = vectorRows<Rows::kTinted, Swap>(widest, d, s, n, t); i < n; ++i) d[i] = t(source<Swap>(s[i]), d[i]);
}

template <bool Swap>
void copyTinted(Uint32* d, const Uint32* s, int n, const Tint& t, int widest) {
  for (int i = vectorRows<Rows::kCopyTinted, Swap>(widest, d, s, n, t); i < n; ++i) d[i] = t.opaque(source<Swap>(s[i]));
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
  int widest;  // pixels drawn at a time at most (1: the pixel code alone)
  Spans(DirectCopy::Case c, int form, Uint32 format, const DirectCopy::Look& l, int widest)
      : c(c), form(form), swap(redFirst(format)),
        tint{swap ? l.b : l.r, l.g, swap ? l.r : l.b, l.a, dstHasAlpha(format)}, widest(widest) {}
  void operator()(Uint32* d, const Uint32* s, int n) const {
    if (swap) run<true>(d, s, n);
    else run<false>(d, s, n);
  }
  template <bool Swap>
  void run(Uint32* d, const Uint32* s, int n) const {
    switch (c) {
      case DirectCopy::kPlain:
        if (form == kSum) blendPlain<Swap, kSum>(d, s, n, widest);
        else blendPlain<Swap, kStep>(d, s, n, widest);
        break;
      case DirectCopy::kTinted: blendTinted<Swap>(d, s, n, tint, widest); break;
      case DirectCopy::kOpaque: copyOpaque<Swap>(d, s, n, tint.dstAlpha, static_cast<OpaqueForm>(form)); break;
      case DirectCopy::kOpaqueTinted: copyTinted<Swap>(d, s, n, tint, widest); break;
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
  if (!meet(area, clip, area) || !meet(out, area, shown)) return true;
  const int sx = from.x + shown.x - x, sy = from.y + shown.y - y;
  if (sx < 0 || sy < 0 || sx + shown.w > src.w || sy + shown.h > src.h) return false;
  const Spans blend(c, form, dst->format->format, look, widest_);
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
  if (!meet(area, clip, area) || !meet(box, area, shown)) return true;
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
  const Spans blend(c, form, dst->format->format, look, widest_);
  for (int j = 0; j < shown.h; ++j) {
    // Positions in the part: as in the whole stretched piece, less its corner.
    const Sint64 u = roundHalfAway((u0 + sn * j) * kOne) - U0, v = roundHalfAway((v0 + cs * j) * kOne) - V0;
    // The pixels of this row that land inside the part: one run, the row being straight.
    Sint64 first = 0, last = shown.w;
    within(u, du, 0, W, first, last);
    within(v, dv, 0, H, first, last);
    if (first >= last) continue;
    gather(line_.data(), part, stride, u + first * du.step, v + first * dv.step, du.step, dv.step, last - first,
           widest_ >= 4 && pw < 32768 && ph < 32768);
    blend(row(dst, shown.y + j) + shown.x + first, line_.data(), static_cast<int>(last - first));
  }
  return true;
}

}  // namespace s2d
