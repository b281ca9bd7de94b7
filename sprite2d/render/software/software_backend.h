#pragma once
// SDL's software renderer, drawing into plain memory: every pixel costs the
// CPU, so this is where the fast paths live. Pieces land at whole pixels;
// turned ones sample nearest (turning is four times dearer filtered), scaled
// ones linear from kept stretched copies (scaled_copies.h); translucent
// fills blend straight into the surface (blend_fill.h), and so do pieces of
// the art's and cooked texts' textures, straight or turned (direct_copy.h);
// and the frame is
// recorded first, noting where opaque drawings land, so that what they
// cover is left out, wholly or cut around them.
#include <vector>

#include "sprite2d/render/backend.h"
#include "sprite2d/render/software/blend_fill.h"
#include "sprite2d/render/software/direct_copy.h"
#include "sprite2d/render/software/scaled_copies.h"

namespace s2d {

/// Output pixels that the drawing at `order` paints with opaque pixels:
/// nothing drawn before it shows there.
struct Cover {
  SDL_Rect rect;
  int order;
};

class SoftwareBackend final : public Backend {
 public:
  /// Fast paths that may be turned off, to compare against SDL's own drawing.
  struct Paths {
    bool scaledCopies = true;  ///< unturned scaled pieces drawn from kept copies
    bool directFills = true;   ///< translucent fills blended straight into the surface
    bool directCopies = true;  ///< pieces of streaming textures drawn straight into the surface
  };
  /// `surface`: what the renderer draws into when it is not a window's.
  SoftwareBackend(SDL_Renderer* sdl, SDL_Surface* surface) : SoftwareBackend(sdl, surface, Paths{}) {}
  SoftwareBackend(SDL_Renderer* sdl, SDL_Surface* surface, Paths paths) : Backend(sdl), surface_(surface), paths_(paths) {}

  const char* name() const override { return "software"; }
  bool keepsPictures() const override { return true; }
  Uint32* memoryOf(SDL_Texture* t, int* pitch) const override;
  void beginFrame(int width, int height) override;
  bool recordsFrame() const override { return leaveOut_; }
  void endFrame() override { copies_.endFrame(); }
  void present() override;

  bool snaps() const override { return true; }
  void prepare(const Quad& q) const override;
  void noteCopy(const Quad& q, const SDL_Rect& src, const SDL_Rect& out, const SDL_Rect& clip, int order) override;
  void noteFill(const SDL_Rect& r, const SDL_Rect& clip, int order) override;
  bool hides(const SDL_Rect& box, int order) const override;
  bool copy(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, int order) override;
  bool fill(const SDL_FRect& r, SDL_Color colour, bool blend, const SDL_Rect& clip, int order) override;
  void copyTurned(const Quad& q, const SDL_Rect& src, const SDL_FRect& dst, SDL_FPoint centre, int flip) override;

  void leaveOutCovered(bool on) override { leaveOut_ = on; }
  int copiesMade() const override { return copies_.made(); }

  /// What of `r` no cover later than `order` hides, into `out` (at most
  /// kMostPieces); -1 when it would take more pieces than that.
  static constexpr int kMostPieces = 8;
  int visiblePieces(const SDL_Rect& r, int order, SDL_Rect* out) const;

 protected:
  SDL_ScaleMode sampling() const override { return SDL_ScaleModeNearest; }
  // The background covers the whole view: only bars around it need clearing.
  bool clearsEveryFrame() const override { return false; }

 private:
  /// The surface SDL draws into this frame when fills may blend into it directly.
  SDL_Surface* directSurface(int width, int height) const;
  // `texture`: what SDL draws where the pixels cannot be drawn directly;
  // nullptr for the quad's own (made then, if it is a picture's).
  /// A copy pixel for pixel (out the size of src), cut around later covers; false when all is hidden.
  bool copyVisible(const Quad& q, SDL_Texture* texture, const DirectCopy::Source& pixels, const SDL_Rect& src,
                   const SDL_Rect& out, int order);
  /// A copy pixel for pixel, straight into the surface from `pixels` (the
  /// texture's, when it has them in memory) where it can be, else through SDL.
  void copyOne(const Quad& q, SDL_Texture* texture, const DirectCopy::Source& pixels, const SDL_Rect& src,
               const SDL_Rect& out);
  /// The quad's look set on a texture SDL is about to draw (nullptr: the
  /// quad's own, its filter chosen too); that texture, or nullptr when none.
  SDL_Texture* sdlLook(const Quad& q, SDL_Texture* texture) const;
  /// Where a direct drawing may land: SDL's clip, or the whole surface.
  SDL_Rect directClip() const;

  SDL_Surface* surface_;
  Paths paths_;
  ScaledCopies copies_;
  BlendFill blends_;
  DirectCopy copier_;
  void addCover(const SDL_Rect& r, int order);
  std::vector<Cover> covers_;  // this frame's, kept for its capacity
  bool inOrder_ = true;        // covers_ by order, as a frame notes them
  SDL_Surface* direct_ = nullptr;  // this frame's
  bool leaveOut_ = true;
  bool covering_ = false;  // this frame is recorded and its covers count
};

}  // namespace s2d
