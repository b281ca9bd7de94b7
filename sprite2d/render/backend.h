#pragma once
// What a renderer draws through. Two kinds, side by side: software/ (SDL's
// software renderer into plain memory, where every pixel costs the CPU and
// the fast paths live) and gpu/ (a GPU's renderer, which samples and blends
// for free). The renderer, its caches and its painter ask the backend for
// textures and hand it each piece to draw; none of them knows which it is.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/math.h"

namespace s2d {

struct Quad;

/// Art kept as plain pixels (ARGB8888, straight alpha, rows of w x 4 bytes),
/// for a backend that draws from memory: decoded straight into memory of
/// its own, with no texture made, cleared and uploaded on the main thread
/// first. SDL's texture of it is made only when SDL itself draws it
/// (Backend::textureOf).
struct Picture {
  /// SDL_malloc'd, freed by its owner; once SDL has a texture of it that
  /// keeps its pixels in plain rows too, those (the picture's own pages given back).
  mutable Uint32* pixels = nullptr;
  int w = 0, h = 0;
  mutable SDL_Texture* texture = nullptr;  ///< made on first need; destroyed by its owner
  mutable bool failed = false;             ///< a texture could not be made: not tried again
};

class Backend {
 public:
  /// The backend for this SDL renderer. `surface`: what a software renderer
  /// that is not a window's draws into (nullptr: the window's surface).
  static std::unique_ptr<Backend> open(SDL_Renderer* sdl, SDL_Surface* surface = nullptr);
  virtual ~Backend() = default;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  SDL_Renderer* sdl() const { return sdl_; }
  /// "software" or "gpu", for logs and benchmarks.
  virtual const char* name() const = 0;

  /// A blended ARGB8888 texture sampled as this backend draws best, or
  /// nullptr. `streaming`: its pixels are written by locking it.
  SDL_Texture* makeTexture(int w, int h, bool streaming) const;
  /// Sets a texture made elsewhere to blend and sample as makeTexture's do.
  void adopt(SDL_Texture* t) const;
  /// Whether art is best kept as Pictures (drawn from memory) rather than
  /// uploaded into textures.
  virtual bool keepsPictures() const = 0;
  /// The quad's texture: its own, or its picture's, made now if it is not
  /// yet; nullptr when none can be made (told once through the report).
  SDL_Texture* textureOf(const Quad& q) const;
  /// Where a texture's pixels stay in memory, in rows `*pitch` bytes apart,
  /// for as long as it lives; nullptr where they are not plain memory.
  virtual Uint32* memoryOf(SDL_Texture* t, int* pitch) const {
    (void)t, (void)pitch;
    return nullptr;
  }
  /// Where a texture that could not be made is told of.
  void setReport(std::function<void(const std::string&)> report) { report_ = std::move(report); }

  /// A frame of width x height output pixels begins.
  virtual void beginFrame(int width, int height) {
    (void)width;
    (void)height;
  }
  /// Whether the frame is recorded first (noting what covers what) and drawn after.
  virtual bool recordsFrame() const { return false; }
  /// Before the frame's first drawing lands: the clip set to the view, and
  /// what would otherwise show old pixels cleared.
  void prepareTarget(const SDL_Rect& view, bool letterboxed);
  /// The frame is drawn.
  virtual void endFrame() {}

  /// Whether pieces are placed at whole pixels.
  virtual bool snaps() const = 0;
  /// The quad's tint, alpha and blending (and sampling) set on its texture.
  virtual void prepare(const Quad& q) const;
  /// While recording: this unturned piece lands at `out` (whole pixels),
  /// drawn within `clip`.
  virtual void noteCopy(const Quad& q, const SDL_Rect& src, const SDL_Rect& out, const SDL_Rect& clip, int order) {
    (void)q, (void)src, (void)out, (void)clip, (void)order;
  }
  /// While recording: an opaque fill of `r` (whole pixels) within `clip`.
  virtual void noteFill(const SDL_Rect& r, const SDL_Rect& clip, int order) { (void)r, (void)clip, (void)order; }
  /// Whether later drawings hide all of `box` from the drawing at `order`.
  virtual bool hides(const SDL_Rect& box, int order) const {
    (void)box, (void)order;
    return false;
  }
  /// An unturned, unmirrored piece; false when later drawings hid all of it.
  virtual bool copy(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, int order) = 0;
  /// A turned or mirrored piece, turned about `centre` (relative to dst).
  virtual void copyTurned(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, SDL_FPoint centre, int flip);
  /// A flat colour rectangle (straight or blended) within `clip`; false when hidden.
  virtual bool fill(const SDL_FRect& r, SDL_Color colour, bool blend, const SDL_Rect& clip, int order) = 0;

  /// Whether what a later opaque drawing covers is left out (where the backend can).
  virtual void leaveOutCovered(bool on) { (void)on; }
  /// Scaled copies made so far (where the backend keeps any).
  virtual int copiesMade() const { return 0; }
  /// Shows the frame drawn.
  virtual void present() { SDL_RenderPresent(sdl_); }

 protected:
  explicit Backend(SDL_Renderer* sdl) : sdl_(sdl) {}
  /// How new textures sample.
  virtual SDL_ScaleMode sampling() const = 0;
  /// Whether the whole output is cleared before each frame (not only the bars around the view).
  virtual bool clearsEveryFrame() const = 0;

  SDL_Renderer* sdl_;
  std::function<void(const std::string&)> report_;
};

/// Sets a texture's colour and alpha mods and its blending for this look:
/// no blending for an opaque frame at full alpha.
void applyLook(SDL_Texture* t, eng::Color c, bool opaque);

/// A colour channel of 0..1 as a byte, clamped.
Uint8 colourByte(float v);

}  // namespace s2d
