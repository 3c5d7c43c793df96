// Resolves arbitrary game paths in a small game folder with links that stay
// inside it and links that lead out. Whatever the path, what it resolves to
// lies inside the game folder, the kernel's resolution and the component
// walk give the same answers, and the wildcard matcher agrees with a plain
// backtracking one on short inputs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files/path_resolve.h"

namespace {
using namespace narv::platform;

std::string g_root;  // canonical

void Put(const std::string& rel, bool folder) {
  const std::string p = g_root + "/" + rel;
  if (folder) {
    ::mkdir(p.c_str(), 0755);
  } else {
    ::close(::open(p.c_str(), O_WRONLY | O_CREAT, 0644));
  }
}

void MakeGameFolder() {
  // In the folder the target runs in, which the smoke run removes.
  char tmpl[] = "narv-fuzz-XXXXXX";
  const char* base = ::mkdtemp(tmpl);
  if (!base) std::abort();
  char full[PATH_MAX];
  if (!::realpath(base, full)) std::abort();
  const std::string top = full;
  ::mkdir((top + "/game").c_str(), 0755);
  ::mkdir((top + "/outside").c_str(), 0755);
  ::close(::open((top + "/outside/secret.txt").c_str(), O_WRONLY | O_CREAT, 0644));
  char buf[PATH_MAX];
  if (!::realpath((top + "/game").c_str(), buf)) std::abort();
  g_root = buf;
  Put("Data", true);
  Put("Data/Map", true);
  Put("Data/Map/Map001.mps", false);
  Put("Data/BasicData", true);
  Put("Data/BasicData/Game.dat", false);
  ::symlink("Map", (g_root + "/Data/MapLink").c_str());
  ::symlink((g_root + "/Data").c_str(), (g_root + "/AbsData").c_str());
  ::symlink("../..", (g_root + "/Data/Up").c_str());
  ::symlink((top + "/outside").c_str(), (g_root + "/Data/Out").c_str());
  ::symlink("Loop", (g_root + "/Loop").c_str());
  SetGameRoot(g_root);
}

bool Inside(const std::string& shown) {
  // What the walk answers never holds a link, so it stands as it is.
  const std::string abs = shown.empty() || shown[0] != '/' ? g_root + "/" + shown : shown;
  return abs == g_root || abs.compare(0, g_root.size() + 1, g_root + "/") == 0 || abs == g_root + "/.";
}

struct Answer {
  bool ok = false;
  std::string path;
  bool exists = false;
};

Answer Locate(const std::string& path, bool mustExist, LastLink last) {
  GameEntry e;
  Answer a;
  a.ok = LocateGamePath(path, mustExist, last, &e);
  if (a.ok) {
    a.path = e.path;
    a.exists = e.exists;
  }
  return a;
}

bool Slow(const std::string& p, size_t pi, const std::string& n, size_t ni) {
  if (pi == p.size()) return ni == n.size();
  if (p[pi] == '*') return Slow(p, pi + 1, n, ni) || (ni < n.size() && Slow(p, pi, n, ni + 1));
  return ni < n.size() && (p[pi] == '?' || p[pi] == n[ni]) && Slow(p, pi + 1, n, ni + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (MakeGameFolder(), true);
  (void)once;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = input.substr(0, input.find('\0'));

  for (bool mustExist : {true, false}) {
    for (LastLink last : {LastLink::kFollow, LastLink::kKeep}) {
      UseKernelBeneathResolve(true);
      const Answer kernel = Locate(path, mustExist, last);
      UseKernelBeneathResolve(false);
      const Answer walk = Locate(path, mustExist, last);
      if (kernel.ok != walk.ok || kernel.exists != walk.exists) __builtin_trap();
      if (walk.ok && !Inside(walk.path)) __builtin_trap();
    }
  }
  UseKernelBeneathResolve(true);

  // Patterns of "*", "?" and three letters against names of those letters.
  const size_t cut = input.find('\0');
  if (cut != std::string::npos && input.size() < 24) {
    std::string pattern = input.substr(0, cut), name = input.substr(cut + 1);
    for (char& c : name) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 3);
    for (char& c : pattern) {
      const unsigned char u = static_cast<unsigned char>(c);
      c = u % 5 == 0 ? '*' : u % 5 == 1 ? '?' : static_cast<char>('a' + u % 3);
    }
    if (WildcardMatch(pattern, name) != Slow(pattern, 0, name, 0)) __builtin_trap();
  }
  return 0;
}
