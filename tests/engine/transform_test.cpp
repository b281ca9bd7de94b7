// Transforms: world positions through rotated, scaled parents; look-at and a
// step forward; Euler angles reported in [0, 360).
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

// An absolute tolerance, wide enough for float rounding on coordinates of up to about ten units.
constexpr float kTol = 1e-4f;

void expectNear(eng::Vec3 got, eng::Vec3 want) {
  EXPECT_NEAR(got.x, want.x, kTol);
  EXPECT_NEAR(got.y, want.y, kTol);
  EXPECT_NEAR(got.z, want.z, kTol);
}

// Rotations are Euler angles in degrees; world is where childLocal must end up under that parent.
struct ParentCase {
  eng::Vec3 parentPos, parentRot, parentScale, childLocal, world;
};

class WorldPosition : public ::testing::TestWithParam<ParentCase> {};

TEST_P(WorldPosition, GoesThroughTheParentsScaleThenRotationThenPosition) {
  const ParentCase& c = GetParam();
  eng::Engine e;
  eng::GameObject& parent = e.createObject("Parent");
  parent.setLocalPosition(c.parentPos);
  parent.setLocalEulerAngles(c.parentRot);
  parent.setLocalScale(c.parentScale);
  eng::GameObject& child = e.createObject("Child", &parent);
  child.setLocalPosition(c.childLocal);
  expectNear(child.position(), c.world);

  // And back: setting the world position gives the same local position.
  child.setLocalPosition({});
  // The local position was set to zero just before, so a match can only come from setPosition
  // working back through the parent. That needs a parent without a zero scale, which holds for all
  // the cases below.
  child.setPosition(c.world);
  expectNear(child.localPosition(), c.childLocal);
}

// In the first case (1,0,0) is scaled to (2,0,0), turned to (0,2,0) and moved to (1,4,0). The
// third tells the order apart: scaling first gives (2,1,0) and then (-1,2,0), while turning first
// would give (-2,1,0). The fourth mirrors x, and the last two fix the direction of turns about y
// and x.
INSTANTIATE_TEST_SUITE_P(
    Transform, WorldPosition,
    ::testing::Values(ParentCase{{1, 2, 0}, {0, 0, 90}, {2, 2, 1}, {1, 0, 0}, {1, 4, 0}},
                      ParentCase{{0, 0, 0}, {0, 0, 180}, {1, 1, 1}, {1, 1, 0}, {-1, -1, 0}},
                      ParentCase{{0, 0, 0}, {0, 0, 90}, {2, 1, 1}, {1, 1, 0}, {-1, 2, 0}},
                      ParentCase{{5, 0, 0}, {0, 0, 0}, {-1, 1, 1}, {2, 0, 0}, {3, 0, 0}},
                      ParentCase{{0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, -1}},
                      ParentCase{{0, 0, 0}, {90, 0, 0}, {1, 1, 3}, {0, 1, 1}, {0, -3, 1}}));

TEST(Transform, GrandparentChainComposes) {
  eng::Engine e;
  eng::GameObject& a = e.createObject("A");
  a.setLocalPosition({1, 0, 0});
  a.setLocalEulerAngles({0, 0, 90});
  eng::GameObject& b = e.createObject("B", &a);
  b.setLocalPosition({2, 0, 0});
  b.setLocalScale({0.5f, 0.5f, 1});
  eng::GameObject& c = e.createObject("C", &b);
  c.setLocalPosition({2, 0, 0});
  // B's own scale doesn't move B: (2,0,0) turned by A is (0,2,0), plus (1,0,0). For C that scale
  // does count: (2,0,0) becomes (1,0,0), A turns it to (0,1,0), and it lands at (1,3,0).
  expectNear(b.position(), {1, 2, 0});
  expectNear(c.position(), {1, 3, 0});
}

struct LookCase {
  const char* name;
  eng::Vec3 start, target;
  bool parented;  // under a turned, scaled parent
};

class LookAt : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookAt, ThenTranslateForwardStepsStraightTowardsTheTarget) {
  const LookCase& c = GetParam();
  eng::Engine e;
  eng::GameObject& parent = e.createObject("Parent");
  parent.setLocalPosition({-3, 1, 0});
  parent.setLocalEulerAngles({0, 0, 90});
  parent.setLocalScale({2, 2, 2});
  eng::GameObject& o = e.createObject("Fish", c.parented ? &parent : nullptr);
  // This sets the world position, so the start is the same with or without the parent.
  o.setPosition(c.start);
  expectNear(o.position(), c.start);

  o.lookAt(c.target);
  eng::Vec3 dir = (c.target - c.start).normalized();
  expectNear(o.forward(), dir);
  // The step is along the object's own forward axis but one world unit long: the parent's scale of
  // 2 must not stretch it. In the first case the direction is (0.6, 0.8, 0) and the distance falls
  // from 5 to 4.
  o.translate({0, 0, 1});
  expectNear(o.position(), c.start + dir);
  EXPECT_NEAR(eng::distance(o.position(), c.target), eng::distance(c.start, c.target) - 1, kTol);
}

// StraightUp looks along the y axis, where an up vector of y gives no sideways direction, and
// Behind asks for a full half turn from the unturned forward.
INSTANTIATE_TEST_SUITE_P(Transform, LookAt,
                         ::testing::Values(LookCase{"Diagonal", {0, 0, 0}, {3, 4, 0}, false},
                                           LookCase{"StraightUp", {1, 1, 0}, {1, 5, 0}, false},
                                           LookCase{"StraightLeft", {0, 0, 0}, {-2, 0, 0}, false},
                                           LookCase{"Behind", {0, 0, 0}, {0, 0, -10}, false},
                                           LookCase{"TowardsCameraDepth", {2, -1, 0}, {-1, -3, -10}, false},
                                           LookCase{"UnderTurnedParent", {0, 0, 0}, {3, 4, 0}, true},
                                           LookCase{"UnderTurnedParentDown", {2, 2, 0}, {2, -3, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AngleCase {
  float parentZ, localZ, reported;
};

class EulerAngles : public ::testing::TestWithParam<AngleCase> {};

TEST_P(EulerAngles, AreReportedWrappedInto0To360) {
  const AngleCase& c = GetParam();
  eng::Engine e;
  eng::GameObject& parent = e.createObject("Parent");
  parent.setLocalEulerAngles({0, 0, c.parentZ});
  eng::GameObject& o = e.createObject("Fish", &parent);
  o.setLocalEulerAngles({0, 0, c.localZ});
  float z = o.eulerAngles().z;
  EXPECT_GE(z, 0.0f);
  EXPECT_LT(z, 360.0f);
  EXPECT_FLOAT_EQ(z, c.reported);
}

// Parent and own angle add up before wrapping: 200 + 200 = 400 gives 40, and -45 - 45 = -90 gives
// 270. For -1e-6 adding 360 rounds to exactly 360 in a float, which is outside the range, so the
// answer has to be 0.
INSTANTIATE_TEST_SUITE_P(Transform, EulerAngles,
                         ::testing::Values(AngleCase{0, 0, 0}, AngleCase{0, 150, 150}, AngleCase{0, 300, 300},
                                           AngleCase{0, -90, 270}, AngleCase{0, 360, 0}, AngleCase{0, 450, 90},
                                           AngleCase{0, -720, 0}, AngleCase{0, -30, 330}, AngleCase{200, 200, 40},
                                           AngleCase{-45, -45, 270}, AngleCase{0, -1e-6f, 0}, AngleCase{0, 359.5f, 359.5f}));

}  // namespace
