/*
 * Turns a scene into quads and fills for a Painter, which passes them to the backend. draw() runs
 * a frame in a fixed order: it gathers the world's drawables and the laid-out UI, loads the art
 * and texts they will want, emits background, world and UI under rising order numbers, and replays
 * them if the backend records frames. place() reduces an object's world matrix to a position, an
 * angle and two scales, from which the drawing methods get quad sizes and mirrors. engine_ is set
 * only while draw() runs, and report() and mayShow() depend on it.
 */
#include "sprite2d/render/renderer.h"

#include <cmath>
#include <set>

#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "engine/ui/ui.h"
#include "sprite2d/frame_catalog.h"
#include "sprite2d/notices.h"
#include "sprite2d/sprite.h"

namespace s2d {

namespace {
constexpr float kLargeOutput = 1.25f;  // above this many output pixels per logical pixel, use the 2x art
}

Renderer::Renderer(SDL_Renderer* sdl, SDL_Surface* surface) : Renderer(Backend::open(sdl, surface)) {}

// The caches are built from backend_, not from the parameter, which has been moved from by then.
// This relies on backend_ being declared before them in the class, which also makes it outlive
// them on destruction.
Renderer::Renderer(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)),
      sdl_(backend_->sdl()),
      atlases_(*backend_, eng::cookedDir() / "art"),
      texts_(*backend_, eng::cookedDir() / "texts.bin"),
      textures_(*backend_) {
  // The callback holds `this`, so the renderer must stay at its address while the backend can
  // report.
  backend_->setReport([this](const std::string& line) { report(line); });
  // Must come before preload(), which needs the scale_ chosen here.
  setOutputSize(960, 640);
  atlases_.preload(scale_);  // a window of the logical size draws at 1x
}

void Renderer::setOutputSize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  box_ = Letterbox::fit(width_, height_);
  // The comparison is strict: a box scale of exactly 1.25 stays with the 1x art, 1.3 takes the 2x.
  scale_ = box_.scale > kLargeOutput ? 2 : 1;
}

void Renderer::report(const std::string& line) {
  // Outside draw() there is no engine to take the notice, so the line is dropped.
  if (engine_) engine_->system<Notices>().once(line);
}

void Renderer::report(const std::string& key, const std::string& line) {
  if (engine_) engine_->system<Notices>().once(key, line);
}

float Renderer::pixelsPerUnit(const eng::Camera& camera) const {
  return s2d::pixelsPerUnit(camera.orthographicSize, box_.scale);
}

Renderer::Placement Renderer::place(const eng::GameObject& object, const eng::Camera& camera) const {
  eng::Affine m = object.worldMatrix();
  Placement p;
  eng::Vec3 screen = camera.worldToScreen(m.t);
  p.at = box_.toOutput({screen.x, screen.y});
  // The x–y part of the world matrix as a turn and two signed scales; a
  // mirrored transform (negative determinant) shows as a negative y scale.
  float ax = m.m[0][0], ay = m.m[1][0], bx = m.m[0][1], by = m.m[1][1];
  float len = std::sqrt(ax * ax + ay * ay);
  // An x axis shrunk to nothing has no direction and would divide by zero below. The zero scales
  // give a quad without size, which the painter skips.
  if (len < 1e-6f) return {p.at, 0, 0, 0};
  p.angle = std::atan2(ay, ax) * eng::kRadToDeg;
  p.sx = len;
  // The determinant over the x length: the y axis measured square to the x axis, so any skew is
  // lost. With ax = -1, by = 1 and the rest 0, the angle is 180, sx 1 and sy -1; foldHalfTurn()
  // later makes that a plain x mirror with no turn.
  p.sy = (ax * by - ay * bx) / len;
  return p;
}

