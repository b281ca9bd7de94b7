// Finding objects by name through the engine's index, as objects are made,
// renamed, deactivated, destroyed and replaced by a scene change.
#include "tests/engine/engine_fixture.h"

namespace {

using testing_support::EngineTest;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class FindByName : public EngineTest {};

TEST_F(FindByName, FirstActiveOfThatNameInCreationOrder) {
  eng::GameObject& first = e().createObject("twin");
  eng::GameObject& second = e().createObject("twin");
  EXPECT_EQ(e().find("twin"), &first);
  first.setActive(false);
  EXPECT_EQ(e().find("twin"), &second) << "an inactive one is passed over";
  EXPECT_EQ(e().findAny("twin"), &first) << "but findAny still sees it";
  eng::GameObject& parent = e().createObject("parent");
  // second stays active itself, so only its parent's state can hide it from find.
  second.setParent(&parent);
  parent.setActive(false);
  EXPECT_EQ(e().find("twin"), nullptr) << "inactive through its parent";
  // Names must match whole: a prefix of "twin" finds nothing.
  EXPECT_EQ(e().find("twi"), nullptr);
  EXPECT_EQ(e().find(""), nullptr);
}

TEST_F(FindByName, RenamingMovesAnObjectToItsNewNameInItsCreationPlace) {
  eng::GameObject& a = e().createObject("a");
  eng::GameObject& b = e().createObject("b");
  eng::GameObject& c = e().createObject("c");
  // Two objects are now called "b", and the one created earlier still comes first.
  c.setName("b");
  EXPECT_EQ(e().find("c"), nullptr);
  EXPECT_EQ(e().find("b"), &b);
  a.setName("b");
  EXPECT_EQ(e().find("b"), &a) << "made first, so found first under its new name";
  EXPECT_EQ(e().find("a"), nullptr);
  a.setName("a");
  b.setName("b");  // same name: nothing moves
  EXPECT_EQ(e().find("a"), &a);
  EXPECT_EQ(e().find("b"), &b);
  b.setActive(false);
  // c was renamed before a came and went, yet its place is still the one after b given by creation
  // order.
  EXPECT_EQ(e().find("b"), &c);
}

TEST_F(FindByName, DestroyedObjectsGoAtOnceAndTheirNamesAreFreeForNewOnes) {
  eng::GameObject& doomed = e().createObject("fish");
  eng::GameObject& child = e().createObject("fin", &doomed);
  (void)child;
  // Destroying the parent hides the child at once too, before any frame has run.
  e().destroy(doomed);
  EXPECT_EQ(e().find("fish"), nullptr) << "pending destruction counts as gone";
  EXPECT_EQ(e().findAny("fin"), nullptr);
  eng::GameObject& fresh = e().createObject("fish");
  // The old "fish" was created earlier and is still waiting for the end of the frame, but must not
  // stand in front of the new one.
  EXPECT_EQ(e().find("fish"), &fresh);
  frames(1);
  // The frame really removes the old object; its index entry has to go without taking the new one
  // of the same name along.
  EXPECT_EQ(e().find("fish"), &fresh);
  EXPECT_EQ(e().findAny("fin"), nullptr);
}

TEST_F(FindByName, KeptObjectsOutliveTheSceneTheirNeighboursDieWith) {
  scene("One", R"({"objects": [{"name": "keeper"}, {"name": "local"}, {"name": "shared"}]})");
  scene("Two", R"({"objects": [{"name": "shared"}]})");
  e().loadSceneNow("One");
  eng::GameObject* keeper = e().find("keeper");
  ASSERT_NE(keeper, nullptr);
  // Has to come before the next load, which destroys whatever isn't marked as kept.
  e().dontDestroyOnLoad(*keeper);
  e().loadSceneNow("Two");
  EXPECT_EQ(e().find("keeper"), keeper);
  EXPECT_EQ(e().find("local"), nullptr);
  // Looked up afresh, since the "shared" of the first scene died with it. The new object could
  // even have the old address, so pointers aren't compared.
  ASSERT_NE(e().find("shared"), nullptr);
  EXPECT_EQ(e().find("shared")->name(), "shared");
}

}  // namespace
