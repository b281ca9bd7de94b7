#pragma once
// The component runtime: scenes of objects with behaviours, run frame by
// frame (docs/design.md tells the whole order):
//
//  - input (set by the front end before step())
//  - fixed steps of 0.02 s game time: fixed hooks, then each system's fixedStep
//  - pointer press / drag / release over picked objects
//  - start of new behaviours, then every frame step
//  - delayed invocations and timed routines that are due
//  - deferred events (HTTP answers, ad SDK events) in the order posted
//  - systems' lateStep (tweens)
//  - pending destruction, then a pending scene load
//  - drawing (the front end, after step())
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/behaviour.h"
#include "engine/clock.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/net/http.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/registry.h"
#include "engine/scheduler.h"
#include "engine/services.h"
#include "engine/system.h"
#include "engine/time.h"

namespace eng {

/// What an engine is made with: its settings and its services, each with a
/// default, so `Engine engine;` is a quiet headless engine and a front end
/// fills in only what differs. Services are made once, at construction, and
/// never swapped afterwards.
struct EngineConfig {
  uint64_t seed = 0;
  bool headless = true;
  bool offline = false;
  std::optional<std::filesystem::path> dataDir;  ///< preference store folder; none: keep prefs in memory
  std::vector<std::filesystem::path> sceneDirs;  ///< searched in order for NAME.json
  std::string feedUrl;
  std::string adsUrl = "http://127.0.0.1:47800";  ///< the test ad server; dolphin-testserver's default port

  /// The device's services (window, links, sound); none: the null platform,
  /// which opens the mixer only when `headless` is false (tests that listen to it).
  std::function<std::unique_ptr<Platform>(Log&)> platform;
  /// A platform the caller keeps alive for the engine's whole life (tests); used before `platform`.
  Platform* sharedPlatform = nullptr;
  /// UTC now; none: the system's clock.
  std::function<std::unique_ptr<WallClock>(Engine&)> wallClock;
  /// HTTP GET; none: every request fails as unreachable.
  std::function<std::unique_ptr<HttpClient>(Engine&)> http;
};

namespace engine_detail {
/// A small number of its own for each type that asks, handed out in turn,
/// so per-type lookups in a frame are an index rather than a hash of the
/// type's name.
size_t nextTypeSlot();
template <class T>
size_t typeSlot() {
  static const size_t slot = nextTypeSlot();
  return slot;
}
}  // namespace engine_detail

/// A scene file that could not be loaded; the message names file, object and key.
struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- Scene and objects: the loaded scene, its objects and their behaviours,
  // found by name, destroyed at the end of the frame; the pointer over them.
  void setBuildList(std::vector<std::string> scenes) { buildList_ = std::move(scenes); }
  /// Requests a load at the end of this frame. An unknown name is logged and ignored.
  void loadScene(std::string_view name);
  void loadScene(int buildIndex);
  /// Loads at once, replacing the current scene; throws SceneError.
  void loadSceneNow(std::string_view name);
  /// Reads and parses scene `name` on a worker, so a loadSceneNow of it soon
  /// after (the first scene, while the window opens) finds it ready. What
  /// fails there is left to loadSceneNow to report.
  void prefetchScene(std::string_view name);
  /// Parses a scene from JSON text without touching the running scene's
  /// objects until it is valid; used by loadSceneNow and by tests.
  void loadSceneFromJson(std::string_view sceneName, const nlohmann::json& doc, const std::string& fileLabel);
  const std::string& sceneName() const { return sceneName_; }
  int sceneBuildIndex() const;
  std::optional<std::filesystem::path> findSceneFile(std::string_view name) const;

  // Objects.
  GameObject& createObject(std::string name, GameObject* parent = nullptr);
  /// The first active object of that exact name (scene and kept objects).
  GameObject* find(std::string_view name) const;
  /// Like find, but also inactive objects.
  GameObject* findAny(std::string_view name) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  GameObject* resolve(uint32_t id) const;
  /// Every live object in creation order.
  std::vector<GameObject*> objects() const;
  /// Changes whenever what find may answer changes: an object made, marked
  /// for destruction, freed, renamed, re-parented or switched on or off. An
  /// answer taken at one value holds while it stays.
  uint64_t findEpoch() const { return findEpoch_; }
  /// Marks the object (and its children) for destruction at the end of the frame.
  void destroy(GameObject& object);
  void destroy(Behaviour& behaviour);
  void dontDestroyOnLoad(GameObject& object);

  /// All live behaviours of type T in creation order.
  template <class T>
  std::vector<T*> behavioursOf() const {
    std::vector<T*> out;
    for (Behaviour* b : behaviours_)
      if (b && !b->pendingDestroy_)
        if (auto* t = dynamic_cast<T*>(b)) out.push_back(t);
    return out;
  }

