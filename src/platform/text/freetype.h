// The process-wide FreeType library, for the text family's own sources.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace narv::platform {

// Null when FreeType cannot start.
FT_Library FreeTypeLibrary();
// The same library, shared: the text family's shut-down lets go of its
// share, and the library is closed when the last face opened in it (a
// font that a window still holds) has let go of its own.
std::shared_ptr<FT_LibraryRec_> SharedFreeTypeLibrary();

}  // namespace narv::platform
