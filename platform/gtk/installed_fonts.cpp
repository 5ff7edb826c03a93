/*
 * Lists font family names through fontconfig, keeping the order in which they first appear and
 * dropping repeats.
 */
#include "gtk/installed_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <unordered_set>

namespace quorvalex_platform {

std::vector<std::string> installed_font_families() {
  std::vector<std::string> families;
  // An empty pattern matches every font, and the object set limits the result to family names.
  FcPattern* any = FcPatternCreate();
  FcObjectSet* family_only = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, any, family_only);
  if (fonts) {
    std::unordered_set<std::string> seen;
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* name = nullptr;
      // One font can carry several family names, so the index rises until fontconfig reports no
      // further match.
      for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        std::string family(reinterpret_cast<const char*>(name));
        if (seen.insert(family).second) families.push_back(std::move(family));
      }
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(family_only);
  FcPatternDestroy(any);
  return families;
}

}  // namespace quorvalex_platform
