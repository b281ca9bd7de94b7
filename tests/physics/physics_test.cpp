// Physics driven through a real engine, headless: scenes from JSON, one
// frame of 1/60 s per step, contacts recorded by small test behaviours.
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/types.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics/physics_world.h"
#include <nlohmann/json.hpp>

namespace {

using eng::GameObject;
using eng::Vec2;
using eng::Vec3;

struct Noted {
  std::string line;  // "<receiver> <what> <other>"
  long frame;
  float dt;
};
std::vector<Noted> g_noted;

/// Writes down every contact and press it hears; optionally destroys an
/// object or switches off its collider on a trigger enter.
class ContactLog : public eng::Behaviour {
 public:
  eng::ObjectRef destroyOnEnter;
  eng::ObjectRef switchOffOnEnter;

  void onTriggerEnter(GameObject& other) override {
    note("enter", other.name());
    if (GameObject* o = destroyOnEnter.get(engine())) engine().destroy(*o);
    if (GameObject* o = switchOffOnEnter.get(engine())) o->get<eng::BoxCollider>()->setEnabled(false);
  }
  void onTriggerExit(GameObject& other) override { note("exit", other.name()); }
  void onCollisionEnter(GameObject& other) override { note("hit", other.name()); }
  void onTriggerEnter2D(GameObject& other) override { note("enter2d", other.name()); }
  void onPointerDown() override { note("press", "-"); }

 private:
  void note(const char* what, const std::string& other) {
    g_noted.push_back(
        {object().name() + " " + what + " " + other, engine().time().frameCount, engine().time().deltaTime});
  }
};

/// Moves its object every frame by code, as a tween does.
class Mover : public eng::Behaviour {
 public:
  Vec3 velocity;
  void update() override { object().setPosition(object().position() + velocity * engine().time().deltaTime); }
};

/// Pulls `target` towards the pointer while the press on this object is held, as the steering does.
class Dragger : public eng::Behaviour {
 public:
  eng::ObjectRef target;
  float speed = 15;
  void onPointerDrag() override {
    GameObject* t = target.get(engine());
    Vec3 to = eng::Camera::main_(engine())->screenToWorld({engine().input().pointer.x, engine().input().pointer.y, 0});
    Vec3 from = t->position();
    Vec2 way = to.xy() - from.xy();
    float step = std::min(way.length(), speed * engine().time().deltaTime);
    Vec2 d = way.normalized() * step;
    t->setPosition({from.x + d.x, from.y + d.y, from.z});
  }
};

class Physics : public ::testing::Test {
 protected:
  void SetUp() override {
    g_noted.clear();
    app::registerAllTypes(e.registry());
    e.registry()
        .add<ContactLog>("ContactLog")
        .setting("destroyOnEnter", &ContactLog::destroyOnEnter)
        .setting("switchOffOnEnter", &ContactLog::switchOffOnEnter);
    e.registry().add<Mover>("Mover").setting("velocity", &Mover::velocity);
    e.registry().add<Dragger>("Dragger").setting("target", &Dragger::target).setting("speed", &Dragger::speed);
  }

  /// Scene objects after a camera at the origin (100 pixels a unit, screen centre 480, 320).
  void load(const std::string& objects) {
    std::string text =
        R"({"objects": [ {"name": "cam", "position": [0, 0, -10], "components": [{"type": "Camera"}]}, )" + objects +
        "]}";
    e.loadSceneFromJson("T", nlohmann::json::parse(text), "test");
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(1.0 / 60);
  }
  GameObject& obj(const char* name) { return *e.findAny(name); }
  eng::Rigidbody& body(const char* name) { return *obj(name).get<eng::Rigidbody>(); }
  static Vec2 screenOf(float x, float y) { return {480 + 100 * x, 320 + 100 * y}; }

  static long count(const std::string& line) {
    return std::count_if(g_noted.begin(), g_noted.end(), [&](const Noted& n) { return n.line == line; });
  }
  static const Noted* first(const std::string& line) {
    for (auto& n : g_noted)
      if (n.line == line) return &n;
    return nullptr;
  }

