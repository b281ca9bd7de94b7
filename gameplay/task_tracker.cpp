/*
 * Turns touches into level progress: a tracker's carrier (a ball, a hoop, the "box" or a bumper)
 * decides by its name or tag what a contact means. A passed hoop or touched ball adds to the task
 * counter in the level's shared state, and update() compares that counter with the row's target,
 * then lights "next", rates the run and starts the fanfare. A leap comes in two halves: the
 * trigger on "box" switches gravity on and two colliders off, and update() reverses that once the
 * dolphin is back in the water. Counter, done flag and timer switch live in GameManager, so
 * trackers on different objects see the same values.
 */
#include "gameplay/task_tracker.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics.h"
#include "gameplay/game_manager.h"
#include "gameplay/level_stars.h"
#include "sprite2d/sprite.h"
#include "tween/tween.h"

namespace game {

namespace {

// Levels differ by data here, not by subclasses. Reading row 6: twelve tasks finish it, under 2
// whole minutes earns three stars, under 6 two, and after that one. An empty edge divisor, as in
// row 3, means edges give no push.
const TrackerTraits kTrackers[] = {
    // type           set target stars key         T1 T2 fish?  hoops                       bumpers edge D  logs   jumper      ceiling reentry
    {"Jenral_Sesi", 1, 6, "Level_1_Stars", 1, 2, false, HoopRule::ByNameOnExit, true, -5.0f, false, Jumper::None, false, -2.79f},
    {"Jenral_Sesi_2", 2, 7, "Level_2_Stars", 2, 6, true, HoopRule::TagRemovesSelf, true, -5.0f, true, Jumper::None, false, -2.79f},
    {"Jenral_Sesi_3", 3, 7, "Level_3_Stars", 2, 6, true, HoopRule::TagRemovesSelf, true, std::nullopt, false, Jumper::A, true, -2.79f},
    {"Jenral_Sesi_4", 4, 8, "Level_4_Stars", 2, 6, true, HoopRule::TagTwoThreeKeep, true, -5.0f, false, Jumper::None, true, -2.79f},
    {"Jenral_Sesi_5", 5, 10, "Level_5_Stars", 2, 6, true, HoopRule::TagRemovesSelf, true, -5.0f, false, Jumper::B, true, -2.79f},
    {"Jenral_Sesi_6", 6, 12, "Level_6_Stars", 2, 6, true, HoopRule::TagRemovesSelf, true, -7.0f, false, Jumper::C, true, -2.79f},
    {"Jenral_Sesi_7", 7, 9, "Level_7_Stars", 2, 6, true, HoopRule::TagRemovesB, true, -7.0f, false, Jumper::C, true, -2.79f},
    {"Jenral_Sesi_8", 8, 8, "Level_8_Stars", 2, 6, true, HoopRule::TagRemovesNamed, true, -7.0f, false, Jumper::C, true, -2.79f},
    {"Jenral_Sesi_Test", 0, 6, "Level_1_Stars", 1, 2, false, HoopRule::ByNameOnEntry, false, std::nullopt, false, Jumper::None, false, -3.0f},
};

constexpr float kCeiling = 2.39f;
// From the surface down to the re-entry depth a leap falls in under a second,
// and even a leap too weak to break the surface is back deep within 1.1 s.
constexpr float kSurface = 0.0f;
constexpr float kBackInTheWater = 1.5f;

// Takes the engine rather than a tracker and looks both names up after the wait, so no object
// pointer is held across the three seconds. A missing "task" or "done" is skipped without a log
// line.
eng::Routine fanfareGivesWayToDone(eng::Engine& engine) {
  co_await eng::WaitSeconds(3.0);
  if (eng::GameObject* task = engine.find("task"))
    if (auto* s = task->get<eng::AudioSource>()) s->stop();
  if (eng::GameObject* done = engine.find("done"))
    if (auto* s = done->get<eng::AudioSource>()) s->play();
}

}  // namespace

void TaskTracker::start() {
  is_grnd = false;
  temp_time = minutes = seconds = 0;
  // The counters are shared, so a tracker that starts in the middle of a level would wipe the
  // progress made so far. Sets without a ball count keep their task counter here.
  LevelState& set = GameManager::Instance(engine()).level(traits_.set);
  if (set.countsBalls) {
    set.balls = 0;
    set.tasks = 0;
  }
}

void TaskTracker::update() {
  LevelState& set = GameManager::Instance(engine()).level(traits_.set);

  // The clock advances before the completion test below, so the rating uses this frame's minutes.
  // 61.5 seconds gives minutes 1 and seconds 1, shown as "01 : 01".
  if (set.timer) {
    temp_time += engine().time().deltaTime;
    minutes = std::floor(temp_time / 60);
    seconds = std::floor(std::fmod(temp_time, 60.0f));
    char text[32];
    std::snprintf(text, sizeof text, "%02d : %02d", static_cast<int>(minutes), static_cast<int>(seconds));
    if (auto* t = find_.get<s2d::TextMesh>("timerr", "text")) t->setText(text);
  }

  // Completion once, however the counter got to (or past) the target.
  if (!set.done && set.tasks >= traits_.target && !is_grnd) complete();

  // Looked up after the completion test, so a missing dolphin cannot keep the level from
  // finishing.
  eng::GameObject* fish = find_("fish");
  if (!fish) return;
  eng::Vec3 p = fish->position();
  // Caps the height but leaves the velocity alone: y 3 becomes 2.39, and gravity still has to
  // bring the dolphin down.
  if (traits_.ceiling && p.y > kCeiling) fish->setPosition({p.x, kCeiling, p.z});

  // A leap that ends on a bumper's top can keep the dolphin bouncing above the
  // re-entry depth for good, out of reach of every drag: once it has stayed
  // under the surface for longer than any leap's fall takes, it is back in
  // the water all the same.
  underWater = is_grnd && fish->position().y < kSurface ? underWater + engine().time().deltaTime : 0;
  if (is_grnd && (fish->position().y < traits_.reentry || underWater >= kBackInTheWater)) {
    underWater = 0;
    if (auto* c = find_.get<eng::BoxCollider>("box", "box collider")) c->setEnabled(true);
    if (auto* c = find_.get<eng::BoxCollider>("Bg", "box collider")) c->setEnabled(true);
    if (auto* body = fish->get<eng::Rigidbody>()) {
      body->setUseGravity(false);
      // With gravity off nothing else here would end the fall, so the leftover speed is cleared
      // too.
      body->setVelocity({0, 0, 0});
    }
    if (auto* bub = find_.get<eng::ParticleSystem>("bub", "particles")) bub->play();
    is_grnd = false;
  }
}

void TaskTracker::complete() {
  LevelState& set = GameManager::Instance(engine()).level(traits_.set);
  // Set first because the counter stays at or past the target from now on; this flag is what keeps
  // complete() from running again next frame.
  set.done = true;
  if (eng::GameObject* task = find_("task")) {
    if (auto* ps = task->get<eng::ParticleSystem>()) ps->play();
    if (auto* s = task->get<eng::AudioSource>()) s->play();
  }
  startRoutine(stop_sound());
  set.timer = false;
  // The lookup finds active objects, so "next" has to be active beforehand, with its collider off
  // until now.
  if (eng::GameObject* next = find_("next")) {
    if (auto* sprite = next->get<s2d::Sprite>()) sprite->setColor({1, 1, 1, 1});
    if (auto* c = next->get<eng::BoxCollider>()) c->setEnabled(true);
    next->add("ButtonJellyEffect");
  }
  revealStars(engine(), find_, rateStars());
  set.tasks += 1;
}

// Compares whole minutes, so with limits 1 and 2 a run of 0:59 gets three stars, 1:59 two and 2:00
// one. The saved value never drops, while the return value is this run's own rating.
int TaskTracker::rateStars() {
  int m = static_cast<int>(minutes);
  int stars = m < traits_.t1 ? 3 : m < traits_.t2 ? 2 : 1;
  auto& prefs = engine().prefs();
  if (stars > prefs.getInt(traits_.starsKey)) prefs.setInt(traits_.starsKey, stars);
  return stars;
}

eng::Routine TaskTracker::stop_sound() { return fanfareGivesWayToDone(engine()); }

void TaskTracker::next_effect() {
  eng::GameObject* next = find_("next");
  if (!next) return;
  next->add("ButtonJellyEffect");
  if (eng::GameObject* cam = find_("StageCamera")) next->setParent(cam);
}

// ---------------------------------------------------------------- contacts

void TaskTracker::onTriggerEnter(eng::GameObject& other) {
  if (!otherOk(other)) return;
  // The rules can be called in a row because each tests the carrier's own name or tag and does
  // nothing when it does not match.
  if (traits_.hoops != HoopRule::ByNameOnExit) hoopRule(other, true);
  ballRule(other);
  leapRule(other);
}

void TaskTracker::onTriggerExit(eng::GameObject& other) {
  if (traits_.hoops == HoopRule::ByNameOnExit && otherOk(other)) hoopRule(other, false);
}

// The two by-name rules ignore the tag and return early; the rest need the tag "tube". Under the
// by-name rules "tube_1" removes itself, while "tube_2" stays and loses "tube_2_b".
void TaskTracker::hoopRule(eng::GameObject&, bool) {
  const std::string& name = object().name();
  const bool twoOrThree = name == "tube_2" || name == "tube_3";
  switch (traits_.hoops) {
    case HoopRule::ByNameOnExit:
    case HoopRule::ByNameOnEntry:
      if (name == "tube_1") finishTask(name, false);
      else if (twoOrThree) finishTask(name + "_b", false);
      return;
    default: break;
  }
  if (object().tag() != "tube") return;
  switch (traits_.hoops) {
    case HoopRule::TagRemovesSelf: finishTask(name, false); break;
    case HoopRule::TagTwoThreeKeep: finishTask(twoOrThree ? name + "_b" : name, false); break;
    case HoopRule::TagRemovesB: finishTask(name + "_b", false); break;
    case HoopRule::TagRemovesNamed: finishTask(name, false); break;
    default: break;
  }
}

void TaskTracker::ballRule(eng::GameObject&) {
  if (object().tag() == "ball") finishTask(object().name(), true);
}

// Removes the named object (this carrier, or a hoop's "_b" half) and counts
// the task. A hoop whose half is already gone still counts when passed again.
void TaskTracker::finishTask(const std::string& remove, bool ball) {
  LevelState& set = GameManager::Instance(engine()).level(traits_.set);
  // The lines below still read object(), so they depend on the carrier outlasting this call. The
  // particles go by the carrier's name even when its half was removed: "tube_2" plays
  // "tube_2_part".
  if (remove == object().name()) engine().destroy(object());
  else if (eng::GameObject* o = engine().find(remove)) engine().destroy(*o);
  set.tasks += 1;
  if (ball && set.countsBalls) set.balls += 1;
  if (auto* ps = find_.get<eng::ParticleSystem>(object().name() + "_part", "particles")) ps->play();
  if (auto* s = find_.get<eng::AudioSource>("small_task", "sound")) s->play();
}

void TaskTracker::leapRule(eng::GameObject&) {
  if (object().name() != "box") return;
  if (auto* bub = find_.get<eng::ParticleSystem>("bub", "particles")) bub->stop();
  if (auto* body = find_.get<eng::Rigidbody>("fish", "rigid body")) body->setUseGravity(true);
  if (auto* c = find_.get<eng::BoxCollider>("Bg", "box collider")) c->setEnabled(false);
  // Holds back completion and arms the re-entry check in update(), which must restore whatever is
  // switched here, or the next leap could not trigger.
  is_grnd = true;
  if (auto* c = object().get<eng::BoxCollider>()) c->setEnabled(false);
}

// Replaces the velocity instead of adding to it, so when one collision pushes twice, the later
// push wins.
void TaskTracker::pushDolphin(float vx, float vy) {
  if (auto* body = find_.get<eng::Rigidbody>("fish", "rigid body")) body->setVelocity({vx, vy, 0});
}

void TaskTracker::onCollisionEnter(eng::GameObject& other) {
  if (!traits_.collisions) return;
  LevelState& set = GameManager::Instance(engine()).level(traits_.set);
  const float releaseX = (set.poss).x;
  const float dt = engine().time().deltaTime;
  const bool isFish = other.name() == "fish";
  const std::string& tag = object().tag();

  // A tween still running would go on moving the dolphin against the bumper.
  if (tag == "stop" && isFish) {
    engine().log().line("stop kardy");
    if (eng::GameObject* named = engine().find(other.name())) tween::tweens(engine()).stop(*named);
  }
  if (traits_.edgeD && tag == "edge" && isFish) {
    if (traits_.edgeLogs) engine().log().line("Edge Collision !");
    // The divisors in the table are negative, so the push goes against the sign of releaseX: 50 /
    // -5 * 0.02 gives -0.2.
    pushDolphin(releaseX / *traits_.edgeD * dt, jump - 3);
  }
  int* balls = set.countsBalls ? &set.balls : nullptr;
  switch (traits_.jumper) {
    case Jumper::None: break;
    case Jumper::A:
      if (isFish)
        if (auto* anim = find_.get<s2d::SpriteAnimation>("jumper", "animation")) anim->play();
      // From three balls on, each further collision pushes again, since adding one keeps the
      // condition true.
      if (balls && *balls >= 3) {
        pushDolphin(releaseX * 0.25f * dt, jump);
        *balls += 1;
      }
      break;
    case Jumper::B:
    case Jumper::C:
      // B launches from whatever carrier the dolphin hits, so on an edge this replaces the edge
      // push above; C needs the "jumper" tag.
      if (isFish && (traits_.jumper == Jumper::B || tag == "jumper")) {
        if (auto* anim = find_.get<s2d::SpriteAnimation>(object().name(), "animation")) anim->play();
        pushDolphin(releaseX / 7 * dt, jump);
      }
      // Fires at exactly three and moves the count to four, so the next collision does not repeat
      // it.
      if (balls && *balls == 3) {
        pushDolphin(releaseX / 7 * dt, jump);
        *balls += 1;
      }
      break;
  }
}

void registerTaskTrackers(eng::Registry& registry) {
  // The factories keep references to the rows, which works because the table has static lifetime.
  for (const TrackerTraits& traits : kTrackers)
    registry.add<TaskTracker>(traits.type, [&traits] { return std::make_unique<TaskTracker>(traits); })
        .setting("jump", &TaskTracker::jump)
        .op("next_effect", &TaskTracker::next_effect);
}

}  // namespace game
