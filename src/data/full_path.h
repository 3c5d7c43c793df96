// Full paths for lookups. Every path the file layer hands to the archive
// directory, and every loose file it opens behind it, is made full first,
// with "." and ".." taken out as text, so the file system is never asked to
// walk "..".
#pragma once

#include <string>
#include <string_view>

namespace narv {

// `path` made full against `currentDirectory` (the game folder, which is the
// current folder, when null), with "/" between components:
// - no path (null) answers the current folder;
// - a path starting with "/" or "\\" (one or two) counts from the root;
// - any other path counts from the current folder;
// - then each component between "/" or "\\" is taken in turn: "." is
//   dropped, ".." removes the last component (never the root), empty
//   components are dropped and any other is appended.
// "Data/./Map/../BasicData/Game.dat" from "/g" is "/g/Data/BasicData/Game.dat".
std::string ConvertFullPath(const char* path, const char* currentDirectory = nullptr);
std::string ConvertFullPath(std::string_view path, std::string_view currentDirectory);

}  // namespace narv