  // Modal panels (engine/modal.h): the last opened that is still up is on top.
  /// `backOp`: what the back key calls, on `backTarget` or else on the panel; empty: the key does nothing.
  void openModal(GameObject& panel, std::string backOp = {}, ObjectRef backTarget = {});
  void closeModal(GameObject& panel);
  /// The panel on top, or nullptr when none is up.
  GameObject* topModal() const;

  // Pointer.
  /// The topmost clickable object under a screen point.
  GameObject* pick(Vec2 screen);
  std::optional<Vec2> screenCentre(GameObject& object);
  GameObject* pressedObject() const { return resolve(pressedId_); }

  // ---- Scheduler: the frame's steps and what runs later than it was asked
  // for (engine/scheduler.h): messages by operation name, delayed
  // invocations, timed routines, deferred events.
  /// Runs one frame of `realDt` seconds of real time, from the fixed steps to
  /// a pending scene load. Input for the frame must already be in input().
  void step(double realDt);

  // Messaging by operation name.
  /// Calls `op` on every behaviour of the object that has it; false when none has.
  bool sendMessage(GameObject& object, std::string_view op);
  bool callOp(Behaviour& behaviour, std::string_view op);
  /// Delayed invocation after `delay` seconds of game time.
  void invoke(Behaviour& target, std::string_view op, float delay);
  void invoke(GameObject& target, std::string_view op, float delay);
  void cancelInvokes(Behaviour& target);
  /// Runs `routine` at once to its first wait, then at the frame's routine step until it ends.
  void startRoutine(Behaviour& owner, Routine routine);
  void stopRoutines(Behaviour& owner);

  /// Queues an event for the frame's deferred events; they run in the order they were posted.
  void post(std::function<void()> event) { scheduler_.post(std::move(event)); }

  // ---- Services: what the engine was made with (EngineConfig) and what it
  // keeps for the whole run.
  const EngineConfig& config() const { return config_; }
  Registry& registry() { return registry_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Log& log() { return log_; }
  Prefs& prefs() { return *prefs_; }
  const Core& core() const { return core_; }

  /// The device's services, as the config gave them.
  Platform& platform() { return *platform_; }
  /// False when the platform could not open it (it has logged why).
  bool openUrl(std::string_view url);
  /// UTC now, from the config's wall clock.
  UtcTime utcNow() const { return clock_->now(); }
  /// HTTP GET, from the config's client.
  HttpClient& http() { return *http_; }

  /// Network reachability (mobile data or local network): the device's, unless
  /// switched off (--offline, the script's `net off`).
  bool networkReachable() const { return reachable_ && platform_->networkReachable(); }
  void setNetworkReachable(bool on) { reachable_ = on; }

  /// Leaves the game for a browser or store page, only for http and https
  /// addresses and only through the grown-up gate: the one set, else a
  /// "GrownUpGate" behaviour made on first need when that type is
  /// registered; with neither, nothing is opened and a line is logged.
  void leaveGame(std::string url);
  /// The same; `opened` runs right after the address has been opened (never
  /// when the gate is dismissed or the address refused).
  void leaveGame(std::string url, std::function<void()> opened);
  void setGrownUpGate(GrownUpGate* gate) { gate_ = gate; }
  GrownUpGate* grownUpGate() const { return gate_; }

  /// The scene's ad manager, if one registered itself.
  AdsHost* ads() const { return ads_; }
  void setAds(AdsHost* ads) { ads_ = ads; }

  /// Class-wide state kept for this engine's whole run (singletons, flags):
  /// one value per type, made on first use, gone with the engine.
  template <class T>
  T& state() {
    const size_t slot = engine_detail::typeSlot<T>();
    if (slot >= states_.size()) states_.resize(slot + 1);
    if (!states_[slot]) states_[slot] = std::make_shared<T>();
    return *static_cast<T*>(states_[slot].get());
  }
  void quit();
  bool quitRequested() const { return quit_; }
  /// Front ends report focus loss and going to the background here; every
  /// service hears System::appPaused once per change.
  void setAppPaused(bool paused) {
    bool was = held();
    appPaused_ = paused;
    heldChanged(was);
  }
  bool appPaused() const { return appPaused_; }
  /// A full-screen ad covers the game, as an ad's own screen does on a phone:
  /// game time stands still (whatever the time scale says) and sounds hold
  /// where they are until it goes.
  void setCoveredByAd(bool covered) {
    bool was = held();
    coveredByAd_ = covered;
    heldChanged(was);
  }
  bool coveredByAd() const { return coveredByAd_; }

  /// The engine-wide service of type T (physics, tweens, audio, drawing), made on first use.
  template <class T>
  T& system() {
    const size_t slot = engine_detail::typeSlot<T>();
    if (slot < systemSlots_.size() && systemSlots_[slot]) return static_cast<T&>(*systemSlots_[slot]);
    auto made = std::make_unique<T>(*this);  // which may make other services first
    T& ref = *made;
    if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1);
    systemSlots_[slot] = made.get();
    if constexpr (requires { T::kOrder; }) addSystem(std::move(made), T::kOrder);
    else addSystem(std::move(made), system_order::kUndeclared);
    return ref;
  }
  /// The service of type T if it has been made.
  template <class T>
  T* findSystem() const {
    const size_t slot = engine_detail::typeSlot<T>();
    return slot < systemSlots_.size() ? static_cast<T*>(systemSlots_[slot]) : nullptr;
  }

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class Scheduler;