void Renderer::loadWhatIsNeeded(const std::vector<Drawable>& world, const std::vector<eng::ui::Placed>& ui,
                                const eng::Camera* camera) {
  // Kept for their capacity: a steady frame allocates nothing here.
  AtlasCache::Wanted& frames = wantedFrames_;
  std::vector<TextCache::Wanted>& texts = wantedTexts_;
  // The lists point at strings owned by the scene and the UI, so last frame's entries must go
  // before anything reads them.
  frames.clear();
  texts.clear();
  for (const Drawable& d : world) {
    if (d.kind == Drawable::Kind::Sprite) {
      auto* s = static_cast<const Sprite*>(d.behaviour);
      // Makes the same tests as drawSprite(), so that what will be drawn is asked for here. Using
      // *camera is sound because draw() leaves `world` empty when there is no camera.
      if (!s->image && !s->collection.empty() && !s->frame.empty() && mayShow(*s, place(s->object(), *camera), *camera))
        frames.emplace_back(&s->collection, &s->frame);
    } else if (d.kind == Drawable::Kind::Particles) {
      auto* ps = static_cast<const eng::ParticleSystem*>(d.behaviour);
      const std::string* last = nullptr;  // a system mostly repeats one frame
      for (const eng::Particle& p : ps->particles())
        if (const std::string& f = ps->frameOf(p); &f != last) frames.emplace_back(&ps->collection, last = &f);
    } else if (auto* t = static_cast<const TextMesh*>(d.behaviour); t->color.a > 0.002f) {
      // Size, colour and outline are worked out as in drawText(), so the text prepared here is the
      // one it asks for.
      texts.push_back({&t->text, meshTextPixels(t->size, pixelsPerUnit(*camera)), t->color, t->outline});
    }
  }
  for (const eng::ui::Placed& p : ui) {
    if (auto* image = dynamic_cast<const eng::ui::Image*>(p.graphic); image && !image->sprite && !image->frame.empty()) {
      frames.emplace_back(&image->collection, &image->frame);
    } else if (auto* slider = dynamic_cast<const eng::ui::Slider*>(p.graphic); slider && !slider->collection.empty()) {
      for (const std::string* f : {&slider->backgroundFrame, &slider->fillFrame})
        if (!f->empty()) frames.emplace_back(&slider->collection, f);
    } else if (auto* t = dynamic_cast<const eng::ui::Text*>(p.graphic)) {
      texts.push_back({&t->text, uiTextPixels(t->fontSize, p.scale.y, box_.scale), uiColor(p), t->outline});
    }
  }
  // A text the build did not cook needs SDL2_ttf and the font, and many
  // cooked ones (a first start's panel) are unpacked: all while the art decodes.
  if (texts_.prepare(texts, [this](const std::string& l) { report(l); })) texts_.lookUpFont();
  atlases_.require(frames, scale_, atlasReport());
}

bool Renderer::mayShow(const Sprite& s, const Placement& p, const eng::Camera& camera) const {
  // Something waiting off screen (a title about to fly in) decodes in the
  // frame it comes into view, not before the first frame is shown.
  const FrameInfo* info = FrameCatalog::of(*engine_).find(s.collection, s.frame, nullptr);
  if (!info) return true;  // the draw says what is wrong with it
  float ppu = pixelsPerUnit(camera);
  float w = std::fabs(p.sx * s.scale.x * s.pressScale) * info->width * ppu;
  float h = std::fabs(p.sy * s.scale.y * s.pressScale) * info->height * ppu;
  // The diagonal bounds how far a corner can lie from a pivot inside the rectangle. A 30 x 40
  // pixel sprite reaches 50, so it counts as visible with its pivot at x = -50 but not at -51.
  float reach = std::hypot(w, h);  // from any pivot, turned any way
  return p.at.x + reach >= 0 && p.at.y + reach >= 0 && p.at.x - reach <= static_cast<float>(width_) &&
         p.at.y - reach <= static_cast<float>(height_);
}

AtlasCache::Report Renderer::atlasReport() {
  return [this](const std::string& collection, const std::string& line) {
    report(FrameCatalog::noticeKey(collection), line);
  };
}

