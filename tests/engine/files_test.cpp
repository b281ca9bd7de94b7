// Reading outside files only when they are plain files, and replacing files
// without ever leaving half of one, or a stray temporary, behind.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "engine/files.h"
#include "tests/engine/temp_dir.h"

namespace {

using testing_support::fileNames;
using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

// The limit is 100 bytes, so the 101-byte file is the smallest one that must be refused.
TEST(ReadRegularFile, ReadsPlainFilesAndRefusesEverythingElse) {
  TempDir dir;
  dir.write("plain", "hello");
  dir.write("big", std::string(101, 'x'));
  // Nobody holds the other end of this fifo: a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  // A device reports no useful size and this one never ends, so a size limit checked beforehand
  // would not stop a read; the file's type has to.
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_symlink(dir.path() / "plain", dir.path() / "link");
  struct Case {
    const char* name;
    eng::ReadResult result;
    std::string text, mention;
  } cases[] = {
      {"plain", eng::ReadResult::Ok, "hello", ""},
      {"link", eng::ReadResult::Ok, "hello", ""},  // a link to a plain file is a plain file
      {"missing", eng::ReadResult::Absent, "", ""},
      {"big", eng::ReadResult::Refused, "", "larger than 100 bytes"},
      {"fifo", eng::ReadResult::Refused, "", "not a regular file"},  // and no wait for a writer
      {"zero", eng::ReadResult::Refused, "", "not a regular file"},
      {".", eng::ReadResult::Refused, "", "not a regular file"},
  };
  for (const Case& c : cases) {
    // Starting from "stale" shows that a successful read replaces the caller's text and does not
    // append to it.
    std::string text = "stale", error;
    EXPECT_EQ(eng::readRegularFile(dir.path() / c.name, 100, &text, &error), c.result) << c.name;
    if (c.result == eng::ReadResult::Ok) {
      EXPECT_EQ(text, c.text) << c.name;
    }
    // A missing file is Absent, not Refused, and no wording is expected for it.
    if (!c.mention.empty()) {
      EXPECT_NE(error.find(c.mention), std::string::npos) << c.name << ": " << error;
    }
  }
}

// Takes the same limit and gives the same three results as readRegularFile, but hands back a size
// in place of the contents.
TEST(CheckRegularFile, GivesThePlainFilesSizeAndRefusesEverythingElseWithoutOpeningIt) {
  TempDir dir;
  dir.write("plain", "hello");
  dir.write("big", std::string(101, 'x'));
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  struct Case {
    const char* name;
    eng::ReadResult result;
    const char* mention;
  } cases[] = {
      {"plain", eng::ReadResult::Ok, ""},
      {"missing", eng::ReadResult::Absent, ""},
      {"big", eng::ReadResult::Refused, "larger than 100 bytes"},
      {"fifo", eng::ReadResult::Refused, "not a regular file"},
      {"zero", eng::ReadResult::Refused, "not a regular file"},
      {".", eng::ReadResult::Refused, "not a regular file"},
  };
  for (const Case& c : cases) {
    uint64_t bytes = 0;
    std::string error;
    EXPECT_EQ(eng::checkRegularFile(dir.path() / c.name, 100, &bytes, &error), c.result) << c.name;
    // An empty mention is found at position 0 of any string, so this line asks nothing of the Ok
    // and Absent cases.
    EXPECT_NE(error.find(c.mention), std::string::npos) << c.name << ": " << error;
    if (c.result == eng::ReadResult::Ok) {
      EXPECT_EQ(bytes, 5u);
    }
  }
}

TEST(ReplacementFile, ReplacesAPlainFileOrMakesANewOneAndLeavesNothingElse) {
  TempDir dir;
  std::string error;
  // The first call finds no file and creates it, the second finds one and replaces it, so both
  // paths run with either value of the flag.
  ASSERT_TRUE(eng::replaceFile(dir.path() / "a", "one", true, &error)) << error;
  ASSERT_TRUE(eng::replaceFile(dir.path() / "a", "two", false, &error)) << error;
  EXPECT_EQ(readFile(dir.path() / "a"), "two");
  // A temporary left by either call would appear here as a second name.
  EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"a"});
  // A rename keeps the mode of the file being moved, so a temporary readable only by its owner
  // would leave the finished file that way too.
  EXPECT_EQ(fs::status(dir.path() / "a").permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(ReplacementFile, NeverReplacesADeviceAFifoOrAFolder) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  // Renaming onto a link replaces the link itself, while writing through it would reach the
  // device. Neither may happen, so the link and the device are both checked at the end.
  fs::create_symlink("/dev/null", dir.path() / "null");
  fs::create_directory(dir.path() / "folder");
  for (const char* target : {"fifo", "null", "folder"}) {
    std::string error;
    EXPECT_FALSE(eng::replaceFile(dir.path() / target, "data", false, &error)) << target;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The names are expected in alphabetical order, not in the order they were made; a fourth one
  // would be a leftover temporary.
  EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"fifo", "folder", "null"}));
}

TEST(ReplacementFile, AFailedRenameReportsItsOwnErrorAndRemovesTheTemporary) {
  TempDir dir;
  fs::path target = dir.path() / "shot.png";
  eng::ReplacementFile file;
  std::string error;
  // The steps are open, write, commit. The target is acceptable at open, which lets the test
  // change it before commit.
  ASSERT_TRUE(eng::ReplacementFile::open(target, &file, &error)) << error;
  ASSERT_TRUE(file.write("png", &error)) << error;
  // The target turns into a folder that holds something after the check:
  // the rename fails and must say why, not what the clean-up left in errno.
  fs::create_directories(target / "inside");
  // A file can't be renamed over a folder, so commit has to return false and fill in the error.
  EXPECT_FALSE(file.commit(true, &error));
  EXPECT_NE(error.find(target.string()), std::string::npos) << error;
  // "Success" is the C library's text for error number 0, which would appear if the number were
  // read after a later call had reset it.
  EXPECT_EQ(error.find("Success"), std::string::npos) << error;
  // Both texts are accepted because the system may object to the target being a folder or to its
  // not being empty.
  EXPECT_TRUE(error.find("Is a directory") != std::string::npos || error.find("not empty") != std::string::npos) << error;
  // The one remaining name is the folder made above, so the temporary is gone although the commit
  // failed.
  EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"shot.png"});
}

}  // namespace
