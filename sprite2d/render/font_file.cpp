#include "sprite2d/render/font_file.h"

#include <filesystem>

#ifdef DOLPHIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace s2d {

namespace {

#ifdef DOLPHIN_HAVE_FONTCONFIG
// The file fontconfig picks for a pattern, when its family is the one asked for.
std::string match(const char* pattern, const char* family) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!p) return {};
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  FcPattern* m = FcFontMatch(nullptr, p, &result);
  std::string file;
  if (m) {
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    bool familyOk = !family || (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
                                std::string(reinterpret_cast<char*>(fam)) == family);
    if (familyOk && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<char*>(f);
    FcPatternDestroy(m);
  }
  FcPatternDestroy(p);
  return file;
}
#endif

}  // namespace

std::string findFontFile(std::string* note) {
#ifdef DOLPHIN_HAVE_FONTCONFIG
  if (std::string f = match("Comfortaa:bold", "Comfortaa"); !f.empty()) return f;
  if (std::string f = match("DejaVu Sans:bold", "DejaVu Sans"); !f.empty()) {
    if (note) *note = "Comfortaa not found (install fonts-comfortaa): using DejaVu Sans";
    return f;
  }
  if (std::string f = match("sans-serif:bold", nullptr); !f.empty()) {
    if (note) *note = "neither Comfortaa nor DejaVu Sans found: using " + f;
    return f;
  }
#endif
  // No fontconfig: Debian's own places.
  for (const char* f : {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) return f;
  }
  if (note) *note = "no font found: texts are not drawn";
  return {};
}

}  // namespace s2d
