// Run scripts: every command of the fixed format parses; a bad line is
// refused with its line number.
#include <gtest/gtest.h>

#include "app/script.h"

namespace {

using Kind = app::Command::Kind;

// Feeds text to app::parseScript and inspects what comes back; no command is run. The first test
// parses one script, then checks the order of the kinds and the fields they fill. The
// parameterised test sets one malformed line among good ones and expects no script, only an error
// naming that line.
TEST(Script, EveryCommandParses) {
  std::string error;
  auto script = app::parseScript(
      "# a replay\r\n"
      "wait 1.5\r\n"
      "frames 3   # trailing comment\n"
      "press 10 20.5\nmove 11 21\nrelease 12 22\n"
      "\n"
      "tap Play_Button\nkey back\ncall Main right_move\nnet off\nnet on\n"
      "screenshot out.png\nprint prefs\nprint fish\nprint scene\nquit\n",
      &error);
  ASSERT_TRUE(script) << error;
  std::vector<Kind> kinds;
  for (auto& c : *script) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Wait, Kind::Frames, Kind::Press, Kind::Move, Kind::Release, Kind::Tap,
                                      Kind::KeyBack, Kind::Call, Kind::Net, Kind::Net, Kind::Screenshot,
                                      Kind::PrintPrefs, Kind::PrintObject, Kind::PrintScene, Kind::Quit}));
  const auto& s = *script;
  EXPECT_EQ(s[0].number, 1.5);
  EXPECT_EQ(s[0].line, 2);
  EXPECT_EQ(s[1].number, 3);
  EXPECT_EQ(s[2].x, 10);
  EXPECT_EQ(s[2].y, 20.5f);
  EXPECT_EQ(s[5].line, 8);
  EXPECT_EQ(s[5].name, "Play_Button");
  EXPECT_EQ(s[7].name, "Main");
  EXPECT_EQ(s[7].op, "right_move");
  EXPECT_FALSE(s[8].on);
  EXPECT_TRUE(s[9].on);
  EXPECT_EQ(s[10].file, "out.png");
  EXPECT_EQ(s[12].name, "fish");
}

class BadScriptLine : public ::testing::TestWithParam<const char*> {};

TEST_P(BadScriptLine, IsRefusedWithItsLineNumber) {
  std::string error;
  auto script = app::parseScript(std::string("frames 1\n# comment\n") + GetParam() + "\nframes 1\n", &error);
  EXPECT_FALSE(script);
  EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
  // The message must stay on a single line, without carrying the script's own line break.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Script, BadScriptLine,
                         ::testing::Values("wait", "wait soon", "wait -1", "wait nan", "wait inf", "wait 1 2",
                                           "frames 1.5", "frames -3", "press 10", "press a b", "move 1 2 3", "tap",
                                           "tap Two Names", "key space", "call Main", "net maybe", "screenshot",
                                           "print", "quit now", "jump 3"));

}  // namespace