  eng::Engine e;
};

// A swimming dolphin: gravity off, moved by velocity, by code, then set falling.
TEST_F(Physics, GravityOffKeepsVelocityAndGravityOnFalls) {
  load(R"({"name": "fish", "position": [0, 0, 2.12], "scale": [1, 1, 0],
           "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]})");
  body("fish").setVelocity({2, 0, 0});  // before the first step: kept until the body exists
  frames(60);
  EXPECT_FLOAT_EQ(body("fish").velocity().x, 2);
  EXPECT_FLOAT_EQ(body("fish").velocity().y, 0);
  EXPECT_NEAR(obj("fish").position().x, 2, 0.05);
  EXPECT_FLOAT_EQ(obj("fish").position().y, 0);

  // Resting well past Box2D's time to sleep, then gravity on: it must fall.
  body("fish").setVelocity({0, 0, 0});
  frames(60);
  body("fish").setUseGravity(true);
  frames(30);
  EXPECT_LT(body("fish").velocity().y, -3);
  EXPECT_LT(obj("fish").position().y, -1);
  EXPECT_FLOAT_EQ(obj("fish").position().z, 2.12f);

  // Moved by code: the body goes there and falls on from it.
  obj("fish").setPosition({5, 1, 2.12f});
  frames(2);  // at least one fixed step
  EXPECT_FLOAT_EQ(obj("fish").position().x, 5);
  EXPECT_LT(obj("fish").position().y, 1);
  EXPECT_GT(obj("fish").position().y, 0.7);
}

constexpr const char* kTwoBalls = R"(
  {"name": "fish", "position": [-1.5, 0, 0],
   "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}, {"type": "ContactLog"}]},
  {"name": "ball_1", "position": [0, 0.3, 1], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.5, 0.5, 1]}, {"type": "ContactLog"}]},
  {"name": "ball_2", "position": [0, -0.3, 1], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.5, 0.5, 1]}, {"type": "ContactLog"}]})";

TEST_F(Physics, TwoTriggersEnteredInOneStepBothReportOnBothSides) {
  load(kTwoBalls);
  body("fish").setVelocity({3, 0, 0});
  frames(30);
  for (const char* line : {"ball_1 enter fish", "fish enter ball_1", "ball_2 enter fish", "fish enter ball_2"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(count(line), 1);
    EXPECT_EQ(first(line)->frame, first("ball_1 enter fish")->frame);
    EXPECT_FLOAT_EQ(first(line)->dt, eng::Time::kFixedDelta);  // handlers read the fixed step
  }
  EXPECT_FLOAT_EQ(e.time().deltaTime, 1.0f / 60);  // and the frame's own time is back after it
}

TEST_F(Physics, EnterAndExitComeOnceEachInLaterSteps) {
  load(kTwoBalls);
  body("fish").setVelocity({3, 0, 0});
  frames(90);  // 1.5 s: well past both balls
  ASSERT_EQ(count("ball_1 enter fish"), 1);
  ASSERT_EQ(count("ball_1 exit fish"), 1);
  ASSERT_EQ(count("fish exit ball_1"), 1);
  EXPECT_GT(first("ball_1 exit fish")->frame, first("ball_1 enter fish")->frame + 5);
  EXPECT_EQ(count("fish hit ball_1"), 0);
}

TEST_F(Physics, CollisionEnterAgainstSolidStaticBox) {
  load(R"(
    {"name": "fish", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}, {"type": "ContactLog"}]},
    {"name": "wall", "tag": "stop", "position": [2, 0, 0], "components": [{"type": "BoxCollider", "size": [0.2, 3, 1]}, {"type": "ContactLog"}]})");
  body("fish").setVelocity({5, 0, 0});
  frames(60);
  EXPECT_EQ(count("wall hit fish"), 1);
  EXPECT_EQ(count("fish hit wall"), 1);
  EXPECT_EQ(count("wall enter fish"), 0);
  EXPECT_LT(obj("fish").position().x, 1.41);  // stopped at the wall, not through it
  EXPECT_GT(obj("fish").position().x, 1.3);
}

