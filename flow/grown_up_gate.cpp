#include "flow/grown_up_gate.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/modal.h"
#include "engine/ui/ui.h"
#include "flow/click_sound.h"

namespace flow {

namespace {

// Kept for the whole run, so closing and asking again does not wake rested keys.
struct GateRest {
  int wrongInARow = 0;
  int rests = 0;         // rests so far; each is twice the one before
  double until = 0;      // real time at which the keys take digits again
  double seconds = 0;    // the length of the current rest
};

constexpr int kKeySize = 84;
constexpr eng::Color kKey{1.0f, 0.85f, 0.3f, 1};
constexpr eng::Color kRestingKey{0.8f, 0.8f, 0.8f, 0.55f};
constexpr eng::Color kInk{0.11f, 0.31f, 0.57f, 1};

// Anchor and pivot keep their centred defaults, so `at` is the offset between the centres of
// parent and element.
eng::GameObject& element(eng::Engine& engine, eng::GameObject& parent, const std::string& name, eng::Vec2 at,
                         eng::Vec2 size) {
  eng::GameObject& o = engine.createObject(name, &parent);
  o.setLocalPosition({at.x, at.y, 0});
  if (auto* rect = o.add<eng::ui::RectTransform>("RectTransform")) rect->size = size;
  return o;
}

eng::ui::Text* label(eng::GameObject& o, const std::string& text, float size) {
  auto* t = o.add<eng::ui::Text>("Text");
  if (!t) return nullptr;
  t->text = text;
  t->fontSize = size;
  t->color = kInk;
  t->raycastTarget = false;
  return t;
}

}  // namespace

void GrownUpGate::awake() { engine().setGrownUpGate(this); }

void GrownUpGate::onDestroy() {
  // Another gate may have registered since; its entry must survive this one's end.
  if (engine().grownUpGate() == this) engine().setGrownUpGate(nullptr);
}

void GrownUpGate::ask(std::function<void()> passed) {
  if (!on) {
    engine().log().line("Grown-up gate is off in this scene");
    passed();
    return;
  }
  passed_ = std::move(passed);
  if (!panel_) build();
  resting_ = restLeft() > 0;
  newSum();
}

void GrownUpGate::newSum() {
  // Every answer from 20 to 99 alike, both numbers at least 10: no first key
  // is likelier than another, and no answer can be counted on fingers.
  int sum = engine().random().range(20, 100);
  a_ = engine().random().range(10, sum - 9);
  b_ = sum - a_;
  entry_.clear();
  showQuestion();
  showEntry();
}

double GrownUpGate::restLeft() const {
  double left = engine().state<GateRest>().until - engine().time().unscaledTime;
  return left > 0 ? left : 0;
}

void GrownUpGate::showQuestion() {
  double seconds = engine().state<GateRest>().seconds;
  std::string words = restLeft() <= 0            ? "For grown-ups:\nwhat is " + std::to_string(a_) + " + " + std::to_string(b_) + "?"
                      : seconds > kPauseSeconds ? "Time for a rest!\nTry again in a minute."
                                                : "Not quite!\nA new sum in a moment.";
  if (eng::GameObject* q = engine().findAny("gate_question"))
    if (auto* t = q->get<eng::ui::Text>()) t->setText(words);
  // Resting keys look it.
  for (int d = 0; d <= 9; ++d)
    if (eng::GameObject* k = engine().findAny("gate_" + std::to_string(d)))
      if (auto* img = k->get<eng::ui::Image>()) img->color = restLeft() > 0 ? kRestingKey : kKey;
}

void GrownUpGate::showEntry() {
  // One mark a digit, spaced so two blanks read as two.
  std::string shown;
  if (restLeft() <= 0) shown = std::string(1, entry_.size() > 0 ? entry_[0] : '_') + ' ' + (entry_.size() > 1 ? entry_[1] : '_');
  if (eng::GameObject* e = engine().findAny("gate_entry"))
    if (auto* t = e->get<eng::ui::Text>()) t->setText(shown);
}

void GrownUpGate::update() {
  // The rest is over: the sum comes back by itself.
  if (panel_ && resting_ && restLeft() <= 0) {
    resting_ = false;
    newSum();
  }
}

void GrownUpGate::wrongAnswer() {
  GateRest& rest = engine().state<GateRest>();
  engine().log().line("Grown-up gate: not the answer");
  if (++rest.wrongInARow < kTriesBeforeRest) {
    // A short breath before the next sum: a grown-up who slipped barely
    // notices, a child tapping on never gets to the next try.
    rest.seconds = kPauseSeconds;
  } else {
    rest.wrongInARow = 0;
    rest.seconds = std::min(kFirstRestSeconds * static_cast<double>(1 << std::min(rest.rests, 20)), kLongestRestSeconds);
    ++rest.rests;
    engine().log().line("Grown-up gate: resting for " + std::to_string(static_cast<int>(rest.seconds)) + " s");
  }
  rest.until = engine().time().unscaledTime + rest.seconds;
  resting_ = true;
  newSum();
}

void GrownUpGate::key(int digit) {
  if (!panel_ || digit < 0 || digit > 9) return;
  if (restLeft() > 0) {
    // Tapping on through the rest starts it again: only waiting wakes the keys.
    GateRest& rest = engine().state<GateRest>();
    rest.until = engine().time().unscaledTime + rest.seconds;
    return;
  }
  entry_ += static_cast<char>('0' + digit);
  if (entry_.size() < 2) {
    showEntry();
    return;
  }
  if (entry_ != std::to_string(answer())) {
    wrongAnswer();
    return;
  }
  engine().state<GateRest>() = {};
  engine().log().line("Grown-up gate: passed");
  auto passed = std::move(passed_);
  close();
  if (passed) passed();
}

void GrownUpGate::dismiss() {
  if (!panel_) return;
  engine().log().line("Grown-up gate: closed");
  close();
}

// A callback still waiting is dropped without being run, so dismissing tells the asker nothing.
void GrownUpGate::close() {
  passed_ = nullptr;
  if (panel_) engine().destroy(*panel_);
  panel_ = nullptr;
}

void GrownUpGate::build() {
  eng::Engine& e = engine();
  eng::GameObject& canvas = e.createObject("gate_canvas", &object());
  panel_ = &canvas;
  if (auto* c = canvas.add<eng::ui::Canvas>("Canvas")) {
    // A panel over the scene; asked for from a full-screen ad, it comes up over that ad.
    c->layer = e.coveredByAd() ? eng::ui::Layer::FullScreenAd : eng::ui::Layer::Panel;
    c->sortingOrder = 1000;
  }
  if (auto* m = canvas.add<eng::Modal>("Modal")) {
    m->backOp = "dismiss";
    m->backTarget = {object().name(), object().id()};
    m->onEnable();  // it opened as it was added, before it knew what the back key does
  }
  // The shade catches every press, so nothing behind the panel reacts.
  eng::GameObject& shade = element(e, canvas, "gate_shade", {0, 0}, {960, 640});
  if (auto* img = shade.add<eng::ui::Image>("Image")) img->color = {0.02f, 0.1f, 0.2f, 0.6f};
  eng::GameObject& box = element(e, canvas, "gate_panel", {0, 0}, {600, 470});
  if (auto* img = box.add<eng::ui::Image>("Image")) img->setFrame("ui", "panel");
  label(element(e, box, "gate_question", {0, 150}, {520, 110}), "", 34);
  label(element(e, box, "gate_entry", {0, 70}, {200, 60}), "", 44);
  for (int d = 0; d <= 9; ++d) {
    int col = (d + 9) % 10 % 5, row = d == 0 || d > 5 ? 1 : 0;  // 1 2 3 4 5 / 6 7 8 9 0
    eng::GameObject& k = element(e, box, "gate_" + std::to_string(d),
                                 {static_cast<float>((col - 2) * (kKeySize + 16)), -30.0f - row * (kKeySize + 16.0f)},
                                 {kKeySize, kKeySize});
    if (auto* img = k.add<eng::ui::Image>("Image")) {
      img->setFrame("ui", "btn_key");
      img->color = kKey;
    }
    label(k, std::to_string(d), 46);
    k.add<ClickSound>("ClickSound");
    if (auto* b = k.add<eng::ui::Button>("UIButton")) b->addListener([this, d] { key(d); });
  }
  eng::GameObject& x = element(e, box, "gate_close", {270, 205}, {70, 70});
  if (auto* img = x.add<eng::ui::Image>("Image")) img->setFrame("ui", "btn_no");
  x.add<ClickSound>("ClickSound");
  if (auto* b = x.add<eng::ui::Button>("UIButton")) b->addListener([this] { dismiss(); });
}

void registerGrownUpGate(eng::Registry& registry) {
  registry.add<GrownUpGate>("GrownUpGate").setting("on", &GrownUpGate::on).op("dismiss", &GrownUpGate::dismiss);
}

}  // namespace flow
