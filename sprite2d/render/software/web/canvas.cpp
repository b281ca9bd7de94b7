#include "sprite2d/render/software/web/canvas.h"

#include <emscripten.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The image is kept while the surface, its size and the memory it lies in
// stay (a grown memory is a new buffer, and the old views are empty).
EM_JS(int, canvasPut, (void* pixels, int w, int h), {
  var canvas = Module['canvas'];
  var put = Module['dolphinCanvasPut'];
  try {
    if (!put || put.canvas !== canvas || put.pixels !== pixels || put.w !== w || put.h !== h ||
        put.buffer !== HEAPU8.buffer) {
      put = Module['dolphinCanvasPut'] = {
        canvas: canvas, pixels: pixels, w: w, h: h, buffer: HEAPU8.buffer,
        ctx: put && put.canvas === canvas ? put.ctx : canvas.getContext('2d'),
        image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h)
      };
    }
    put.ctx.putImageData(put.image, 0, 0);
    return 1;
  } catch (e) {
    if (!Module['dolphinCanvasPutFailed']) console.warn("Renderer: the frame goes through SDL's present: " + e);
    Module['dolphinCanvasPutFailed'] = true;
    Module['dolphinCanvasPut'] = null;
    return 0;
  }
});

namespace s2d {

bool putIntoCanvas(SDL_Surface* surface) {
  const Uint32 f = surface ? surface->format->format : SDL_PIXELFORMAT_UNKNOWN;
  if ((f != SDL_PIXELFORMAT_BGR888 && f != SDL_PIXELFORMAT_ABGR8888) || surface->pitch != surface->w * 4 ||
      SDL_MUSTLOCK(surface))
    return false;
  // The canvas blends what it is given with the page: every pixel opaque.
  auto* p = static_cast<Uint32*>(surface->pixels);
  const int n = surface->w * surface->h;
  int i = 0;
#if defined(__SSE2__)
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; i + 4 <= n; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(p + i);
    _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), opaque));
  }
#endif
  for (; i < n; ++i) p[i] |= 0xff000000u;
  return canvasPut(surface->pixels, surface->w, surface->h) == 1;
}

}  // namespace s2d