TEST_F(Physics, SwitchedOffColliderGivesNoContactNorPressAndComesBackWhenOn) {
  load(R"(
    {"name": "fish", "position": [1, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]},
    {"name": "ball", "position": [1, 0, -1], "components": [{"type": "BoxCollider", "isTrigger": true, "enabled": false}, {"type": "ContactLog"}]})");
  auto* ball = obj("ball").get<eng::BoxCollider>();
  auto press = [&] {
    e.input().press(screenOf(1, 0));
    frames(1);
    e.input().release(screenOf(1, 0));
    frames(1);
  };
  frames(10);
  press();
  EXPECT_TRUE(g_noted.empty());

  ball->setEnabled(true);
  frames(2);
  EXPECT_EQ(count("ball enter fish"), 1);
  press();
  EXPECT_EQ(count("ball press -"), 1);

  // Off while the dolphin leaves: no exit; on again with the dolphin back inside: a fresh enter.
  ball->setEnabled(false);
  obj("fish").setPosition({4, 0, 0});
  frames(5);
  EXPECT_EQ(count("ball exit fish"), 0);
  obj("fish").setPosition({1, 0, 0});
  frames(2);
  ball->setEnabled(true);
  frames(2);
  EXPECT_EQ(count("ball enter fish"), 2);
}

// Two triggers entered in the same step, each removing the other (or
// switching its collider off) on enter: whichever goes first hides the other.
TEST_F(Physics, HandlersMayDestroyOrSwitchOffWhatTheSameStepAlsoEntered) {
  for (const char* action : {"destroyOnEnter", "switchOffOnEnter"}) {
    SCOPED_TRACE(action);
    g_noted.clear();
    std::string a = action;
    load(R"({"name": "fish", "position": [-1.5, 0, 0],
               "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}, {"type": "ContactLog"}]},
             {"name": "a", "position": [0, 0.3, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.5, 0.5, 1]}, {"type": "ContactLog", ")" +
         a + R"(": "b"}]},
             {"name": "b", "position": [0, -0.3, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.5, 0.5, 1]}, {"type": "ContactLog", ")" +
         a + R"(": "a"}]})");
    body("fish").setVelocity({3, 0, 0});
    frames(10);
    int bodiesBefore = e.system<eng::PhysicsWorld>().bodyCount();
    frames(80);
    long enters = count("a enter fish") + count("b enter fish");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(count("fish enter a") + count("fish enter b"), 1);
    EXPECT_EQ(count("fish enter a"), count("a enter fish"));
    // The survivor still reports its exit; the other one nothing more.
    const char* survivor = count("a enter fish") ? "a" : "b";
    EXPECT_EQ(count(std::string(survivor) + " exit fish"), 1);
    EXPECT_EQ(g_noted.size(), 4u);
    EXPECT_EQ(e.system<eng::PhysicsWorld>().bodyCount(), bodiesBefore - 1);  // its Box2D body went
  }
}

// The box turns with the object's z rotation (here on a body, mirrored, z scale 0) and follows a turn by code.
TEST_F(Physics, BoxTurnsWithItsObject) {
  load(R"(
    {"name": "fish", "rotation": 90, "scale": [-1, 1, 0],
     "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "size": [2, 0.2, 1]}]},
    {"name": "top", "position": [0, 0.8, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.1, 0.1, 1]}, {"type": "ContactLog"}]},
    {"name": "side", "position": [0.8, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.1, 0.1, 1]}, {"type": "ContactLog"}]})");
  frames(3);
  EXPECT_EQ(count("top enter fish"), 1);
  EXPECT_EQ(count("side enter fish"), 0);
  obj("fish").setLocalEulerAngles({0, 0, 0});
  frames(3);
  EXPECT_EQ(count("top exit fish"), 1);
  EXPECT_EQ(count("side enter fish"), 1);
}

