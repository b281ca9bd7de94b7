/*
 * Keeps the game's objects and behaviours, drives their hooks frame by frame and switches scenes.
 * step() sets the order: clocks, fixed steps, pointer, back key, starts and updates, scheduled
 * work, late steps, then freeing, and last a queued scene change. destroy() only marks;
 * flushDestroyed() later runs the closing hooks and frees the memory, and lookups by id or name
 * pass over what is marked. Hooks may add, destroy or disable things while a loop is running, so
 * the loops copy their lists or go by index, and check a behaviour again before calling it.
 */
#include "engine/engine.h"

#include "engine/files.h"
#include "engine/json_read.h"
#include "engine/worker_thread.h"
#include "engine/net/url.h"

#include "engine/net/null/null_http.h"
#include "engine/platform/null/null_platform.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <nlohmann/json.hpp>

namespace eng {

namespace fs = std::filesystem;

// Hands out 0, 1, 2 and so on, a different number at each call even from several threads.
size_t engine_detail::nextTypeSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

namespace {
// Rounding can leave the accumulator a hair under a full step; this slack still lets the step run
// in its own frame.
constexpr double kTimeEpsilon = 1e-9;
constexpr int kMaxFixedStepsPerFrame = 8;

}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
  prefs_ = config_.dataDir ? std::make_unique<Prefs>(*config_.dataDir, log_) : std::make_unique<Prefs>(log_);
  reachable_ = !config_.offline;
  if (config_.sharedPlatform) {
    platform_ = config_.sharedPlatform;
  } else {
    ownedPlatform_ = config_.platform ? config_.platform(log_) : nullptr;
    // Without a front end, sound follows the config: tests that listen to the mixer say headless = false.
    if (!ownedPlatform_) ownedPlatform_ = std::make_unique<NullPlatform>(log_, !config_.headless);
    platform_ = ownedPlatform_.get();
  }
  // The factories for the clock and the HTTP client get this engine while it is still being built.
  // The order counts: both can use the platform and the log, but the clock's factory runs before
  // http_ is set.
  clock_ = config_.wallClock ? config_.wallClock(*this) : nullptr;
  if (!clock_) clock_ = std::make_unique<SystemClock>();
  http_ = config_.http ? config_.http(*this) : nullptr;
  if (!http_) http_ = makeNullHttpClient(*this);
}

void Engine::leaveGame(std::string url) { leaveGame(std::move(url), {}); }

void Engine::leaveGame(std::string url, std::function<void()> opened) {
  // The address is checked before the gate, so a grown-up is not asked about one that would be
  // refused anyway.
  if (!isHttpUrl(url)) {
    log_.line("Not opening " + url + ": only http and https addresses leave the game");
    return;
  }
  // Runs later, if the gate lets it, so it holds its own copy of the address. `opened` may be
  // empty, as the shorter overload passes it.
  auto open = [this, url, opened = std::move(opened)] {
    // A page that did not open counts for nothing (no hit is reported); the
    // platform has logged why and the game carries on where it was.
    if (openUrl(url) && opened) opened();
  };
  // No scene brought a gate: make the registered one on first need, so a run
  // started in any scene still asks a grown-up.
  if (!gate_ && registry_.find("GrownUpGate")) createObject("GrownUpGate").add("GrownUpGate");
  // Tested again because creating the gate object above may have set gate_. Without a gate the
  // address stays closed.
  if (!gate_) {
    log_.line("Not opening " + url + ": no grown-up gate");
    return;
  }
  gate_->ask(std::move(open));
}

void Engine::runDeferred() {
  // Polled first, so that work put off by an answer's callback can still run in this same call.
  http_->poll();
  scheduler_.runDeferred();
}

Engine::~Engine() {
  // Free every object (kept ones too) while the services still exist.
  for (auto& o : objects_) o->pendingDestroy_ = true;
  for (Behaviour* b : behaviours_)
    if (b) b->pendingDestroy_ = true;
  // The marks above bypass destroy(), so the flag must be set by hand or flushDestroyed() would do
  // nothing. The flush still calls the systems and the scheduler, which is why they are cleared
  // after it.
  destroyPending_ = true;
  flushDestroyed();
  scheduler_.clear();
  systems_.clear();
}

