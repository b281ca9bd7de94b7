// A behaviour's lookups by name keep their answer between frames; every
// change that can alter what the engine would find must show through at once.
#include "gameplay/lookup.h"
#include "tests/engine/engine_fixture.h"

namespace {

using testing_support::EngineTest;

// Compares the answers of game::Lookup with what the engine's own find gives for the same name.
// One Lookup lives through a whole test, so answers it kept from earlier calls meet the later
// changes to the scene.
class LookupTest : public EngineTest {
 protected:
  eng::Behaviour& owner() { return *e().createObject("owner").add("Recorder"); }
};

TEST_F(LookupTest, AnswersAsTheEngineWouldAfterEveryChangeOfTheNamedObjects) {
  eng::GameObject& first = e().createObject("twin");
  eng::GameObject& second = e().createObject("twin");
  eng::GameObject& parent = e().createObject("parent");
  eng::GameObject& other = e().createObject("other");
  game::Lookup find(owner());
  ASSERT_EQ(find("twin"), &first);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  eng::GameObject* made = nullptr;
  // Order matters, since each entry works on the state the ones before it left: `made` is null
  // until "a new one made" sets it, and a later entry destroys that object.
  const Change changes[] = {
      {"the first switched off", [&] { first.setActive(false); }},
      {"the first back on", [&] { first.setActive(true); }},
      {"the first under a switched-off parent", [&] { parent.setActive(false), first.setParent(&parent); }},
      {"its parent switched on", [&] { parent.setActive(true); }},
      {"the first renamed away", [&] { first.setName("single"); }},
      {"another renamed to it", [&] { other.setName("twin"); }},
      {"the second destroyed", [&] { e().destroy(second); }},
      {"the frame frees it", [&] { frames(1); }},
      {"a new one made", [&] { made = &e().createObject("twin"); }},
      {"the one found destroyed", [&] { e().destroy(other); }},
      {"everything of that name gone", [&] { e().destroy(*made), frames(1); }},
      {"the first renamed back", [&] { first.setName("twin"); }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_EQ(find("twin"), e().find("twin")) << c.what;
    // The second name covers the way from missing to found and back: "single" exists only from the
    // renaming of the first twin until it gets its old name again.
    EXPECT_EQ(find("single"), e().find("single")) << c.what;
  }
}

TEST_F(LookupTest, AMissingNameIsLoggedOnceAndFoundOnceItIsMade) {
  game::Lookup find(owner());
  EXPECT_EQ(find("ghost"), nullptr);
  EXPECT_EQ(find("ghost"), nullptr);
  int lines = 0;
  for (auto& line : e().log().recent()) lines += line.find("no ghost in the scene") != std::string::npos;
  EXPECT_EQ(lines, 1);
  eng::GameObject& ghost = e().createObject("ghost");
  // Both misses came before the object existed, so a miss that was remembered for good would fail
  // here.
  EXPECT_EQ(find("ghost"), &ghost);
}

}  // namespace