// A static trigger follows its object however the change reaches it: at the
// top of a chain deeper than most, in its middle, or by a new parent.
TEST_F(Physics, StaticTriggerFollowsEveryChangeUpItsParentChain) {
  struct Case {
    const char* what;
    float top, fourth;  // local x of the chain's top and of its fourth level: the leaf starts at x = 3
    std::function<void(std::vector<GameObject*>& chain, GameObject& holder)> move;
  };
  const Case cases[] = {
      {"top of six levels moved", 3, 0, [](auto& chain, auto&) { chain[0]->setPosition({0, 0, 0}); }},
      {"middle level moved back", 3, 0, [](auto& chain, auto&) { chain[3]->setLocalPosition({-3, 0, 0}); }},
      {"middle level turned half round", 1.5f, 1.5f,
       [](auto& chain, auto&) { chain[2]->setLocalEulerAngles({0, 0, 180}); }},
      {"leaf given a parent at the fish", 3, 0,
       [](auto& chain, auto& holder) { chain.back()->setParent(&holder, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_noted.clear();
    load(R"(
      {"name": "fish", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "size": [0.2, 0.2, 1]}]},
      {"name": "holder"})");
    std::vector<GameObject*> chain;
    for (int i = 0; i < 6; ++i) chain.push_back(&e.createObject(i == 5 ? "leaf" : "level", i ? chain.back() : nullptr));
    chain[0]->setLocalPosition({c.top, 0, 0});
    chain[3]->setLocalPosition({c.fourth, 0, 0});
    auto* box = chain.back()->add<eng::BoxCollider>("BoxCollider");
    ASSERT_NE(box, nullptr);
    box->isTrigger = true;
    box->size = {0.2f, 0.2f, 1};
    chain.back()->add("ContactLog");
    frames(3);
    ASSERT_EQ(count("leaf enter fish"), 0);
    c.move(chain, obj("holder"));
    frames(3);
    EXPECT_EQ(count("leaf enter fish"), 1);
  }
}

// A collider's own settings, changed by code after its box was built, reach
// its box at the next step: each change here alone brings the box onto the
// dolphin (or, for the trigger flag, lets it be entered rather than hit).
TEST_F(Physics, ColliderSettingsChangedAfterTheyWereBuiltMoveTheBox) {
  struct Case {
    const char* what;
    const char* box;  // the component of the object "box", which stands still
    std::function<void(GameObject& box, GameObject& fish)> change;
    const char* expect;
  };
  const Case cases[] = {
      {"centre moved", R"({"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 1]})",
       [](GameObject& b, GameObject&) { b.get<eng::BoxCollider>()->center = {-2, 0, 0}; }, "box enter fish"},
      {"size grown", R"({"type": "BoxCollider", "isTrigger": true, "size": [0.2, 0.2, 1]})",
       [](GameObject& b, GameObject&) { b.get<eng::BoxCollider>()->size = {3.4f, 0.2f, 1}; }, "box enter fish"},
      {"box turned", R"({"type": "BoxCollider", "isTrigger": true, "size": [0.1, 3.4, 1]})",
       [](GameObject& b, GameObject&) { b.get<eng::BoxCollider>()->angle = 90; }, "box enter fish"},
      {"2D offset moved", R"({"type": "BoxCollider2D", "isTrigger": true, "size": [0.2, 0.2]})",
       [](GameObject& b, GameObject&) { b.get<eng::BoxCollider2D>()->offset = {-2, 0}; }, "box enter2d fish"},
      {"2D size grown", R"({"type": "BoxCollider2D", "isTrigger": true, "size": [0.2, 0.2]})",
       [](GameObject& b, GameObject&) { b.get<eng::BoxCollider2D>()->size = {3.4f, 0.2f}; }, "box enter2d fish"},
      {"solid made a trigger, then the fish moved in", R"({"type": "BoxCollider", "size": [0.2, 0.2, 1]})",
       [](GameObject& b, GameObject& fish) {
         b.get<eng::BoxCollider>()->isTrigger = true;
         fish.setPosition({2, 0, 0});
       },
       "box enter fish"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_noted.clear();
    load(std::string(R"(
      {"name": "fish", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}, {"type": "BoxCollider2D"}]},
      {"name": "box", "position": [2, 0, 0], "components": [)") +
         c.box + R"(, {"type": "ContactLog"}]})");
    frames(3);
    ASSERT_TRUE(g_noted.empty()) << g_noted.front().line;
    c.change(obj("box"), obj("fish"));
    frames(2);
    EXPECT_EQ(count(c.expect), 1);
    EXPECT_EQ(count("box hit fish"), 0);
  }
}