void Engine::addSystem(std::unique_ptr<System> system, int order) {
  // A service made mid-frame (inside another's step) shifts the ones after
  // it; the steps loop by index and see it from the next step on.
  auto at = std::upper_bound(systemOrder_.begin(), systemOrder_.end(), order);
  // Taken as an index before the insertion below makes `at` invalid. systemOrder_ and systems_ run
  // in parallel and must change together. Equal orders keep the order they were added in: with 0,
  // 10, 10, a new 10 goes to index 3 and a new 5 to index 1.
  auto i = at - systemOrder_.begin();
  systemOrder_.insert(at, order);
  systems_.insert(systems_.begin() + i, std::move(system));
}

bool Engine::openUrl(std::string_view url) { return platform_->openUrl(url); }

void Engine::quit() {
  // A second call does nothing, and since quit_ is set before the platform is told, neither does
  // one made from inside platform_->quit().
  if (quit_) return;
  log_.line("Quit");
  quit_ = true;
  platform_->quit();
}

// ---------------------------------------------------------------- objects

GameObject& Engine::createObject(std::string name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name), nextId_++);
  GameObject& ref = *obj;
  // findEpoch_ goes up whenever the objects behind a name change: here, on renaming, on
  // destruction and on freeing.
  ++findEpoch_;
  byId_[ref.id_] = &ref;
  byName_[ref.name_].add(&ref);
  objects_.push_back(std::move(obj));
  if (parent) ref.setParent(parent, false);
  return ref;
}

// The lowest id wins among active objects of the same name, so the oldest is found first. An entry
// in byName_ has a non-null `first`, because emptied entries are erased at once; that is why it is
// used here without a check.
GameObject* Engine::find(std::string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  const Named& named = it->second;
  if (!named.first->pendingDestroy_ && named.first->activeInHierarchy()) return named.first;
  for (GameObject* o : named.rest)
    if (!o->pendingDestroy_ && o->activeInHierarchy()) return o;
  return nullptr;
}

// Like find(), but inactive objects count too.
GameObject* Engine::findAny(std::string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  const Named& named = it->second;
  if (!named.first->pendingDestroy_) return named.first;
  for (GameObject* o : named.rest)
    if (!o->pendingDestroy_) return o;
  return nullptr;
}

// `first` holds the lowest id and `rest` the others in rising order, so a name used once needs no
// list. With 7 first and 9 in rest, adding 5 makes 5 first and puts 7 before 9.
void Engine::Named::add(GameObject* object) {
  if (!first) {
    first = object;
    return;
  }
  if (object->id() < first->id()) std::swap(first, object);
  auto at = std::lower_bound(rest.begin(), rest.end(), object,
                             [](const GameObject* a, const GameObject* b) { return a->id() < b->id(); });
  rest.insert(at, object);
}

void Engine::Named::remove(const GameObject* object) {
  if (first == object) {
    // The next lowest id moves up. When none is left `first` becomes null, and the caller must
    // then erase the entry.
    first = rest.empty() ? nullptr : rest.front();
    if (!rest.empty()) rest.erase(rest.begin());
    return;
  }
  rest.erase(std::remove(rest.begin(), rest.end(), object), rest.end());
}

// The object already bears its new name here, so the old entry can be found only through oldName.
void Engine::renamed(GameObject& object, const std::string& oldName) {
  if (auto old = byName_.find(oldName); old != byName_.end()) {
    old->second.remove(&object);
    if (!old->second.first) byName_.erase(old);
  }
  byName_[object.name_].add(&object);
  ++findEpoch_;
}

// Goes through the whole object list, so the result is in creation order and the cost grows with
// the number of objects.
std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->pendingDestroy_ && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

// Ids can be held across frames where pointers can't: once the object is marked or freed, its id
// gives nullptr.
GameObject* Engine::resolve(uint32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() || it->second->pendingDestroy_ ? nullptr : it->second;
}

std::vector<GameObject*> Engine::objects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->pendingDestroy_) out.push_back(o.get());
  return out;
}

// Marks the object, its behaviours and everything below it. Nothing is freed and no hook runs
// here, so it may be called from a hook or while objects_ is being walked. The early return makes
// a second call harmless.
void Engine::destroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  ++findEpoch_;
  for (auto& b : object.behaviours_) b->pendingDestroy_ = true;
  for (GameObject* child : object.children_) destroy(*child);
  destroyPending_ = true;
}

