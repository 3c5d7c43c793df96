#include "platform/files/path_resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/files/utf8.h"

namespace narv::platform {
namespace {

// Listings of the folders looked into most recently. A miss re-reads the
// folder, so a file created since the listing was taken is still found.
constexpr size_t kMaxCachedFolders = 256;

struct Listing {
  std::vector<std::string> names;                        // in byte order
  std::unordered_map<std::string, std::string> byFold;  // folded name -> first name with it
};

std::mutex g_cacheMutex;
std::unordered_map<std::string, Listing>& Cache() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

// The cached listing of a folder, read again when `fresh` or not cached.
// Called with the cache's lock held.
const Listing* ListingOf(const std::string& folder, bool fresh);

bool ReadFolder(const std::string& folder, std::vector<std::string>* names) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  names->clear();
  while (dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    names->emplace_back(n);
  }
  ::closedir(d);
  std::sort(names->begin(), names->end());
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.empty() ? "." : path.c_str(), &st) == 0;
}

// The real spelling of `name` inside `folder`, matched without regard to case.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string* out) {
  const std::string key = FoldName(name);
  for (bool fresh : {false, true}) {
    std::string found;
    {
      std::lock_guard<std::mutex> lock(g_cacheMutex);
      const Listing* l = ListingOf(folder, fresh);
      if (!l) return false;
      auto it = l->byFold.find(key);
      if (it == l->byFold.end()) continue;
      found = it->second;
    }
    if (Exists(JoinName(folder, found))) {
      *out = found;
      return true;
    }
  }
  return false;
}

uint32_t FoldCodePoint(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

}  // namespace

std::string WithSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string FoldName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint32_t c;
    const int len = DecodeUtf8(s, i, &c);
    if (len < 0) {  // not UTF-8: compare the byte as it is
      out += s[i++];
      continue;
    }
    AppendUtf8(out, FoldCodePoint(c));
    i += static_cast<size_t>(len);
  }
  return out;
}

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) out.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

std::string JoinName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

namespace {
const Listing* ListingOf(const std::string& folder, bool fresh) {
  auto& cache = Cache();
  const std::string key = folder.empty() ? "." : folder;
  if (!fresh) {
    auto it = cache.find(key);
    if (it != cache.end()) return &it->second;
  }
  Listing l;
  if (!ReadFolder(folder, &l.names)) {
    cache.erase(key);
    return nullptr;
  }
  for (const std::string& n : l.names) l.byFold.emplace(FoldName(n), n);
  if (cache.size() >= kMaxCachedFolders) cache.clear();
  Listing& slot = cache[key];
  slot = std::move(l);
  return &slot;
}
}  // namespace

bool ListFolder(const std::string& folder, std::vector<std::string>* names, bool fresh) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  const Listing* l = ListingOf(folder, fresh);
  if (!l) return false;
  *names = l->names;
  return true;
}

bool ResolveExisting(std::string_view raw, std::string* out) {
  const std::string path = WithSlashes(raw);
  if (path.empty()) return false;
  if (Exists(path)) {
    *out = path;
    return true;
  }
  std::string cur = path[0] == '/' ? "/" : "";
  for (const std::string& comp : Components(path)) {
    std::string next = JoinName(cur, comp);
    if (comp != "." && comp != ".." && !Exists(next)) {
      std::string real;
      if (!MatchInFolder(cur, comp, &real)) return false;
      next = JoinName(cur, real);
    }
    cur = std::move(next);
  }
  *out = cur.empty() ? std::string(1, '.') : cur;
  return true;
}

bool ResolveForCreate(std::string_view raw, std::string* out) {
  std::string path = WithSlashes(raw);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  const size_t cut = path.rfind('/');
  std::string folder;
  std::string name = path;
  if (cut != std::string::npos) {
    folder = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
    if (folder != "/") {
      std::string real;
      if (!ResolveExisting(folder, &real)) return false;
      folder = real;
    }
  }
  struct stat st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::string real;
  const std::string exact = JoinName(folder, name);
  if (name != "." && name != ".." && !Exists(exact) && MatchInFolder(folder, name, &real)) {
    *out = JoinName(folder, real);
  } else {
    *out = exact;
  }
  return true;
}

}  // namespace narv::platform
