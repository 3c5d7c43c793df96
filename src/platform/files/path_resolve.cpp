#include "platform/files/path_resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace narv::platform {
namespace {

// Listings of the folders looked into most recently. A miss re-reads the
// folder, so a file created since the listing was taken is still found.
constexpr size_t kMaxCachedFolders = 256;

std::mutex g_cacheMutex;
std::unordered_map<std::string, std::vector<std::string>>& Cache() {
  static std::unordered_map<std::string, std::vector<std::string>> cache;
  return cache;
}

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
    std::vector<std::string> names;
    if (!ListFolder(folder, &names, fresh)) return false;
    for (const std::string& n : names) {
      if (FoldName(n) == key && Exists(JoinName(folder, n))) {
        *out = n;
        return true;
      }
    }
  }
  return false;
}

void AppendCodePoint(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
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
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok) {  // not UTF-8: compare the byte as it is
      out += s[i++];
      continue;
    }
    AppendCodePoint(out, FoldCodePoint(c));
    i += len;
  }
  return out;
}

std::string JoinName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool ListFolder(const std::string& folder, std::vector<std::string>* names, bool fresh) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  auto& cache = Cache();
  const std::string key = folder.empty() ? "." : folder;
  if (!fresh) {
    auto it = cache.find(key);
    if (it != cache.end()) {
      *names = it->second;
      return true;
    }
  }
  if (!ReadFolder(folder, names)) {
    cache.erase(key);
    return false;
  }
  if (cache.size() >= kMaxCachedFolders) cache.clear();
  cache[key] = *names;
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
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string comp = path.substr(pos, end - pos);
    pos = end + 1;
    if (comp.empty()) continue;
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
