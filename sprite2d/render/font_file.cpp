/*
 * Finds a font file by trying a fixed path, then fontconfig where it is built in, then a second
 * fixed path, and stamps a file by size and modification time. Fontconfig is reached through a
 * table of function pointers filled at run time, so a library that can't be loaded only moves the
 * search on to the last path. The note gathers what went wrong or which fallback was taken.
 */
#include "sprite2d/render/font_file.h"

#include <sys/stat.h>

#include <filesystem>

#ifdef DOLPHIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "sprite2d/render/ttf_library.h"
#include "runtime_libraries.h"

namespace s2d {

namespace {

bool isFile(const char* path) {
  // The error_code overload makes an unreadable or missing path a plain false instead of an
  // exception.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

#ifdef DOLPHIN_HAVE_FONTCONFIG
// Each pointer takes its type from fontconfig's own header, so a call through the table is checked
// like a direct one.
struct FontconfigApi {
  decltype(&FcNameParse) nameParse;
  decltype(&FcConfigSubstitute) configSubstitute;
  decltype(&FcDefaultSubstitute) defaultSubstitute;
  decltype(&FcFontMatch) fontMatch;
  decltype(&FcPatternGetString) patternGetString;
  decltype(&FcPatternDestroy) patternDestroy;
};

// fontconfig, loaded the first time a font is looked up with it; nullptr with *error set.
const FontconfigApi* fontconfigLibrary(std::string* error) {
  return sharedLibrary<FontconfigApi>(
      kFontconfigLibrary,
      [](eng::WorkerLibrary& l, FontconfigApi& fc) {
        l.symbol("FcNameParse", fc.nameParse);
        l.symbol("FcConfigSubstitute", fc.configSubstitute);
        l.symbol("FcDefaultSubstitute", fc.defaultSubstitute);
        l.symbol("FcFontMatch", fc.fontMatch);
        l.symbol("FcPatternGetString", fc.patternGetString);
        l.symbol("FcPatternDestroy", fc.patternDestroy);
      },
      error);
}

// The file fontconfig picks for a pattern, when its family is the one asked for.
std::string match(const FontconfigApi& fc, const char* pattern, const char* family) {
  FcPattern* p = fc.nameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!p) return {};
  // Both substitutions must run before the match: they fill in the configured rules and the
  // defaults that FcFontMatch relies on.
  fc.configSubstitute(nullptr, p, FcMatchPattern);
  fc.defaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  FcPattern* m = fc.fontMatch(nullptr, p, &result);
  std::string file;
  if (m) {
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    // Fontconfig answers with the nearest font even when the family asked for is not installed, so
    // the first family name is compared exactly. A null family accepts whatever was matched.
    bool familyOk = !family || (fc.patternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
                                std::string(reinterpret_cast<char*>(fam)) == family);
    // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
    if (familyOk && fc.patternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<char*>(f);
    fc.patternDestroy(m);
  }
  fc.patternDestroy(p);
  return file;
}
#endif

}  // namespace

std::string findFontFile(std::string* note) {
  if (isFile(kComfortaaBold)) return kComfortaaBold;
#ifdef DOLPHIN_HAVE_FONTCONFIG
  std::string why;
  if (const FontconfigApi* fc = fontconfigLibrary(&why)) {
    if (std::string f = match(*fc, "Comfortaa:bold", "Comfortaa"); !f.empty()) return f;
    if (std::string f = match(*fc, "DejaVu Sans:bold", "DejaVu Sans"); !f.empty()) {
      if (note) *note = "Comfortaa not found (install fonts-comfortaa): using DejaVu Sans";
      return f;
    }
    if (std::string f = match(*fc, "sans-serif:bold", nullptr); !f.empty()) {
      if (note) *note = "neither Comfortaa nor DejaVu Sans found: using " + f;
      return f;
    }
  } else if (note) {
    *note = why + "; looking in Debian's font folders";
  }
#endif
  // No fontconfig: Debian's own place for DejaVu.
  if (const char* f = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; isFile(f)) {
    // A note already holding the reason fontconfig failed is kept, not overwritten.
    if (note && note->empty()) *note = "Comfortaa not found (install fonts-comfortaa): using DejaVu Sans";
    return f;
  }
  if (note) *note = (note->empty() ? "" : *note + "; ") + "no font found: texts are not drawn";
  return {};
}

bool stampFontFile(const std::string& path, FontStamp& out) {
  struct stat st {};
  // Anything but a regular file is refused, and `out` is left as it was; stat follows links, so a
  // link to a font file counts.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.bytes = static_cast<uint64_t>(st.st_size);
  // Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
  out.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace s2d
