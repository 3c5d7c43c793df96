// Game data names files with any case and with "\\" or "/": these turn such
// a path into the one that exists on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace narv::platform {

// "\\" becomes "/".
std::string WithSlashes(std::string_view path);

// The name folded for comparison without regard to case (ASCII, Latin-1,
// Greek, Cyrillic and full-width Latin letters).
std::string FoldName(std::string_view name);

// The components of a path between "/" or "\\" separators, empty ones
// left out.
std::vector<std::string> Components(std::string_view path);

// Joins a folder and a name as text ("" + "a" is "a", "/" + "a" is "/a").
std::string JoinName(const std::string& folder, const std::string& name);

// The existing entry the path names, each component matched exactly or else
// without regard to case; false when some component exists in no case.
bool ResolveExisting(std::string_view path, std::string* out);

// For a path about to be created: the resolved folder plus the last
// component, which takes the spelling of an existing entry when one matches.
// False when the folder does not exist.
bool ResolveForCreate(std::string_view path, std::string* out);

// The names in a folder ("." and ".." left out); false when it cannot be
// read. Served from a small cache that is refreshed whenever a lookup in it
// misses.
bool ListFolder(const std::string& folder, std::vector<std::string>* names, bool fresh);

}  // namespace narv::platform