  // Lifecycle plumbing used by GameObject and Behaviour.
  void attach(GameObject& object, std::unique_ptr<Behaviour> behaviour, const TypeInfo& type, bool runLifecycle);
  void activationChanged(GameObject& object, bool nowActive);
  void setBehaviourEnabled(Behaviour& behaviour, bool on);
  /// Keeps the name index in step; GameObject::setName calls it.
  void renamed(GameObject& object, const std::string& oldName);

  void addSystem(std::unique_ptr<System> system, int order);
  /// Every service in its declared order. One made meanwhile runs from this
  /// step on if its place is later, from the next step if earlier.
  template <class F>
  void eachSystem(F&& f) {
    for (size_t i = 0; i < systems_.size(); ++i) {
      System* s = systems_[i].get();
      f(*s);
      while (systems_[i].get() != s) ++i;  // one made before it moved it on
    }
  }
  void awaken(GameObject& object);
  void awakeBehaviour(Behaviour& b);
  void enableBehaviour(Behaviour& b);
  void disableBehaviour(Behaviour& b);
  void runFixedSteps();
  void runPointer();
  void routeBackKey();
  bool held() const { return appPaused_ || coveredByAd_; }
  // Services hear one appPaused per change of "away or covered".
  void heldChanged(bool was) {
    bool now = held();
    if (now != was) eachSystem([now](System& s) { s.appPaused(now); });
  }
  void runStartsAndUpdates();
  void runDeferred();
  void flushDestroyed();
  void freeObject(GameObject* object);  // its hooks and links; flushDestroyed deletes it
  void unloadScene();
  void compactBehaviours();
  /// Nulls every slot of every behaviour list that `gone` says is going.
  template <class F>
  void forgetBehaviours(F&& gone) {
    for (auto* list : {&behaviours_, &fixedUpdaters_, &updaters_, &unstarted_})
      for (Behaviour*& slot : *list)
        if (slot && gone(slot)) slot = nullptr;
  }
  bool liveBehaviour(const Behaviour* b) const;

  EngineConfig config_;
  Registry registry_;
  Time time_;
  Input input_;
  Random random_;
  Log log_;
  std::unique_ptr<Prefs> prefs_;
  Core core_{time_, input_, random_, log_};
  std::unique_ptr<Platform> ownedPlatform_;
  Platform* platform_ = nullptr;
  std::unique_ptr<WallClock> clock_;
  GrownUpGate* gate_ = nullptr;
  AdsHost* ads_ = nullptr;
  std::unique_ptr<HttpClient> http_;
  std::vector<std::shared_ptr<void>> states_;  // by type slot
  bool reachable_ = true;
  bool quit_ = false;
  bool appPaused_ = false;
  bool coveredByAd_ = false;
  struct OpenModal {
    uint32_t id;
    std::string backOp;
    ObjectRef backTarget;
  };
  std::vector<OpenModal> modals_;

  std::vector<std::string> buildList_;
  std::string sceneName_;
  std::optional<std::string> pendingScene_;
  struct Prefetched;
  std::shared_ptr<Prefetched> prefetched_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::unordered_map<uint32_t, GameObject*> byId_;
  // Lookups by name come every frame from many behaviours: each name's
  // objects, in creation (id) order, so find still returns the first.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Most names belong to one object, kept inline: a scene load makes hundreds.
  struct Named {
    GameObject* first = nullptr;
    std::vector<GameObject*> rest;  // the later ones, in id order
    void add(GameObject* object);
    void remove(const GameObject* object);
  };
  std::unordered_map<std::string, Named, NameHash, std::equal_to<>> byName_;
  uint32_t nextId_ = 1;
  uint64_t findEpoch_ = 0;
  std::vector<Behaviour*> behaviours_;  // creation order; nulled when freed
  // Each frame pass visits only the behaviours it can run, in creation order
  // as above: those with their own fixed step or frame step, and those not started yet.
  std::vector<Behaviour*> fixedUpdaters_;
  std::vector<Behaviour*> updaters_;
  std::vector<Behaviour*> unstarted_;
  bool destroyPending_ = false;

  Scheduler scheduler_{*this};

  std::vector<std::unique_ptr<System>> systems_;  // in their declared order
  std::vector<int> systemOrder_;                  // systems_[i]'s place
  std::vector<System*> systemSlots_;              // by type slot; nullptr: not made

  double fixedAccumulator_ = 0;
  uint32_t pressedId_ = 0;
};

}  // namespace eng