void Engine::destroy(Behaviour& behaviour) {
  behaviour.pendingDestroy_ = true;
  destroyPending_ = true;
}

void Engine::dontDestroyOnLoad(GameObject& object) {
  // Starts at the root because destroying a parent destroys its children: a kept child under a
  // parent that is not kept would go with it in unloadScene().
  GameObject* root = &object;
  while (root->parent_) root = root->parent_;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->kept_ = true;
    for (GameObject* c : o->children_) stack.push_back(c);
  }
}

// ---------------------------------------------------------------- lifecycle

void Engine::attach(GameObject& object, std::unique_ptr<Behaviour> behaviour, const TypeInfo& type, bool runLifecycle) {
  Behaviour& b = *behaviour;
  b.object_ = &object;
  b.type_ = &type;
  object.behaviours_.push_back(std::move(behaviour));
  behaviours_.push_back(&b);
  unstarted_.push_back(&b);
  if (type.hasFixedUpdate) fixedUpdaters_.push_back(&b);
  if (type.hasUpdate) updaters_.push_back(&b);
  if (runLifecycle && object.activeInHierarchy()) {
    awakeBehaviour(b);
    // Checked after awake(), which may have disabled or destroyed its own behaviour.
    if (b.enabled_ && !b.pendingDestroy_) enableBehaviour(b);
  }
}

void Engine::awakeBehaviour(Behaviour& b) {
  if (b.awoken_) return;
  // Set before the hook, so a hook that leads back here doesn't run awake() twice. The enable and
  // disable pair below does the same with enabledCalled_, which also keeps their calls strictly
  // alternating.
  b.awoken_ = true;
  b.awake();
}

void Engine::enableBehaviour(Behaviour& b) {
  if (b.enabledCalled_) return;
  b.enabledCalled_ = true;
  b.onEnable();
}

void Engine::disableBehaviour(Behaviour& b) {
  if (!b.enabledCalled_) return;
  b.enabledCalled_ = false;
  b.onDisable();
}

void Engine::awaken(GameObject& object) {
  object.awoken_ = true;
  // Index loop: a hook may add behaviours to this object.
  for (size_t i = 0; i < object.behaviours_.size(); ++i) {
    Behaviour& b = *object.behaviours_[i];
    if (b.pendingDestroy_) continue;
    awakeBehaviour(b);
    // A disabled behaviour is awoken but gets no onEnable(). The activity is asked again because
    // an earlier hook may have switched the object off.
    if (b.enabled_ && !b.pendingDestroy_ && object.activeInHierarchy()) enableBehaviour(b);
  }
}

// Expects the object's own flag to be changed already, since awaken() asks activeInHierarchy().
// The parent's hooks run before its children's.
void Engine::activationChanged(GameObject& object, bool nowActive) {
  if (nowActive) {
    awaken(object);
  } else {
    for (size_t i = 0; i < object.behaviours_.size(); ++i) {
      Behaviour& b = *object.behaviours_[i];
      disableBehaviour(b);
      stopRoutines(b);  // a routine ends with its object's activity
    }
  }
  for (size_t i = 0; i < object.children_.size(); ++i) {
    GameObject* c = object.children_[i];
    // A child switched off by itself was inactive before and stays so, and its whole branch is
    // skipped.
    if (c->active_) activationChanged(*c, nowActive);
  }
}

void Engine::setBehaviourEnabled(Behaviour& b, bool on) {
  if (b.enabled_ == on) return;
  b.enabled_ = on;
  // On an inactive object only the flag changes; onEnable() follows when the object is activated.
  if (!b.object_->activeInHierarchy()) return;
  if (on) {
    awakeBehaviour(b);
    enableBehaviour(b);
  } else {
    // Routines are not stopped here, unlike when the whole object is deactivated.
    disableBehaviour(b);
  }
}

// Accepts null because the behaviour lists can hold empty slots until compactBehaviours() removes
// them.
bool Engine::liveBehaviour(const Behaviour* b) const { return b && !b->pendingDestroy_ && !b->object_->pendingDestroy_; }

// ---------------------------------------------------------------- messaging

bool Engine::callOp(Behaviour& behaviour, std::string_view op) {
  // An operation is looked up by name in the table of the behaviour's type; false means that the
  // type has none by that name.
  auto it = behaviour.type_->ops.find(op);
  if (it == behaviour.type_->ops.end()) return false;
  it->second(behaviour);
  return true;
}