const SheetFrame* Renderer::sheetFrame(const std::string& collection, const std::string& name, const char* who,
                                       const std::string& objectName) {
  bool absent = false;
  // `absent` singles out a name the collection lacks; the key below leaves out the object, so
  // sprites sharing one missing frame share one notice.
  const SheetFrame* f = atlases_.frame(collection, name, scale_, atlasReport(), &absent);
  if (absent)
    report(FrameCatalog::noticeKey(collection, name),
           std::string(who) + " '" + objectName + "': collection '" + collection + "' has no frame '" + name + "'");
  return f;
}

void Renderer::draw(eng::Engine& engine) {
  // Set first, since loading and drawing below both report through it, and cleared at the end.
  engine_ = &engine;
  atlases_.setPlatform(&engine.platform());
  backend_->beginFrame(width_, height_);
  painter_.start(*backend_, SDL_Rect{0, 0, width_, height_});
  SDL_Rect view = box_.viewport();
  bool letterboxed = view.x > 0 || view.y > 0 || view.w < width_ || view.h < height_;

  eng::Camera* camera = eng::Camera::main_(engine);
  std::vector<Drawable> world;
  if (camera)
    world = worldDrawables(engine);
  else
    report("Renderer: scene '" + engine.sceneName() + "' has no camera: only its UI is drawn");
  std::vector<eng::ui::Placed> ui;
  if (auto* uiSystem = engine.findSystem<eng::ui::UiSystem>()) ui = uiSystem->layout();
  // Loading comes before the first quad, so the art and texts are requested together rather than
  // one by one while drawing.
  loadWhatIsNeeded(world, ui, camera);

  painter_.clip = view;
  // A backend that records the frame first notes where opaque drawings land
  // (the sky, a panel's card), then draws it leaving out what they paint over.
  const bool recording = backend_->recordsFrame();
  // When recording, the target is prepared only after every cover has been noted, just before the
  // replay.
  if (recording) painter_.record();
  else backend_->prepareTarget(view, letterboxed);
  eng::Color background = camera ? camera->background : eng::Color{0, 0, 0, 1};
  // Full alpha makes the painter treat the background as an opaque fill, without blending.
  background.a = 1;
  painter_.fill(static_cast<float>(view.x), static_cast<float>(view.y), static_cast<float>(view.w),
                static_cast<float>(view.h), background);
  for (const Drawable& d : world) {
    // The background keeps order 0. The number rises even for a drawable that ends up drawing
    // nothing, and all quads of one particle system share it.
    ++painter_.order;
    switch (d.kind) {
      case Drawable::Kind::Sprite:
        drawSprite(*static_cast<const Sprite*>(d.behaviour), *camera);
        break;
      case Drawable::Kind::Text:
        drawText(*static_cast<const TextMesh*>(d.behaviour), *camera);
        break;
      case Drawable::Kind::Particles:
        drawParticles(*static_cast<const eng::ParticleSystem*>(d.behaviour), *camera);
        break;
    }
  }
  for (const eng::ui::Placed& p : ui) {
    ++painter_.order;
    drawUi(p);
  }
  if (recording) {
    backend_->prepareTarget(view, letterboxed);
    painter_.replay();
  }

  if (letterboxed) SDL_RenderSetClipRect(sdl_, nullptr);
  texts_.endFrame();
  // Recorded quads hold raw texture pointers until the replay, so pruning has to wait until after
  // it.
  textures_.prune();
  backend_->endFrame();
  engine_ = nullptr;
}

