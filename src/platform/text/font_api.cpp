/*
 * Fills one static table of font entry points that all callers share.
 */
#include "platform/text/font_api.h"

namespace narv::platform {

const FontApi* LoadFontLibraries() {
  // This initialiser runs once, even with concurrent callers, so a null result is kept too and
  // loading is never retried.
  static const FontApi* const loaded = []() -> const FontApi* {
    static FontApi table;
    const LoadedLibrary freetype(NARV_SONAME_FREETYPE);
    const LoadedLibrary fontconfig(NARV_SONAME_FONTCONFIG);
    bool ok = true;
    NARV_FONT_ENTRY_POINTS(NARV_ENTRY_POINT_RESOLVE)
    return ok ? &table : nullptr;
  }();
  return loaded;
}

}  // namespace narv::platform
