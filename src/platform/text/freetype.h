// The process-wide FreeType library, for the text family's own sources.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace narv::platform {

// Null when FreeType cannot start.
FT_Library FreeTypeLibrary();

}  // namespace narv::platform
