// Without a sound card ALSA would print its own errors on stderr while SDL
// looks for a device; the game keeps them off it and says in its one reason
// what ALSA said.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/audio/sdl/mixer_device.h"
#include "tests/engine/temp_dir.h"

namespace {

using namespace testing_support;

// Sets an environment variable for one scope.
class Env {
 public:
  Env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~Env() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Alsa, ASoundlessMachineLeavesStderrCleanAndTheReasonSaysWhatAlsaSaid) {
  TempDir dir;
  dir.write("asound.conf", "# no cards, no default device\n");
  Env driver("SDL_AUDIODRIVER", "alsa");
  Env config("ALSA_CONFIG_PATH", (dir.path() / "asound.conf").string());
  std::string error;
  testing::internal::CaptureStderr();
  auto device = eng::MixerDevice::open(&error);
  const std::string err = testing::internal::GetCapturedStderr();
  if (device) GTEST_SKIP() << "this machine opened an ALSA device anyway";
  EXPECT_EQ(err, "");
  EXPECT_NE(error.find("(ALSA says: "), std::string::npos) << error;
}

}  // namespace
