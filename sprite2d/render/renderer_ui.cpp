// The UI part of the renderer: each laid-out element drawn into its
// rectangle on the logical screen.
#include <cmath>

#include "engine/object.h"
#include "engine/ui/ui.h"
#include "sprite2d/frame_catalog.h"
#include "sprite2d/render/renderer.h"

namespace s2d {

namespace {

// Built by drawUi from a rectangle whose y runs up and whose sides may be negative: such a side
// turns positive and sets its mirror flag.
struct Box {
  float x, y, w, h;  // output pixels, y down, positive size
  bool mirrorX, mirrorY;
};

eng::Color tinted(eng::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
eng::Color times(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// Reads e.graphic unchecked, so drawUi tests it first. Holding a button scales red, green and blue
// by 0.82 and leaves alpha alone.
eng::Color Renderer::uiColor(const eng::ui::Placed& e) {
  // A held button shows it is pressed.
  const eng::ui::Button* button = e.object->get<eng::ui::Button>();
  return tinted(e.graphic->color, button && button->held() ? 0.82f : 1.0f);
}

void Renderer::drawUi(const eng::ui::Placed& e) {
  if (!e.graphic) return;  // a bare button draws nothing
  eng::Rect r = e.rect;
  // The smaller x is the left edge, and the larger y the top, as y is flipped here. With r.x = 100
  // and r.w = -40 the box starts at 60 and is 40 wide before scaling, with mirrorX set.
  Box b{box_.left + std::min(r.x, r.x + r.w) * box_.scale,
        box_.top + (eng::kScreenHeight - std::max(r.y, r.y + r.h)) * box_.scale,
        std::fabs(r.w) * box_.scale,
        std::fabs(r.h) * box_.scale,
        r.w < 0,
        r.h < 0};
  eng::Color color = uiColor(e);

  // A texture or sheet frame stretched over the box, or over its left `part`.
  auto stretchQuad = [&](Quad& q, SDL_Rect source, bool opaque, float part, SDL_Rect core = {}) {
    q.source = source;
    // The source is cropped along with the width, so a part-filled bar is cut off, not squeezed: a
    // 50 pixel wide frame at 0.25 keeps lround(12.5) = 13 columns. At least one column stays.
    q.source.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(source.w) * part)));
    q.width = b.w * part;
    q.height = b.h;
    // Pivot at the top-left; a mirror swings the rectangle about it, so move the pivot across.
    q.pivotX = q.pivotY = 0;
    q.mirrorX = b.mirrorX, q.mirrorY = b.mirrorY;
    q.at = {b.mirrorX ? b.x + q.width : b.x, b.mirrorY ? b.y + q.height : b.y};
    q.color = color;
    q.opaque = opaque;
    q.core = core;
    painter_.draw(q);
  };
  auto stretch = [&](SDL_Texture* texture, SDL_Rect source, bool opaque, float part) {
    Quad q;
    q.texture = texture;
    stretchQuad(q, source, opaque, part);
  };
  auto stretchFrame = [&](const SheetFrame& f, float part, SDL_Rect core = {}) {
    Quad q;
    f.into(q);
    stretchQuad(q, f.rect, f.opaque, part, core);
  };
  auto frame = [&](const std::string& collection, const std::string& name, const char* who) {
    return sheetFrame(collection, name, who, e.object->name());
  };

  if (auto* image = dynamic_cast<const eng::ui::Image*>(e.graphic)) {
    // A sprite goes before a named frame, and the flat fill is for an image with neither. A
    // texture or frame that can't be had leaves the box undrawn; it doesn't fall through to the
    // fill.
    if (image->sprite) {
      if (SDL_Texture* t = textures_.get(image->sprite->texture)) stretch(t, image->sprite->rect, image->sprite->texture->opaque(), 1);
    } else if (!image->frame.empty()) {
      if (const SheetFrame* f = frame(image->collection, image->frame, "Image"))
        stretchFrame(*f, 1, f->core);
    } else {
      painter_.fill(b.x, b.y, b.w, b.h, color);
    }
  } else if (auto* raw = dynamic_cast<const eng::ui::RawImage*>(e.graphic)) {
    if (SDL_Texture* t = textures_.get(raw->texture))
      stretch(t, SDL_Rect{0, 0, raw->texture->width(), raw->texture->height()}, raw->texture->opaque(), 1);
  } else if (auto* text = dynamic_cast<const eng::ui::Text*>(e.graphic)) {
    int px = uiTextPixels(text->fontSize, e.scale.y, box_.scale);
    const TextCache::Entry* t =
        texts_.get(text->text, px, color, text->outline, [this](const std::string& l) { report(l); });
    if (!t) return;
    Quad q;
    t->into(q);
    q.source = SDL_Rect{0, 0, t->width, t->height};
    // The pixel size came from the vertical scale, so the width is corrected by the ratio of the
    // two: 80 pixels at scale (3, 2) are drawn 120 wide.
    q.width = static_cast<float>(t->width) * std::fabs(e.scale.x) / std::fabs(e.scale.y);
    q.height = static_cast<float>(t->height);
    q.pivotY = 0.5f;
    if (text->alignment == "left")
      q.at = {b.x, b.y + b.h / 2}, q.pivotX = 0;
    else if (text->alignment == "right")
      q.at = {b.x + b.w, b.y + b.h / 2}, q.pivotX = 1;
    else
      q.at = {b.x + b.w / 2, b.y + b.h / 2}, q.pivotX = 0.5f;
    // The text was already asked for in `color`, so the quad adds only the alpha.
    q.color = {1, 1, 1, color.a};
    painter_.draw(q);
  } else if (auto* slider = dynamic_cast<const eng::ui::Slider*>(e.graphic)) {
    float part = slider->fraction();
    eng::Color back = times(slider->backgroundColor, color), fill = times(slider->fillColor, color);
    const SheetFrame* bf =
        slider->backgroundFrame.empty() ? nullptr : frame(slider->collection, slider->backgroundFrame, "Slider");
    const SheetFrame* ff = slider->fillFrame.empty() ? nullptr : frame(slider->collection, slider->fillFrame, "Slider");
    if (bf)
      stretchFrame(*bf, 1);
    else
      painter_.fill(b.x, b.y, b.w, b.h, back);
    // An empty slider ends with its background; stretchQuad would still take one source column for
    // a part of 0.
    if (part <= 0) return;
    if (ff)
      stretchFrame(*ff, part);
    else
      painter_.fill(b.x, b.y, b.w * part, b.h, fill);
  }
}

}  // namespace s2d