TEST_F(Physics, PickingTakesTheNearestEnabledColliderUnderThePointer) {
  load(R"(
    {"name": "back", "position": [0, 0, 5], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [10, 6, 1]}]},
    {"name": "button", "position": [2, 0, 1], "components": [{"type": "BoxCollider"}]},
    {"name": "off", "position": [2, 0, -1], "components": [{"type": "BoxCollider", "enabled": false}]},
    {"name": "marker", "position": [-2, 0, 0], "components": [{"type": "BoxCollider2D"}]},
    {"name": "turned", "position": [0, 2, 2], "rotation": 90, "components": [{"type": "BoxCollider", "size": [2, 0.4, 1]}]},
    {"name": "holder", "position": [-2, -2, 4], "scale": [2, 2, 1],
     "children": [{"name": "scaled", "components": [{"type": "BoxCollider"}]}]})");
  struct Case {
    float x, y;
    const char* expected;  // nullptr: nothing
  } cases[] = {
      {2, 0, "button"},       {2.45f, 0.45f, "button"}, {2.55f, 0, "back"},       {-2, 0, "marker"},
      {0.1f, 2.9f, "turned"}, {0.8f, 2, "back"},        {-2.9f, -2.9f, "scaled"}, {-1.1f, -1.1f, "scaled"},
      {-0.9f, -1.1f, "back"}, {20, 20, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    GameObject* hit = e.pick(screenOf(c.x, c.y));
    if (!c.expected) {
      EXPECT_EQ(hit, nullptr);
    } else {
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->name(), c.expected);
    }
  }
  auto centre = e.screenCentre(obj("button"));
  ASSERT_TRUE(centre);
  EXPECT_FLOAT_EQ(centre->x, 680);
  EXPECT_FLOAT_EQ(centre->y, 320);
}

// A small dolphin moved at 15 units/s through thin triggers, three ways: by
// its own velocity, by code every frame (a tween) and by a drag. Every
// trigger, 3D and 2D, must be entered (and the 3D ones left) exactly once.
TEST_F(Physics, FastSmallBodyEntersEveryThinTriggerItPasses) {
  for (const char* how : {"velocity", "tween", "drag"}) {
    SCOPED_TRACE(how);
    g_noted.clear();
    std::string mode = how;
    std::string fishParts =
        R"({"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "size": [0.1, 0.1, 1]})";
    if (mode == "tween") fishParts += R"(, {"type": "Mover", "velocity": [15, 0, 0]})";
    std::string scene =
        R"({"name": "fish", "position": [-0.5, 0, 2.12], "scale": [1, 1, 0], "components": [)" + fishParts +
        R"(], "children": [{"name": "marker", "tag": "fisshhsh", "components": [{"type": "BoxCollider2D", "size": [0.1, 0.1]}]}]},
      {"name": "pad", "position": [0, 0, 20], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [40, 20, 1]},
                                                               {"type": "Dragger", "target": "fish"}]})";
    for (int i = 1; i <= 4; ++i) {
      std::string n = std::to_string(i);
      scene +=
          R"(, {"name": "gate_)" + n + R"(", "position": [)" + std::to_string(i * 1.03) +
          R"(, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.05, 1, 1]}, {"type": "ContactLog"}]})";
      scene +=
          R"(, {"name": "surface_)" + n + R"(", "position": [)" + std::to_string(i * 1.03 + 0.4) +
          R"(, 0, 0], "components": [{"type": "BoxCollider2D", "isTrigger": true, "size": [0.05, 1]}, {"type": "ContactLog"}]})";
    }
    load(scene);
    if (mode == "velocity") body("fish").setVelocity({15, 0, 0});
    if (mode == "drag") e.input().press(screenOf(-3, 2));  // on the pad, away from the dolphin
    for (int f = 0; f < 30; ++f) {
      if (mode == "drag") e.input().move(screenOf(5.5f, 0));
      frames(1);
    }
    EXPECT_GT(obj("fish").position().x, 5);
    for (int i = 1; i <= 4; ++i) {
      std::string n = std::to_string(i);
      EXPECT_EQ(count("gate_" + n + " enter fish"), 1) << n;
      EXPECT_EQ(count("gate_" + n + " exit fish"), 1) << n;
      EXPECT_EQ(count("surface_" + n + " enter2d marker"), 1) << n;
    }
  }
}

