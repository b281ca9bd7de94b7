// Scene loads: at the end of the frame that asked, kept objects survive, a
// second copy of a kept object removes itself, and bad files are refused
// with a message naming the file, the object and the key.
#include <algorithm>

#include "tests/engine/engine_fixture.h"

namespace {

using namespace testing_support;

class SceneLoad : public EngineTest {};

TEST_F(SceneLoad, LoadRequestedMidFrameReplacesTheSceneAtTheEndOfThatFrame) {
  scene("First", R"({"objects": [
    {"name": "Loader", "components": [{"type": "Recorder"}]},
    {"name": "After", "components": [{"type": "Recorder"}]},
    {"name": "Kept", "keep": true, "components": [{"type": "Recorder"}]}
  ]})");
  scene("Second", R"({"objects": [{"name": "New", "components": [{"type": "Recorder"}]}]})");
  e().loadSceneNow("First");
  frames(1);
  eng::GameObject* kept = e().find("Kept");
  calls();

  // The hook runs inside Loader's own update, so the request comes while the frame is still under
  // way. The scene name is checked there because loadScene only notes the request; the swap must
  // wait until After and Kept have had their updates too.
  rec("Loader").onUpdate = [&](Recorder&) {
    e().loadScene("Second");
    EXPECT_EQ(e().sceneName(), "First");
  };
  frames(1);
  // The exact order matters: three updates, then disable and destroy for one old object before the
  // next is touched, and only then awake and enable of the new one. Kept gives no disable or
  // destroy line, and New gives no start line yet.
  EXPECT_EQ(calls(), (Lines{"rec Loader update", "rec After update", "rec Kept update", "rec Loader disable",
                            "rec Loader destroy", "rec After disable", "rec After destroy", "rec New awake",
                            "rec New enable"}));
  EXPECT_EQ(e().sceneName(), "Second");
  // The pointers are compared, so Kept has to be the same object and not a fresh one with the same
  // name.
  EXPECT_EQ(e().find("Kept"), kept);
  EXPECT_EQ(e().findAny("Loader"), nullptr);

  frames(1);
  // New starts in the first frame after the swap, before the first update of that frame. Kept
  // updates ahead of New because it was there first.
  EXPECT_EQ(calls(), (Lines{"rec New start", "rec Kept update", "rec New update"}));
}

TEST_F(SceneLoad, SecondCopyOfAKeptObjectDestroysItselfInAwakeBeforeItStarts) {
  e().loadSceneNow("Runtime_Test");
  frames(1);
  eng::GameObject* keeper = e().find("Keeper");
  ASSERT_NE(keeper, nullptr);
  // Reading the calls also empties the record, so the first Keeper's own awake and enable lines
  // can't be mistaken for those of the second copy below.
  calls();

  ASSERT_TRUE(e().sendMessage(*e().find("Switch"), "load_next"));
  frames(1);
  Lines got = calls();
  EXPECT_EQ(e().sceneName(), "Runtime_Next");
  auto at = std::find(got.begin(), got.end(), "probe Keeper duplicate");
  ASSERT_NE(at, got.end());
  // The line straight before the duplicate report is the copy's awake, which shows that the copy
  // finds out during awake. The destroy line is then searched from the report onwards, so it must
  // come later, and no enable line may appear at all.
  EXPECT_EQ(*(at - 1), "probe Keeper awake");
  EXPECT_NE(std::find(at, got.end(), "probe Keeper destroy"), got.end());
  EXPECT_EQ(std::count(got.begin(), got.end(), "probe Keeper enable"), 0);

  // A start comes in the frame after awake, so the count is taken again after more frames; a copy
  // that was only half removed would start here.
  frames(2);
  got = calls();
  EXPECT_EQ(std::count(got.begin(), got.end(), "probe Keeper start"), 0);
  EXPECT_EQ(e().find("Keeper"), keeper);
  auto all = e().objects();
  // find gives back a single object and couldn't reveal a second Keeper, so the whole object list
  // is counted.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto* o) { return o->name() == "Keeper"; }), 1);
}

TEST_F(SceneLoad, UnknownNameIsRefusedAndTheSceneStays) {
  e().loadSceneNow("Runtime_Test");
  EXPECT_THROW(e().loadSceneNow("Nowhere"), eng::SceneError);
  // loadScene reports a bad name or build index in the log at the moment of the call, where
  // loadSceneNow throws. The frame run afterwards shows that no refused request was left waiting
  // for the end of the frame.
  e().loadScene("Nowhere");
  EXPECT_TRUE(e().log().contains("Error: No scene named 'Nowhere'"));
  e().loadScene(42);
  EXPECT_TRUE(e().log().contains("Error: No scene at build index 42"));
  frames(1);
  EXPECT_EQ(e().sceneName(), "Runtime_Test");
}

