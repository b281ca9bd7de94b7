// artcook: cooks the SVG art under SRC_DIR into atlases and their JSON,
// one atlas per collection folder and scale. Run by the build (cmake/art.cmake).
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <utility>
#include <string>
#include <system_error>
#include <vector>

#include "tools/artcook/cook.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: artcook [--preview DIR] SRC_DIR OUT_DIR\n"
    "  Cooks every collection folder SRC_DIR/<collection>/*.svg into\n"
    "  OUT_DIR/<collection>@1x.atlas, @2x.atlas and <collection>.json.\n"
    "  --preview DIR  also writes DIR/preview_<collection>.png contact sheets\n";

std::vector<fs::path> collectionFolders(const fs::path& src, std::error_code& ec) {
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(src, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && !name.empty() && name[0] != '.') folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  artcook::CookOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--preview") {
      if (i + 1 >= argc) {
        std::fputs("artcook: --preview needs a folder\n", stderr);
        return 2;
      }
      options.previewDir = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "artcook: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const fs::path src = positional[0], out = positional[1];

  // No SDL_Init: rasterising and PNG writing need no video subsystem, so the
  // cook runs on build machines without a display.
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
    std::fprintf(stderr, "artcook: warning: IMG_Init(PNG): %s\n", IMG_GetError());

  std::error_code ec;
  const std::vector<fs::path> folders = collectionFolders(src, ec);
  if (ec) {
    std::fprintf(stderr, "artcook: %s: cannot list the art folder: %s\n", src.string().c_str(), ec.message().c_str());
    return 1;
  }

  // Collections are independent, so they cook side by side; the reports are
  // printed afterwards in folder order so the output reads the same every run.
  std::vector<std::future<std::pair<bool, artcook::CookReport>>> jobs;
  for (const fs::path& folder : folders) {
    jobs.push_back(std::async(std::launch::async, [&options, &out, folder] {
      artcook::CookReport report;
      const bool ok = artcook::cookCollection(folder, out, options, report);
      return std::pair{ok, std::move(report)};
    }));
  }

  int failures = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    const fs::path& folder = folders[i];
    const auto [ok, report] = jobs[i].get();
    for (const std::string& w : report.warnings) std::fprintf(stderr, "artcook: warning: %s\n", w.c_str());
    if (!ok) {
      std::fprintf(stderr, "artcook: error: %s\n", report.error.c_str());
      ++failures;
    } else if (report.frames > 0) {
      std::printf("artcook: %s: %d frames, %dx%d at 1x, %dx%d at 2x\n", folder.filename().string().c_str(),
                  report.frames, report.width1, report.height1, report.width2, report.height2);
    }
  }
  IMG_Quit();
  return failures ? 1 : 0;
}