bool Engine::sendMessage(GameObject& object, std::string_view op) {
  bool any = false;
  // Copy: the operation may add or remove behaviours.
  std::vector<Behaviour*> targets;
  for (auto& b : object.behaviours_) targets.push_back(b.get());
  // Kept apart from the object: an operation may free it, and then only the id can be asked about
  // safely.
  uint32_t id = object.id_;
  for (Behaviour* b : targets) {
    if (!resolve(id)) break;
    bool stillThere = std::any_of(object.behaviours_.begin(), object.behaviours_.end(),
                                  [&](auto& p) { return p.get() == b; });
    // callOp() stands on the left so that it runs even when `any` is already true; the other way
    // round, only the first matching behaviour would get the message.
    if (stillThere && !b->pendingDestroy_ && b->type_->ops.count(op)) any = callOp(*b, op) || any;
  }
  return any;
}

void Engine::invoke(Behaviour& target, std::string_view op, float delay) {
  // Due times are in game time, which stands still while deltaTime is 0, as under an ad. A
  // negative delay counts as none.
  scheduler_.invoke(target.object_->id_, &target, op, time_.time + std::max(0.0f, delay));
}

void Engine::invoke(GameObject& target, std::string_view op, float delay) {
  // The null behaviour ties the call to the object as a whole rather than to one of its
  // behaviours.
  scheduler_.invoke(target.id_, nullptr, op, time_.time + std::max(0.0f, delay));
}

void Engine::cancelInvokes(Behaviour& target) { scheduler_.cancelInvokes(target); }

void Engine::startRoutine(Behaviour& owner, Routine routine) { scheduler_.startRoutine(owner, std::move(routine)); }

void Engine::stopRoutines(Behaviour& owner) { scheduler_.stopRoutines(owner); }

// ---------------------------------------------------------------- pointer

GameObject* Engine::pick(Vec2 screen) {
  // The hit with the smallest depth wins. On a tie the system earlier in the order keeps it, as
  // only a strictly smaller depth replaces it.
  std::optional<System::Hit> best;
  for (auto& s : systems_)
    if (auto hit = s->pick(screen); hit && hit->object && (!best || hit->depth < best->depth)) best = hit;
  if (!best) return nullptr;
  // With a panel up, a press anywhere but on it reaches nothing.
  if (GameObject* top = topModal()) {
    // A hit counts if the top panel is the object itself or one of its ancestors, so a button
    // inside the panel still works.
    for (GameObject* o = best->object; o; o = o->parent())
      if (o == top) return best->object;
    return nullptr;
  }
  return best->object;
}

void Engine::openModal(GameObject& panel, std::string backOp, ObjectRef backTarget) {
  // Opening a panel again moves it to the top with its new back operation instead of listing it
  // twice.
  closeModal(panel);
  modals_.push_back({panel.id(), std::move(backOp), std::move(backTarget)});
}

void Engine::closeModal(GameObject& panel) {
  std::erase_if(modals_, [&](const OpenModal& m) { return m.id == panel.id(); });
}

GameObject* Engine::topModal() const {
  // Searches from the last opened down. Hidden or destroyed panels may still be listed; they are
  // passed over and so don't block the pointer or take the back key.
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (GameObject* o = resolve(it->id); o && o->activeInHierarchy()) return o;
  return nullptr;
}

void Engine::routeBackKey() {
  if (!input_.back) return;
  GameObject* top = topModal();
  if (!top) return;
  // The top panel has the key: nothing behind it sees it.
  input_.back = false;
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (it->id == top->id()) {
      // A panel without a back operation still swallows the key.
      if (it->backOp.empty()) break;
      GameObject* target = it->backTarget.empty() ? top : it->backTarget.get(*this);
      if (target) sendMessage(*target, it->backOp);
      else log_.line("Back key: no object '" + it->backTarget.name + "' to close the panel");
      break;
    }
}

std::optional<Vec2> Engine::screenCentre(GameObject& object) {
  for (auto& s : systems_)
    if (auto c = s->screenCentre(object)) return c;
  return std::nullopt;
}