TEST_F(SceneLoad, APrefetchedSceneLoadsAsReadAndAStaleOrBrokenOneIsReadAgain) {
  scene("Early", R"({"objects": [{"name": "Ready", "components": [{"type": "Recorder"}]}]})");
  e().prefetchScene("Early");
  e().loadSceneNow("Early");
  EXPECT_NE(e().find("Ready"), nullptr);

  // Loading another name than the one prefetched reads that one.
  scene("Other", R"({"objects": [{"name": "There", "components": [{"type": "Recorder"}]}]})");
  // Early is prefetched again, but Other is asked for. The load has to compare names, or it would
  // build Ready out of the waiting text.
  e().prefetchScene("Early");
  e().loadSceneNow("Other");
  EXPECT_NE(e().find("There"), nullptr);

  // A broken file prefetched is reported by the load, as without a prefetch.
  scene("Broken", "{ not json");
  e().prefetchScene("Broken");
  try {
    e().loadSceneNow("Broken");
    FAIL() << "loaded";
  } catch (const eng::SceneError& err) {
    EXPECT_NE(std::string(err.what()).find("Broken.json: not valid JSON"), std::string::npos) << err.what();
  }
  EXPECT_EQ(e().sceneName(), "Other");
  e().prefetchScene("Nowhere");  // nothing to read: nothing happens
  EXPECT_THROW(e().loadSceneNow("Nowhere"), eng::SceneError);
}

TEST_F(SceneLoad, AHugeSceneFileIsRefusedBeforeItIsRead) {
  // A scene followed by gigabytes of zeros was read whole: a bad_alloc under
  // a 4 GB cap, and under 3 GB a short read that went unnoticed.
  e().loadSceneNow("Runtime_Test");
  scene("Huge", R"({"objects": [{"name": "There"}]})");
  // The file grows to 6 x 2^30 = 6442450944 bytes, far over the limit of 4194304. The shift needs
  // the 64-bit suffix, since the result doesn't fit an int. The message must speak of the size,
  // which shows that the check comes before the parsing.
  std::filesystem::resize_file(scenes.path() / "Huge.json", 6ull << 30);  // sparse: costs no disk
  try {
    e().loadSceneNow("Huge");
    FAIL() << "loaded";
  } catch (const eng::SceneError& err) {
    EXPECT_NE(std::string(err.what()).find("Huge.json is larger than 4194304 bytes"), std::string::npos) << err.what();
  }
  EXPECT_EQ(e().sceneName(), "Runtime_Test");
}

// One broken scene and what its refusal has to say. The name serves as scene name, file name and
// suffix of the test's name, so it may hold only letters, digits and underscores.
struct BadScene {
  const char* name;
  const char* text;
  std::vector<std::string> mentions;  // beside the file name
};

// EngineTest already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class BadSceneFile : public EngineTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneFile, IsRefusedWholeWithAMessageNamingFileObjectAndKey) {
  const BadScene& c = GetParam();
  scene(c.name, c.text);
  e().loadSceneNow("Runtime_Test");
  frames(1);
  // The record is emptied here so that the last check can ask for no calls at all: nothing of the
  // running scene was disabled or destroyed, and nothing of the bad one woke up.
  calls();

  try {
    e().loadSceneNow(c.name);
    FAIL() << "loaded";
  } catch (const eng::SceneError& err) {
    std::string msg = err.what();
    EXPECT_NE(msg.find(std::string(c.name) + ".json"), std::string::npos) << msg;
    for (auto& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << "missing " << m << " in: " << msg;
    // The message goes into the log as one entry, so it may not hold a line break.
    EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
  }
  // The running scene is untouched, also when the load was asked for mid-game.
  e().loadScene(c.name);
  frames(1);
  EXPECT_EQ(e().sceneName(), "Runtime_Test");
  EXPECT_NE(e().find("Child"), nullptr);
  bool logged = std::any_of(e().log().recent().begin(), e().log().recent().end(), [&](const std::string& l) {
    // rfind with position 0 can match only at the very start, so this tests for the prefix without
    // searching the rest of the line.
    return l.rfind("Error: ", 0) == 0 && l.find(std::string(c.name) + ".json") != std::string::npos;
  });
  EXPECT_TRUE(logged);
  EXPECT_EQ(calls(), Lines{});
}

