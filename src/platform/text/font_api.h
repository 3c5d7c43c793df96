// The FreeType and fontconfig entry points the text family calls, opened with
// their libraries the first time a font is looked for or added, so a game
// that draws no text before its first frame starts without them.
#pragma once

#include <fontconfig/fontconfig.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H

#include "platform/core/loaded_library.h"

// X(LIBRARY, NAME).
#define NARV_FONT_ENTRY_POINTS(X)        \
  X(freetype, FT_Init_FreeType)          \
  X(freetype, FT_Done_FreeType)          \
  X(freetype, FT_New_Face)               \
  X(freetype, FT_Open_Face)              \
  X(freetype, FT_Done_Face)              \
  X(freetype, FT_Get_Sfnt_Name_Count)    \
  X(freetype, FT_Get_Sfnt_Name)          \
  X(freetype, FT_Get_Char_Index)         \
  X(freetype, FT_Load_Glyph)             \
  X(freetype, FT_Render_Glyph)           \
  X(freetype, FT_Set_Pixel_Sizes)        \
  X(freetype, FT_Set_Transform)          \
  X(freetype, FT_MulFix)                 \
  X(freetype, FT_Outline_Embolden)       \
  X(fontconfig, FcInit)                  \
  X(fontconfig, FcPatternCreate)         \
  X(fontconfig, FcPatternDestroy)        \
  X(fontconfig, FcPatternGetString)      \
  X(fontconfig, FcPatternGetInteger)     \
  X(fontconfig, FcObjectSetBuild)        \
  X(fontconfig, FcObjectSetDestroy)      \
  X(fontconfig, FcFontList)              \
  X(fontconfig, FcFontSetDestroy)

namespace narv::platform {

struct FontApi {
  NARV_FONT_ENTRY_POINTS(NARV_ENTRY_POINT_MEMBER)
};

// Opens both libraries at the first call; null when one of them or one of
// the entry points is missing, which leaves the program without fonts.
const FontApi* LoadFontLibraries();
// The entry points, for code that runs only once LoadFontLibraries has
// answered them (a face or a private font exists).
inline const FontApi& FontLib() { return *LoadFontLibraries(); }

}  // namespace narv::platform