TEST_F(Physics, BadSettingsFailTheSceneNamingTheKey) {
  struct Case {
    const char* component;
    const char* key;
  } cases[] = {
      {R"({"type": "Rigidbody", "mass": 0})", "mass"},
      {R"({"type": "Rigidbody", "drag": -1})", "drag"},
      {R"({"type": "Rigidbody", "useGravity": 3})", "useGravity"},
      {R"({"type": "BoxCollider", "size": [1, -1, 1]})", "size"},
      {R"({"type": "BoxCollider", "center": "middle"})", "center"},
      {R"({"type": "BoxCollider", "friction": -0.5})", "friction"},
      {R"({"type": "BoxCollider", "angle": 1e9})", "angle"},
      {R"({"type": "BoxCollider2D", "size": [1, "x"]})", "size"},
      {R"({"type": "BoxCollider2D", "offset": [1e39, 0]})", "offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    try {
      load(std::string(R"({"name": "thing", "components": [)") + c.component + "]}");
      ADD_FAILURE() << "loaded";
    } catch (const eng::SceneError& err) {
      std::string what = err.what();
      EXPECT_NE(what.find("'thing'"), std::string::npos) << what;
      EXPECT_NE(what.find(std::string("'") + c.key + "'"), std::string::npos) << what;
    }
  }
}

// Box2D asserts (and the game aborts) on boxes and positions far beyond any
// stage; such content is left out with one line and the rest plays on.
TEST_F(Physics, HugeBoxesAndFarPositionsStayOutOfTheWorldsWithOneLineEach) {
  struct Case {
    const char* object;
    const char* says;
  } cases[] = {
      {R"({"name": "wall", "scale": 1e19, "components": [{"type": "BoxCollider"}]})", "collider of 'wall'"},
      {R"({"name": "wall", "scale": [1, 3e38, 1], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})",
       "collider of 'wall'"},
      {R"({"name": "wall", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [1e19, 1, 1]}]})",
       "collider of 'wall'"},
      {R"({"name": "wall", "position": [1e30, 0, 0], "components": [{"type": "BoxCollider2D", "isTrigger": true}]})",
       "collider of 'wall'"},
      {R"({"name": "wall", "position": [0, -1e19, 0], "components": [{"type": "Rigidbody"}]})", "'wall'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    e.log().clearRecent();
    load(std::string(c.object) + R"(, {"name": "ball", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})");
    frames(3);
    EXPECT_EQ(e.log().recent().size(), 1u);
    ASSERT_FALSE(e.log().recent().empty());
    EXPECT_NE(e.log().recent().front().find(c.says), std::string::npos) << e.log().recent().front();
    EXPECT_NE(e.log().recent().front().find("out of range"), std::string::npos) << e.log().recent().front();
    EXPECT_LT(obj("ball").position().y, -0.01f);  // the rest of the world goes on
  }
}

TEST_F(Physics, ABodyMovedByCodeFarAwayStaysPutWithOneLineForItAndItsBox) {
  load(R"({"name": "fish", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]})");
  frames(3);
  for (float far : {1e19f, -3e38f, 2e5f}) {
    obj("fish").setPosition({far, 0, 0});
    frames(2);
  }
  ASSERT_EQ(e.log().recent().size(), 2u) << e.log().recent().back();
  EXPECT_NE(e.log().recent()[0].find("'fish'"), std::string::npos) << e.log().recent()[0];
  EXPECT_NE(e.log().recent()[1].find("collider of 'fish'"), std::string::npos) << e.log().recent()[1];
  obj("fish").setPosition({1, 2, 0});  // and back in range, it follows again
  frames(1);
  EXPECT_NEAR(obj("fish").position().x, 1, 1e-4);
  EXPECT_NEAR(obj("fish").position().y, 2, 1e-4);
}

}  // namespace
