// Game data names files with any case and with "\\" or "/": these turn such
// a path into the one that exists on disk. Once a game folder is set, every
// game path is resolved beneath it: ".." that climbs out of it, and symbolic
// links (in any component) whose targets leave it, are refused; links that
// stay inside are followed.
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

// The folder game paths resolve beneath ("" for none: paths are then taken
// as they are, from the current folder). Absolute paths that begin with the
// folder are taken relative to it; other absolute paths lose their leading
// separators and are joined to it.
void SetGameRoot(const std::string& folder);

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// An entry a game path names: the folder holding it (a descriptor beneath
// the game folder), its name there ("." for that folder itself), and the
// path in the form the caller gave (relative stays relative).
struct GameEntry {
  Fd folder;
  std::string name;
  std::string path;
  bool exists = false;
};

enum class LastLink { kFollow, kKeep };

// Resolves every component, each matched exactly or else without regard to
// case. With `mustExist` false the last component may be missing (its
// folder must exist); it then takes the spelling of an existing entry that
// matches. A link in the last place is followed or kept as `last` says.
bool LocateGamePath(std::string_view path, bool mustExist, LastLink last, GameEntry* out);

// Whether the path, taken from `folder`, stays beneath it: ".." never climbs
// out of it and no link on the way leads out. Components not made yet count
// as inside.
bool StaysBeneath(const std::string& folder, std::string_view path);

// The existing entry the path names (links followed); false when some
// component exists in no case or the path leaves the game folder.
bool ResolveExisting(std::string_view path, std::string* out);

// For a path about to be created: the resolved folder plus the last
// component, which takes the spelling of an existing entry when one matches.
// False when the folder does not exist or lies outside the game folder.
bool ResolveForCreate(std::string_view path, std::string* out);

// The names in the folder `dir` (a descriptor) whose path is `key` ("." and
// ".." left out); false when it cannot be read. Served from a small cache
// that is refreshed whenever a lookup in it misses; read afresh and not
// kept when `key` is empty.
bool ListFolderAt(int dir, const std::string& key, std::vector<std::string>* names, bool fresh);

// A name matched against a Windows wildcard pattern ("*" any run, "?" any
// one character) without regard to case; "*.*" and "name.*" also take names
// without a dot.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// The kernel's own resolution beneath a folder is tried first where it
// exists; off, every path takes the component walk (both answer the same).
void UseKernelBeneathResolve(bool on);

}  // namespace narv::platform