// NotJson breaks off in the middle, so there is no object to name. -2147483649 is one below the
// smallest 32-bit integer: it fits 64 bits and is caught only by a check against the narrower
// range. The text "3" is refused although it reads as a number. In the nested case the message
// must name Deep, which holds the mistake, and not Root.
INSTANTIATE_TEST_SUITE_P(
    SceneLoad, BadSceneFile,
    ::testing::Values(
        BadScene{"NotJson", R"({"objects": [ {"name": "Boat", )", {"not valid JSON"}},
        BadScene{"UnknownBehaviour", R"({"objects": [{"name": "Boat", "components": [{"type": "Submarine"}]}]})",
                 {"object 'Boat'", "'Submarine'"}},
        BadScene{"UnknownSetting",
                 R"({"objects": [{"name": "Boat", "components": [{"type": "Probe", "sailSpeed": 3}]}]})",
                 {"object 'Boat'", "'sailSpeed'"}},
        BadScene{"BadSettingValue",
                 R"({"objects": [{"name": "Boat", "components": [{"type": "Probe", "logUpdates": "yes"}]}]})",
                 {"object 'Boat'", "'logUpdates'"}},
        BadScene{"UnknownObjectKey", R"({"objects": [{"name": "Boat", "colour": "red"}]})",
                 {"object 'Boat'", "'colour'"}},
        BadScene{"UnknownOperation", R"({"objects": [
                   {"name": "Boat", "components": [{"type": "Probe"}]},
                   {"name": "Button"}],
                 "bindings": [{"control": "Button", "target": "Boat", "call": "sail_away"}]})",
                 {"'Button'", "'Boat'", "'sail_away'"}},
        // An integer setting takes only whole numbers in range: 2.7 is no 2, and 1e19 converts to nothing.
        BadScene{"IntegerSettingFraction",
                 R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "sortingOrder": 2.7}]}]})",
                 {"object 'Fx'", "'sortingOrder'", "whole number"}},
        BadScene{"IntegerSettingHuge",
                 R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "sortingOrder": 1e19}]}]})",
                 {"object 'Fx'", "'sortingOrder'", "whole number"}},
        BadScene{"IntegerSettingBeyond32Bits",
                 R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "sortingOrder": -2147483649}]}]})",
                 {"object 'Fx'", "'sortingOrder'", "whole number"}},
        BadScene{"IntegerSettingText",
                 R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem", "sortingOrder": "3"}]}]})",
                 {"object 'Fx'", "'sortingOrder'"}},
        BadScene{"NestedUnknownBehaviour", R"({"objects": [{"name": "Root", "children": [
                   {"name": "Deep", "components": [{"type": "Probe"}, {"type": "Kraken"}]}]}]})",
                 {"object 'Deep'", "'Kraken'"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneLoad, ChildrenNestedBeyondAnyRealSceneAreRefusedNotRecursedInto) {
  // Ten thousand levels took the loader's stack with it.
  std::string deep;
  // Each round opens one level, for i = 0 the text {"name": "n0", "children": [, and the later
  // loop closes as many with ]}. At no more than 33 bytes a level the file stays near 330 KB, well
  // under the size limit, so it is the depth that gets it refused.
  for (int i = 0; i < 10000; ++i) deep += R"({"name": "n)" + std::to_string(i) + R"(", "children": [)";
  deep += R"({"name": "leaf"})";
  for (int i = 0; i < 10000; ++i) deep += "]}";
  scene("Deep", R"({"objects": [)" + deep + "]}");
  try {
    e().loadSceneNow("Deep");
    FAIL() << "loaded";
  } catch (const eng::SceneError& err) {
    std::string msg = err.what();
    EXPECT_NE(msg.find("Deep.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find("nested deeper than"), std::string::npos) << msg;
  }
  // A hierarchy of a sane depth loads.
  std::string fine;
  for (int i = 0; i < 50; ++i) fine += R"({"name": "n)" + std::to_string(i) + R"(", "children": [)";
  fine += R"({"name": "leaf"})";
  for (int i = 0; i < 50; ++i) fine += "]}";
  scene("Fine", R"({"objects": [)" + fine + "]}");
  e().loadSceneNow("Fine");
  ASSERT_NE(e().find("leaf"), nullptr);
  // Fifty levels run from n0 to n49, so the leaf's parent is the last one opened. This shows that
  // the nesting was kept and not flattened.
  EXPECT_EQ(e().find("leaf")->parent()->name(), "n49");
}

}  // namespace
