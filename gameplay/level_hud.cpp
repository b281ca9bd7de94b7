#include "gameplay/level_hud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.h"
#include "gameplay/game_manager.h"
#include "sprite2d/sprite.h"

namespace game {

namespace {

// The hand's round: it comes in at the dolphin, presses, drags to the ball,
// rests there a moment and fades, then again.
constexpr float kAppear = 0.35f, kPress = 0.6f, kDrag = 1.9f, kRest = 2.4f, kRound = 2.9f;
// The fingertip sits this far from the centre of the hand's drawing.
constexpr float kTipX = -0.17f, kTipY = 0.44f;
constexpr float kDoneAlpha = 0.3f, kDoneScale = 0.75f;

float smooth(float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  return a * a * (3 - 2 * a);
}

}  // namespace

// ---------------------------------------------------------------- count

void TaskCount::update() {
  // Tasks are only ever done through the counter: count again when it moves.
  const int tasks = GameManager::Instance(engine()).level(level).tasks;
  if (tasks == counted_) return;
  counted_ = tasks;
  int balls = 0, hoops = 0, allBalls = 0, allHoops = 0;
  for (eng::GameObject* b : engine().findAllWithTag("ball")) balls += b->activeInHierarchy();
  // A hoop that keeps its carrier after a pass is done once its "_b" half has gone.
  for (eng::GameObject* h : engine().findAllWithTag("tube")) hoops += engine().find(h->name() + "_b") != nullptr;
  for (eng::GameObject* icon : object().children()) {
    const std::string& n = icon->name();
    allBalls += n.rfind("count_ball_", 0) == 0;
    allHoops += n.rfind("count_hoop_", 0) == 0;
  }
  show("count_ball_", allBalls, balls);
  show("count_hoop_", allHoops, hoops);
}

// The first `left` icons of the kind stand for what is still to do.
void TaskCount::show(const char* kind, int all, int left) {
  for (int i = 0; i < all; ++i) {
    eng::GameObject* icon = engine().find(kind + std::to_string(i + 1));
    if (!icon) continue;
    auto* sprite = icon->get<s2d::Sprite>();
    const bool todo = i < left;
    if (sprite) sprite->setColor(todo ? eng::Color{1, 1, 1, 1} : eng::Color{0.8f, 0.85f, 0.9f, kDoneAlpha});
    const float s = todo ? 1.0f : kDoneScale;
    icon->setLocalScale({s, s, 1});
  }
}

// ---------------------------------------------------------------- hint

void DragHint::start() {
  if (engine().prefs().getInt(starsKey) > 0) object().setActive(false);
  if (auto* sprite = object().get<s2d::Sprite>()) sprite->setColor({1, 1, 1, 0});
  t_ = kRound;  // the first round starts at once
}

eng::GameObject* DragHint::target(const eng::GameObject* fish) {
  if (eng::GameObject* o = engine().find(to)) return o;
  eng::GameObject* best = nullptr;
  float bestD = 1e9f;
  for (eng::GameObject* b : engine().findAllWithTag("ball")) {
    float d = std::hypot(b->position().x - fish->position().x, b->position().y - fish->position().y);
    if (d < bestD) {
      bestD = d;
      best = b;
    }
  }
  return best;
}

void DragHint::update() {
  if (engine().input().down) {  // the child has begun: the hand's job is done
    object().setActive(false);
    return;
  }
  t_ += engine().time().deltaTime;
  if (t_ >= kRound) t_ = 0;
  // The hand follows the dolphin until it presses, and the ball until it lets go.
  eng::GameObject* fish = find_(from);
  eng::GameObject* ball = fish ? target(fish) : nullptr;
  if (!fish || !ball) {
    object().setActive(false);
    return;
  }
  if (t_ < kPress) start_ = fish->position();
  if (t_ < kDrag) end_ = ball->position();
  const float move = smooth((t_ - kPress) / (kDrag - kPress));
  const float x = start_.x + (end_.x - start_.x) * move, y = start_.y + (end_.y - start_.y) * move;
  object().setPosition({x - kTipX, y - kTipY, object().position().z});
  float alpha = t_ < kAppear ? t_ / kAppear : t_ < kRest ? 1 : 1 - (t_ - kRest) / (kRound - kRest);
  // Pressed (a little smaller) from the press until it lets go at the ball.
  const float pressed = t_ < kAppear ? 0 : t_ < kPress ? (t_ - kAppear) / (kPress - kAppear) : t_ < kDrag ? 1
                        : 1 - std::min(1.0f, (t_ - kDrag) / 0.2f);
  const float s = 1 - 0.12f * pressed;
  object().setLocalScale({s, s, 1});
  if (auto* sprite = object().get<s2d::Sprite>()) sprite->setColor({1, 1, 1, std::clamp(alpha, 0.0f, 1.0f)});
}

void registerLevelHud(eng::Registry& registry) {
  registry.add<TaskCount>("TaskCount").setting("level", &TaskCount::level);
  registry.add<DragHint>("DragHint")
      .setting("starsKey", &DragHint::starsKey)
      .setting("from", &DragHint::from)
      .setting("to", &DragHint::to);
}

}  // namespace game
