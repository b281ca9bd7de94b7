// soundgen OUT_DIR: renders the game's sound set into OUT_DIR/<name>.wav.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/soundgen/sounds.h"
#include "tools/soundgen/wav.h"

namespace fs = std::filesystem;

namespace {

// Writes beside the target and renames, so a game started mid-build never
// reads half a file.
bool writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  // Appending keeps the full name, so pop.wav is written as pop.wav.tmp in the same directory and
  // the rename need not cross file systems.
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot open " + temp.string() + " for writing";
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may only reach the disk on close, so the stream is closed before it is
    // tested. Left to the destructor, a full disk would go unnoticed.
    out.close();
    if (!out) {
      error = "could not write all of " + temp.string();
      // A separate error code keeps a failed cleanup from replacing the error being reported.
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    error = "cannot move " + temp.string() + " to " + path.string() + ": " + ec.message();
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: soundgen OUT_DIR\n";
    // Wrong usage exits with 2, so a caller can tell it from the 1 used for failed output.
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  // A directory that already exists is not an error, so repeated runs into the same place work.
  fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "soundgen: cannot create " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }

  // A sound that fails is reported and skipped; the rest still get written,
  // and the exit code tells the build something is missing.
  int failures = 0;
  for (const soundgen::Recipe& recipe : soundgen::soundSet()) {
    const fs::path path = dir / (std::string(recipe.name) + ".wav");
    try {
      const soundgen::Rendered sound = recipe.render();
      const std::vector<std::uint8_t> bytes = soundgen::encodeWav(sound.sampleRate, sound.channels, sound.samples);
      std::string error;
      if (!writeFile(path, bytes, error)) {
        std::cerr << "soundgen: " << recipe.name << ": " << error << "\n";
        ++failures;
        continue;
      }
      // The sample count covers all channels: 88200 values in stereo at 22050 Hz last 2 seconds.
      // The cast comes first so that no division truncates.
      const double seconds = static_cast<double>(sound.samples.size()) / sound.channels / sound.sampleRate;
      std::printf("soundgen: %-10s %5.2f s  %d Hz  %s  %zu bytes\n", std::string(recipe.name).c_str(), seconds,
                  sound.sampleRate, sound.channels == 1 ? "mono  " : "stereo", bytes.size());
    } catch (const std::exception& e) {
      std::cerr << "soundgen: " << recipe.name << ": rendering failed: " << e.what() << "\n";
      ++failures;
    }
  }
  if (failures > 0) {
    std::cerr << "soundgen: " << failures << " sound(s) not written\n";
    return 1;
  }
  return 0;
}