void Renderer::drawSprite(const Sprite& s, const eng::Camera& camera) {
  const Placement p = place(s.object(), camera);
  Quad q;
  float w = 0, h = 0;
  if (s.image) {
    q.texture = textures_.get(s.image->texture);
    q.source = s.image->rect;
    q.pivotX = s.image->pivot.x, q.pivotY = s.image->pivot.y;
    w = s.image->width(), h = s.image->height();
  } else {
    // Repeats the visibility test from loading, so a sprite judged off screen there is not looked
    // up here either.
    if (s.collection.empty() || s.frame.empty() || !mayShow(s, p, camera)) return;
    const SheetFrame* f = sheetFrame(s.collection, s.frame, "Sprite", s.object().name());
    if (!f) return;  // reported
    f->into(q);
    q.source = f->rect;
    q.pivotX = f->pivotX, q.pivotY = f->pivotY;
    q.opaque = f->opaque;
    q.core = f->core;
    w = f->width, h = f->height;
  }
  // The sign becomes a mirror and the size a width. With p.sx = -1, scale.x = 2 and pressScale =
  // 0.5, fx is -1: a frame 1.5 units wide at 64 pixels per unit draws 96 pixels wide, mirrored.
  float fx = p.sx * s.scale.x * s.pressScale, fy = p.sy * s.scale.y * s.pressScale;
  float ppu = pixelsPerUnit(camera);
  q.at = p.at;
  q.width = std::fabs(fx) * w * ppu;
  q.height = std::fabs(fy) * h * ppu;
  q.mirrorX = fx < 0, q.mirrorY = fy < 0;
  q.angle = p.angle;
  q.color = s.color;
  q.tiling = s.tiling;
  q.offset = s.textureOffset();
  painter_.draw(q);
}

void Renderer::drawText(const TextMesh& t, const eng::Camera& camera) {
  if (t.text.empty() || t.color.a <= 0.002f) return;
  float ppu = pixelsPerUnit(camera);
  int px = meshTextPixels(t.size, ppu);
  const TextCache::Entry* e = texts_.get(t.text, px, t.color, t.outline, [this](const std::string& l) { report(l); });
  if (!e) return;
  Placement p = place(t.object(), camera);
  Quad q;
  e->into(q);
  q.source = SDL_Rect{0, 0, e->width, e->height};
  q.at = p.at;
  // The entry is already sized in output pixels, so only the object's own scale applies, not ppu.
  q.width = std::fabs(p.sx) * static_cast<float>(e->width);
  q.height = std::fabs(p.sy) * static_cast<float>(e->height);
  q.mirrorX = p.sx < 0, q.mirrorY = p.sy < 0;
  // An anchor other than "left" or "right" centres the text.
  q.pivotX = t.anchor == "left" ? 0.0f : t.anchor == "right" ? 1.0f : 0.5f;
  q.pivotY = 0.5f;
  q.angle = p.angle;
  // The text's colour went into get(), so the tint stays white and carries only the alpha.
  q.color = {1, 1, 1, t.color.a};
  painter_.draw(q);
}

void Renderer::drawParticles(const eng::ParticleSystem& ps, const eng::Camera& camera) {
  if (ps.particles().empty()) return;
  float ppu = pixelsPerUnit(camera);
  // Particles take their depth from the system's object, while x and y are used as world positions
  // directly.
  float z = ps.object().position().z;
  const std::string* lastName = nullptr;  // a system mostly repeats one frame: looked up once
  const SheetFrame* f = nullptr;
  for (const eng::Particle& p : ps.particles()) {
    if (const std::string& name = ps.frameOf(p); &name != lastName) {
      // Names are compared by address. A failed lookup is remembered too, so a run of particles
      // with a missing frame asks once.
      lastName = &name;
      f = sheetFrame(ps.collection, name, "ParticleSystem", ps.object().name());
    }
    if (!f) continue;  // reported
    eng::Vec3 screen = camera.worldToScreen({p.position.x, p.position.y, z});
    float k = ps.scaleOf(p);
    Quad q;
    f->into(q);
    q.source = f->rect;
    q.at = box_.toOutput({screen.x, screen.y});
    q.width = f->width * k * ppu;
    q.height = f->height * k * ppu;
    q.pivotX = f->pivotX, q.pivotY = f->pivotY;
    q.angle = p.rotation;
    q.color = ps.colorOf(p);
    q.opaque = f->opaque;
    painter_.draw(q);
  }
}

}  // namespace s2d
