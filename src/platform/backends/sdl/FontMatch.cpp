// FontSet::match on a desktop: the system's fonts through fontconfig (the web build has
// its own, backends/web/FontMatch.cpp, on the fonts it carries).
#include <fontconfig/fontconfig.h>

#include "platform/backends/sdl/FontSet.h"

namespace horror {

std::string FontSet::match(const std::string& pattern) {
  std::string file;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (pat) {
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    if (FcPattern* font = FcFontMatch(config, pat, &result)) {
      FcChar8* path = nullptr;
      // Only a face that covers Korean will do: a Latin-only fallback would draw boxes.
      FcLangSet* langs = nullptr;
      bool korean = FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
                    FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ko")) != FcLangDifferentLang;
      if (korean && FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(font);
    }
    FcPatternDestroy(pat);
  }
  FcConfigDestroy(config);
  return file;
}

}  // namespace horror