void Engine::runPointer() {
  auto forEach = [&](GameObject* obj, void (Behaviour::*hook)()) {
    if (!obj) return;
    // Copied because a hook may add behaviours to this object, which would disturb a loop over its
    // own list.
    std::vector<Behaviour*> list;
    for (auto& b : obj->behaviours_) list.push_back(b.get());
    for (Behaviour* b : list)
      if (liveBehaviour(b) && b->isActiveAndEnabled()) (b->*hook)();
  };
  bool pressedThisFrame = false;
  if (input_.down) {
    GameObject* hit = pick(input_.pointer);
    // The press is remembered by id. Drags and the release go to this object wherever the pointer
    // has moved since, and to nobody if it has been destroyed. 0 stands for no object.
    pressedId_ = hit ? hit->id_ : 0;
    pressedThisFrame = true;
    forEach(hit, &Behaviour::onPointerDown);
  }
  // The frame of the press sends no drag, but a press and release within one frame still send both
  // of their hooks.
  if (input_.held && !pressedThisFrame) forEach(resolve(pressedId_), &Behaviour::onPointerDrag);
  if (input_.up) {
    GameObject* pressed = resolve(pressedId_);
    pressedId_ = 0;
    forEach(pressed, &Behaviour::onPointerUp);
  }
}

// ---------------------------------------------------------------- frame

void Engine::runFixedSteps() {
  // Time left over is carried to the next frame: with 2.5 fixed steps' worth gathered, two steps
  // run and half a step stays.
  fixedAccumulator_ += time_.deltaTime;
  FixedStepTime fixedTime(time_);
  int steps = 0;
  while (fixedAccumulator_ + kTimeEpsilon >= Time::kFixedDelta && steps < kMaxFixedStepsPerFrame) {
    fixedAccumulator_ -= Time::kFixedDelta;
    ++steps;
    // Those added meanwhile wait for the next step. The bound is read again:
    // a scene loaded at once from a hook leaves the list shorter.
    size_t n = fixedUpdaters_.size();
    for (size_t i = 0; i < std::min(n, fixedUpdaters_.size()); ++i) {
      Behaviour* b = fixedUpdaters_[i];
      // started_ is required, so a new behaviour gets no fixedUpdate() before its start().
      if (liveBehaviour(b) && b->started_ && b->isActiveAndEnabled()) b->fixedUpdate();
    }
    eachSystem([](System& s) { s.fixedStep(Time::kFixedDelta); });
  }
  if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;  // don't spiral after a long hitch
}

// Starts come first, so a behaviour started here also gets its first update() in the same frame,
// if it was already in the list when the frame's updates were counted.
void Engine::runStartsAndUpdates() {
  // Behaviours added by these hooks start and update from the next frame on.
  size_t starting = unstarted_.size(), updating = updaters_.size();
  if (starting) {
    for (size_t i = 0; i < std::min(starting, unstarted_.size()); ++i) {
      Behaviour* b = unstarted_[i];
      if (liveBehaviour(b) && !b->started_ && b->awoken_ && b->isActiveAndEnabled()) {
        b->started_ = true;
        b->start();
      }
    }
    // Behaviours that could not start yet, such as disabled ones, stay listed and are tried again
    // each frame.
    std::erase_if(unstarted_, [](const Behaviour* b) { return b && b->started_; });
  }
  for (size_t i = 0; i < std::min(updating, updaters_.size()); ++i) {
    Behaviour* b = updaters_[i];
    if (liveBehaviour(b) && b->started_ && b->isActiveAndEnabled()) b->update();
  }
}

void Engine::step(double realDt) {
  ++time_.frameCount;
  // A long hitch (a dragged window) must not become one huge game step.
  float dt = static_cast<float>(std::min(realDt, 0.1));
  time_.unscaledDeltaTime = dt;
  // With realDt 0.5, dt is cut to 0.1; at a timeScale of 0.5 deltaTime is 0.05, and under an ad it
  // is 0. The unscaled values still move by 0.1.
  time_.deltaTime = coveredByAd_ ? 0.0f : dt * time_.timeScale;
  time_.unscaledTime += dt;
  time_.time += time_.deltaTime;

  runFixedSteps();
  runPointer();
  // Comes before the updates, so that a key taken by a panel is already gone when they read the
  // input.
  routeBackKey();
  runStartsAndUpdates();
  scheduler_.runInvocations();
  scheduler_.runRoutines();
  runDeferred();
  eachSystem([this](System& s) { s.lateStep(time_.deltaTime); });
  flushDestroyed();
  if (pendingScene_) {
    std::string name = *pendingScene_;
    // Cleared before loading, so a scene that fails isn't tried again every frame, and a hook of
    // the new scene can queue another one.
    pendingScene_.reset();
    try {
      loadSceneNow(name);
    } catch (const SceneError& e) {
      log_.error(e.what());
    }
  }
  // Last, so that the hooks above see the same frame's input.
  input_.endFrame();
}

