// Every replay's whole output pinned by a stored digest: a change anywhere in
// the game's logic that shows in a printed line (log lines, saved keys, the
// dolphin's position after every step of the script) fails here, naming the
// replay and the first line of its output that changed (the output the digest
// was taken of is kept beside it, in outputs/). Replays run offline here.
// Rewrite the stored digests on purpose with the README's command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/engine/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kReplays = fs::path(DOLPHIN_TEST_DIR) / "replays";
const fs::path kStored = kReplays / "digests.txt";
const fs::path kOutputs = kReplays / "outputs";

std::vector<std::string> replayNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kReplays))
    if (e.path().extension() == ".txt" && e.path() != kStored) names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool writing() {
  const char* v = std::getenv("DOLPHIN_WRITE_DIGESTS");
  return v && *v && std::string(v) != "0";
}

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The replay as written, with the dolphin's place printed after every command
// that runs frames, so positions along the whole run count too.
std::string traced(const std::string& script) {
  std::istringstream in(script);
  std::string out, line;
  while (std::getline(in, line)) {
    out += line + "\n";
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "wait" || verb == "frames" || verb == "tap") out += "print fish\n";
  }
  return out;
}

// NAME DIGEST lines; '#' starts a comment.
std::map<std::string, std::string> readStored() {
  std::map<std::string, std::string> stored;
  std::ifstream in(kStored);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, digest;
    if (words >> name >> digest) stored[name] = digest;
  }
  return stored;
}

void writeStored(const std::map<std::string, std::string>& stored) {
  std::ofstream out(kStored);
  out << "# The digest of each replay's whole output (tests/replays/digest_test.cpp).\n"
         "# Rewritten by the command in the README when a change of output is intended.\n";
  for (const auto& [name, digest] : stored) out << name << " " << digest << "\n";
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where `got` first differs from `kept`, as the line number and both lines.
std::string firstChange(const std::string& kept, const std::string& got) {
  std::istringstream a(kept), b(got);
  std::string was, now;
  for (int line = 1;; ++line) {
    const bool more = static_cast<bool>(std::getline(a, was)), moreNow = static_cast<bool>(std::getline(b, now));
    if (!more && !moreNow) return "no line differs";
    if (!more) was = "(the kept output ends here)";
    if (!moreNow) now = "(the output ends here)";
    if (!more || !moreNow || was != now)
      return "first change at output line " + std::to_string(line) + ":\n  was: " + was + "\n  now: " + now;
  }
}

// What a failed digest says about where the output changed.
std::string whereItChanged(const std::string& name, const std::string& storedDigest, const std::string& got) {
  const fs::path file = kOutputs / (name + ".out");
  if (!fs::exists(file)) return "(no kept output " + file.string() + " to compare with)";
  const std::string kept = readFile(file);
  if (hex(fnv1a(kept)) != storedDigest) return "(the kept output " + file.string() + " is not the stored digest's)";
  return firstChange(kept, got);
}

// Level_N replays start in their level, the others where the game opens.
std::string startScene(const std::string& name) { return name.rfind("Level_", 0) == 0 ? name : ""; }

class ReplayDigest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplayDigest, OutputIsAsStored) {
  const std::string name = GetParam();
  std::ifstream in(kReplays / (name + ".txt"), std::ios::binary);
  std::stringstream script;
  script << in.rdbuf();
  testing_support::TempDir dir;
  dir.write("run.txt", traced(script.str()));
  // Offline: a request's answer would otherwise land in whichever frame the
  // network took, and nothing here may depend on what listens on this machine.
  std::vector<std::string> args{"--headless", "--seed", "1", "--offline"};
  if (auto scene = startScene(name); !scene.empty()) args.insert(args.end(), {"--scene", scene});
  args.insert(args.end(), {"--data", (dir.path() / "data").string(), "--script", (dir.path() / "run.txt").string()});
  testing_support::ProcessResult r = testing_support::runDolphin(args, dir.path());
  ASSERT_EQ(r.status, 0) << name << ": " << r.err;
  const std::string digest = hex(fnv1a(r.out));

  auto stored = readStored();
  if (writing()) {
    if (stored[name] != digest) std::printf("%s: digest %s -> %s\n", name.c_str(), stored[name].c_str(), digest.c_str());
    stored[name] = digest;
    writeStored(stored);
    fs::create_directories(kOutputs);
    std::ofstream(kOutputs / (name + ".out"), std::ios::binary) << r.out;
    return;
  }
  ASSERT_TRUE(stored.count(name)) << "no stored digest for replay " << name << ": rewrite them (README)";
  if (stored[name] != digest)
    ADD_FAILURE() << "the output of replay " << name << " changed; if intended, rewrite the digests (README)\n"
                  << whereItChanged(name, stored[name], r.out);
}

INSTANTIATE_TEST_SUITE_P(digest, ReplayDigest, ::testing::ValuesIn(replayNames()),
                         [](const auto& info) { return info.param; });

TEST(ReplayDigests, AChangeIsToldByItsFirstLine) {
  struct Case {
    const char* kept;
    const char* got;
    std::string said;
  } cases[] = {
      {"a\nb\nc\n", "a\nB\nc\n", "first change at output line 2:\n  was: b\n  now: B"},
      {"a\nb\n", "a\n", "first change at output line 2:\n  was: b\n  now: (the output ends here)"},
      {"a\n", "a\nb\n", "first change at output line 2:\n  was: (the kept output ends here)\n  now: b"},
  };
  for (const Case& c : cases) EXPECT_EQ(firstChange(c.kept, c.got), c.said) << c.got;
}

TEST(ReplayDigests, StoredOnlyForReplaysThatExist) {
  auto stored = readStored();
  auto names = replayNames();
  std::vector<std::string> stale;
  for (const auto& [name, digest] : stored)
    if (!std::binary_search(names.begin(), names.end(), name)) stale.push_back(name);
  if (writing()) {
    for (const auto& name : stale) {
      stored.erase(name);
      fs::remove(kOutputs / (name + ".out"));
    }
    writeStored(stored);
    return;
  }
  EXPECT_TRUE(stale.empty()) << "digests stored for replays that are gone: " << ::testing::PrintToString(stale);
}

}  // namespace
