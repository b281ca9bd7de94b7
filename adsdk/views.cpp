/*
 * Turns the state of the registered ads into scene objects. Each frame the SDK ticks first, then
 * sync compares every entry with its ad: it builds the object on first need, swaps the texture
 * when the creative changes, hides or shows it, and removes it once the ad is gone. Entries hold
 * ads weakly and objects by id, so neither side keeps the other alive. Taps travel back through
 * button listeners to clicked and closeTapped.
 */
#include "adsdk/views.h"

#include "adsdk/network_sdk.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/modal.h"
#include "engine/ui/ui.h"

namespace adsdk {

namespace {

// Anchors are fractions of the parent with y pointing up, so Top is {0.5, 1}. A value outside the
// enum falls through to the centre.
eng::Vec2 anchorOf(AdPosition p) {
  switch (p) {
    case AdPosition::Top: return {0.5f, 1};
    case AdPosition::Bottom: return {0.5f, 0};
    case AdPosition::TopLeft: return {0, 1};
    case AdPosition::TopRight: return {1, 1};
    case AdPosition::BottomLeft: return {0, 0};
    case AdPosition::BottomRight: return {1, 0};
    case AdPosition::Center: return {0.5f, 0.5f};
  }
  return {0.5f, 0.5f};
}

eng::GameObject& element(eng::GameObject& parent, std::string name, eng::Vec2 anchor, eng::Vec2 size, eng::Vec2 offset = {}) {
  eng::Engine& engine = parent.engine();
  eng::GameObject& o = engine.createObject(std::move(name), &parent);
  auto* rect = o.add<eng::ui::RectTransform>("RectTransform");
  rect->anchor = anchor;
  // With the pivot equal to the anchor, the element lies flush inside that edge or corner, and
  // offset moves it from there: {1, 1} with {-12, -12} sits 12 units in from the top right.
  rect->pivot = anchor;
  rect->size = size;
  o.setLocalPosition({offset.x, offset.y, 0});
  return o;
}

void colourBox(eng::GameObject& o, eng::Color colour) {
  auto* image = o.add<eng::ui::Image>("Image");
  image->color = colour;
  image->raycastTarget = false;
}

void label(eng::GameObject& parent, const std::string& text, eng::Vec2 anchor, eng::Vec2 size, float fontSize) {
  eng::GameObject& box = element(parent, parent.name() + "Label", anchor, size);
  colourBox(box, {0, 0, 0, 0.6f});
  eng::GameObject& t = element(box, box.name() + "Text", {0.5f, 0.5f}, size);
  auto* txt = t.add<eng::ui::Text>("Text");
  txt->setText(text);
  txt->fontSize = fontSize;
  txt->color = {1, 1, 1, 1};
}

}  // namespace

std::string viewName(const DrawnAd& ad) {
  // A name set on the ad wins; the kind decides only when it is empty.
  if (!ad.view.empty()) return ad.view;
  if (ad.fullScreen()) return "TestAdInterstitial";
  return ad.size.smart ? "TestAdBanner" : "TestAdRectangle";
}

// Object id 0 means nothing is built yet; sync builds it when the ad is first drawn.
void AdViews::add(std::weak_ptr<DrawnAd> ad) { entries_.push_back({std::move(ad), 0, nullptr}); }

// The listeners capture the weak pointer: a shared one would let the scene object own its ad, and
// sync would never see it expire.
uint32_t AdViews::build(const std::shared_ptr<DrawnAd>& ad, const std::weak_ptr<DrawnAd>& weak) {
  eng::Vec2 anchor = ad->fullScreen() ? eng::Vec2{0.5f, 0.5f} : anchorOf(ad->position);
  eng::Vec2 size = ad->fullScreen() ? eng::Vec2{eng::kScreenWidth, eng::kScreenHeight}
                   : ad->size.smart ? eng::Vec2{eng::kScreenWidth, kSmartBannerHeight}
                                    : eng::Vec2{static_cast<float>(ad->size.width), static_cast<float>(ad->size.height)};
  eng::GameObject& root = element(object(), viewName(*ad), anchor, size);
  if (ad->fullScreen()) {
    // Above every panel, and the only thing a press can reach while it is up.
    auto* layer = root.add<eng::ui::Canvas>("Canvas");
    layer->layer = eng::ui::Layer::FullScreenAd;
    root.add<eng::Modal>("Modal");
    colourBox(root, {0, 0, 0, 1});  // nothing of the game shows round the creative
  }
  // Must stay the first child of root, because sync finds the picture through children().front().
  eng::GameObject& picture = element(root, root.name() + "Creative", {0.5f, 0.5f}, size);
  picture.add<eng::ui::RawImage>("RawImage");
  picture.add<eng::ui::Button>("UIButton")->addListener([weak] {
    if (auto a = weak.lock()) a->clicked();
  });
  if (ad->fullScreen()) {
    label(root, "Test ad", {0, 1}, {120, 34}, 22);
    eng::GameObject& close = element(root, "TestAdClose", {1, 1}, {64, 64}, {-12, -12});
    colourBox(close, {0, 0, 0, 0.65f});
    // colourBox switched this off; the close control needs it back on to receive presses.
    close.get<eng::ui::Image>()->raycastTarget = true;
    close.add<eng::ui::Button>("UIButton")->addListener([weak] {
      if (auto a = weak.lock()) a->closeTapped();
    });
    eng::GameObject& x = element(close, "TestAdCloseText", {0.5f, 0.5f}, {64, 64});
    auto* t = x.add<eng::ui::Text>("Text");
    t->setText(std::string(1, 'X'));
    t->fontSize = 40;
    t->color = {1, 1, 1, 1};
  } else {
    label(root, "Test ad", {0, 1}, {100, 28}, kBannerLabelSize);
  }
  // Starts hidden: sync sets the texture first and activates the object afterwards.
  root.setActive(false);
  return root.id();
}

void AdViews::update() {
  if (sdk) sdk->tick();
  sync();
}

// Gone with a full-screen ad still up (the SDK replaced): the game must not stay held.
void AdViews::onDestroy() { engine().setCoveredByAd(false); }

void AdViews::sync() {
  eng::Engine& e = engine();
  double now = e.time().unscaledTime;
  // Settled in a pass of its own, since a banner may stand before the full-screen ad in entries_
  // and must still be hidden this frame.
  bool covered = false;
  for (const Entry& entry : entries_)
    if (auto ad = entry.ad.lock(); ad && !ad->gone() && ad->fullScreen() && ad->drawn()) covered = true;
  e.setCoveredByAd(covered);
  for (size_t i = 0; i < entries_.size();) {
    Entry& entry = entries_[i];
    std::shared_ptr<DrawnAd> ad = entry.ad.lock();
    // Looked up by id each time; if the object was destroyed elsewhere this is null and the ad is
    // built again below.
    eng::GameObject* o = entry.object ? e.resolve(entry.object) : nullptr;
    if (!ad || ad->gone()) {
      if (o) e.destroy(*o);
      // The index stays put after an erase, as the next entry slides into its place: with index 1
      // of three erased, the former entry 2 is handled next at 1.
      entries_.erase(entries_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
    // A strip or rectangle waits out a full-screen ad and comes back after it.
    if (!ad->drawn() || (covered && !ad->fullScreen())) {
      // Hidden rather than destroyed, so the same object and texture serve when the ad is drawn
      // again.
      if (o && o->activeSelf()) o->setActive(false);
      continue;
    }
    if (!o) {
      entry.object = build(ad, entry.ad);
      // Forgets the old creative, so the new picture gets its texture even if the ad's creative
      // hasn't changed.
      entry.shown = nullptr;
      o = e.resolve(entry.object);
    }
    if (entry.shown != ad->creative()) {
      entry.shown = ad->creative();
      if (eng::GameObject* picture = o->children().empty() ? nullptr : o->children().front())
        if (auto* raw = picture->get<eng::ui::RawImage>()) raw->setTexture(entry.shown ? entry.shown->texture : nullptr);
    }
    if (!o->activeSelf()) o->setActive(true);
    // Headless runs have nobody to close a full-screen ad: it closes by itself.
    if (ad->fullScreen() && e.config().headless && entry.shown && now - ad->shownAt() >= entry.shown->closeAfter)
      ad->closeTapped();
  }
}

void registerAdSdk(eng::Registry& registry) { registry.add<AdViews>("AdViews"); }

}  // namespace adsdk