// ---------------------------------------------------------------- destruction

void Engine::flushDestroyed() {
  // Closing hooks may destroy more, which sets destroyPending_ again and needs another round.
  // After 16 rounds the rest waits for the next flush, so hooks that keep destroying new objects
  // can't hang the frame.
  int rounds = 0;
  while (destroyPending_ && rounds++ < 16) {
    destroyPending_ = false;
    // Lone behaviours first, on objects that stay.
    std::vector<Behaviour*> lone;
    for (Behaviour* b : behaviours_)
      if (b && b->pendingDestroy_ && !b->object_->pendingDestroy_) lone.push_back(b);
    for (Behaviour* b : lone) {
      disableBehaviour(*b);
      if (b->awoken_) b->onDestroy();
      stopRoutines(*b);
      cancelInvokes(*b);
      eachSystem([b](System& s) { s.behaviourDestroyed(*b); });
      auto& list = b->object_->behaviours_;
      // Must come before the erase below, which frees the behaviour these lists point to.
      forgetBehaviours([b](const Behaviour* slot) { return slot == b; });
      list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == b; }), list.end());
    }
    std::vector<GameObject*> dead;
    for (auto& o : objects_)
      if (o->pendingDestroy_) dead.push_back(o.get());
    // The closing hooks of the whole batch run before any of its objects is freed, so a hook can
    // still reach another dying object. onDestroy() is only for behaviours that had their awake().
    for (GameObject* o : dead)
      for (size_t i = 0; i < o->behaviours_.size(); ++i) {
        Behaviour& b = *o->behaviours_[i];
        disableBehaviour(b);
        if (b.awoken_) b.onDestroy();
      }
    // Forget them in one pass each rather than one search per object: a
    // scene change frees hundreds at once.
    std::sort(dead.begin(), dead.end());
    auto isDead = [&](const GameObject* o) { return std::binary_search(dead.begin(), dead.end(), o); };
    // Reads each behaviour's object_, so it has to run while the dead objects still exist.
    forgetBehaviours([&](const Behaviour* slot) { return isDead(slot->object_); });
    for (GameObject* o : dead) freeObject(o);
    // The memory goes only now: freeObject() follows parent and child pointers between objects of
    // the same batch.
    std::erase_if(objects_, [&](const auto& p) { return isDead(p.get()); });
  }
  compactBehaviours();
}

void Engine::freeObject(GameObject* o) {
  // Systems are told while the object, its name and its behaviours are still intact.
  eachSystem([o](System& s) { s.objectDestroyed(*o); });
  for (auto& b : o->behaviours_) {
    stopRoutines(*b);
    cancelInvokes(*b);
    eachSystem([&b](System& s) { s.behaviourDestroyed(*b); });
  }
  // Also when the parent dies in the same flush: a child made before its
  // parent is freed first, and the parent must not keep a pointer to it.
  if (o->parent_) {
    auto& sib = o->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
  }
  // A child that outlives its parent becomes a root instead of pointing at freed memory.
  for (GameObject* c : o->children_) c->parent_ = nullptr;
  ++findEpoch_;
  if (pressedId_ == o->id_) pressedId_ = 0;
  scheduler_.forgetObject(o->id_);
  byId_.erase(o->id_);
  // Emptied entries are erased, as find() relies on.
  if (auto named = byName_.find(o->name_); named != byName_.end()) {
    named->second.remove(o);
    if (!named->second.first) byName_.erase(named);
  }
}

void Engine::compactBehaviours() {
  // Shortens the lists, so a loop that may reach a flush through a hook must read their size
  // again, as runFixedSteps() does.
  for (auto* list : {&behaviours_, &fixedUpdaters_, &updaters_, &unstarted_}) std::erase(*list, nullptr);
  scheduler_.compact();
}

// ---------------------------------------------------------------- scenes

void Engine::loadScene(std::string_view name) {
  // Checked at once, so the error is logged when the caller asks and not at the end of the frame.
  if (!findSceneFile(name)) {
    log_.error("No scene named '" + std::string(name) + "'");
    return;
  }
  // Only noted here; step() loads it at the end of the frame. A later call in the same frame
  // replaces this one.
  pendingScene_ = std::string(name);
}

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    log_.error("No scene at build index " + std::to_string(buildIndex));
    return;
  }
  loadScene(buildList_[static_cast<size_t>(buildIndex)]);
}

int Engine::sceneBuildIndex() const {
  auto it = std::find(buildList_.begin(), buildList_.end(), sceneName_);
  // -1 when the running scene is not in the build list.
  return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

std::optional<fs::path> Engine::findSceneFile(std::string_view name) const {
  // Scene names are plain words: never let one climb out of the scene folders.
  if (name.empty() || name.find_first_of("/\\.") != std::string_view::npos) return std::nullopt;
  // The first folder that has the file wins, so the order of sceneDirs is their priority.
  for (auto& dir : config_.sceneDirs) {
    fs::path p = dir / (std::string(name) + ".json");
    std::error_code ec;
    // With the error code given, a folder that is missing or can't be read counts as not having
    // the file instead of throwing.
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

namespace {

// Our largest scene is about 30 KB; a file far past that is not one of ours
// (a scene followed by gigabytes of zeros was read whole).
constexpr size_t kMaxSceneBytes = 4u << 20;

// A scene file's JSON, or why there is none.
nlohmann::json readSceneFile(const fs::path& file, std::string* error) {
  std::string text, why;
  if (readRegularFile(file, kMaxSceneBytes, &text, &why) != ReadResult::Ok) {
    *error = why.empty() ? file.string() + ": can't be read" : why;
    // A discarded value is the sign of failure that callers test for.
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  auto doc = parseJson(text);
  if (doc.is_discarded()) *error = file.string() + ": not valid JSON";
  return doc;
}

}  // namespace

// A scene file read ahead on a worker thread. The name and path are kept to tell whether it is the
// one wanted later.
struct Engine::Prefetched {
  std::string name;
  fs::path file;
  WorkerResult<nlohmann::json> doc;
};

void Engine::prefetchScene(std::string_view name) {
  auto file = findSceneFile(name);
  if (!file) return;
  auto p = std::make_shared<Prefetched>();
  p->name = std::string(name);
  p->file = *file;
  try {
    // The worker gets its own copy of the path and touches nothing of the engine.
    p->doc = WorkerResult<nlohmann::json>([file = *file] {
      std::string ignored;  // loadSceneNow reads it again and says what is wrong
      return readSceneFile(file, &ignored);
    });
  } catch (const std::system_error&) {
    return;  // no thread to spare: read when loaded
  }
  // Only one scene is held ready; a new prefetch replaces the last.
  prefetched_ = std::move(p);
}

void Engine::loadSceneNow(std::string_view name) {
  auto file = findSceneFile(name);
  if (!file) {
    // Names the folders, so a game installed without its data says where it looked.
    std::string where;
    for (const auto& dir : config_.sceneDirs) where += (where.empty() ? "" : ", ") + dir.string();
    throw SceneError("No scene named '" + std::string(name) + "' in " + (where.empty() ? "no scene folder" : where));
  }
  std::string error;
  nlohmann::json doc(nlohmann::json::value_t::discarded);
  // The prefetched scene is taken out whether it matches or not, so it is used once at most. If it
  // failed or is for another scene, the file is read here, which also fills in the error.
  if (auto p = std::move(prefetched_); p && p->name == name && p->file == *file) doc = p->doc.take();
  if (doc.is_discarded()) doc = readSceneFile(*file, &error);
  if (doc.is_discarded()) throw SceneError(error);
  loadSceneFromJson(name, doc, file->string());
}

void Engine::unloadScene() {
  // destroy() only marks, so objects_ keeps its size during this loop; the hooks run in the flush
  // after it.
  for (auto& o : objects_)
    if (!o->kept_) destroy(*o);
  flushDestroyed();
  // A press begun in the old scene must not send its drag or release to an object that was kept.
  pressedId_ = 0;
}

}  // namespace eng
