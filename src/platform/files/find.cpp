// Folder searches with Windows wildcards, matched without regard to case.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/dx_files.h"
#include "platform/files/keyed_table.h"
#include "platform/files/path_resolve.h"
#include "platform/files/utf8.h"

namespace narv::platform {
namespace {

// A search is a snapshot: DxFileFindFirst gathers all the matches here, and `next` indexes the
// entry DxFileFindNext gives out next. Files made or deleted in between do not change the list.
struct Search {
  std::vector<DxFileInfo> entries;
  size_t next = 0;
};

KeyedTable<Search>& Searches() {
  static KeyedTable<Search> searches;
  return searches;
}

// Code points of a folded UTF-8 name; bytes that are not UTF-8 count alone.
std::u32string CodePoints(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    uint32_t c;
    const int len = DecodeUtf8(s, i, &c);
    // A byte that starts no valid sequence becomes one character of its own, so "?" can match it
    // and the loop still moves on.
    if (len < 0) {
      out += static_cast<unsigned char>(s[i++]);
      continue;
    }
    out += c;
    i += static_cast<size_t>(len);
  }
  return out;
}

// "*" takes any run of characters, "?" any one. Linear in the name for each
// star: a mismatch goes back only to the latest star, which then takes one
// more character, since an earlier star can never do better than a later one.
bool Match(const std::u32string& p, const std::u32string& n) {
  size_t pi = 0, ni = 0;
  size_t star = std::u32string::npos, starNi = 0;
  while (ni < n.size()) {
    // The star is tested first, so a "*" in the pattern stays a wildcard even where the name holds
    // a "*" too. "a*b" on "acab": the star is noted at name index 1, "c" and "a" fail against "b"
    // and push starNi to 2 and 3, then "b" matches and both ends are reached.
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      starNi = ni;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ni = ++starNi;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

DxDateRecord DateOf(time_t secs, long nanos) {
  DxDateRecord d;
  std::tm tm{};
  if (!::localtime_r(&secs, &tm)) return d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond = static_cast<int>(nanos / 1000000);
  return d;
}

DxFileInfo InfoOf(int folder, const std::string& name) {
  DxFileInfo info;
  info.name = name;
  struct statx sx {};
  // The first call follows a link, so a link to a folder counts as a folder; the second describes
  // the link itself when its target cannot be reached. If both fail, the entry carries just its
  // name.
  if (::statx(folder, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 &&
      ::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return info;
  }
  info.directory = S_ISDIR(sx.stx_mode) ? 1 : 0;
  info.size = info.directory ? 0 : sx.stx_size;
  info.lastWriteTime = DateOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  // Not every file system records a birth time; the returned mask tells whether this one did.
  info.creationTime = (sx.stx_mask & STATX_BTIME) ? DateOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec)
                                                  : info.lastWriteTime;
  return info;
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  const std::u32string p = CodePoints(FoldName(pattern));
  const std::u32string n = CodePoints(FoldName(name));
  if (Match(p, n)) return true;
  // "*.*" and "name.*" also take names without any dot, as on Windows.
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, U".*") == 0 && n.find(U'.') == std::u32string::npos) {
    // "readme.*" on "readme" fails above at the dot, then matches here as "readme".
    return Match(p.substr(0, p.size() - 2), n);
  }
  return false;
}

}  // namespace narv::platform

using namespace narv::platform;

intptr_t DxFileFindFirst(const char* pattern, DxFileInfo* out) noexcept {
  if (!pattern || !out) return -1;
  try {
    const std::string path = WithSlashes(pattern);
    const size_t cut = path.rfind('/');
    std::string folder = cut == std::string::npos ? "" : path.substr(0, cut + 1);
    const std::string namePattern = cut == std::string::npos ? path : path.substr(cut + 1);
    if (namePattern.empty()) return -1;
    GameEntry e;
    if (!LocateGamePath(folder.empty() ? std::string(".") : folder, true, LastLink::kFollow, &e)) return -1;
    const Fd dir(::openat(e.folder.Get(), e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> names;
    if (!dir || !ListFolderAt(dir.Get(), "find\x1f" + e.path, &names, true)) return -1;
    // Name order without regard to case, as Windows folders list.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return FoldName(a) < FoldName(b); });
    // Put in after the sort so that they lead the list. They still have to match: "*" returns
    // them, "*.txt" does not.
    names.insert(names.begin(), {".", ".."});
    Search s;
    for (const std::string& n : names) {
      if (WildcardMatch(namePattern, n)) s.entries.push_back(InfoOf(dir.Get(), n));
    }
    // No handle is made for an empty result, so there is nothing to close and *out stays as it
    // was.
    if (s.entries.empty()) return -1;
    *out = s.entries[0];
    s.next = 1;
    return static_cast<intptr_t>(Searches().Add(std::move(s)));
  } catch (...) {
    return -1;
  }
}

int DxFileFindNext(intptr_t search, DxFileInfo* out) noexcept {
  if (!out || search <= 0) return -1;
  try {
    bool found = false;
    // `found` is set only when an entry was copied, so past the last one *out is left alone and
    // the answer is -1.
    Searches().With(static_cast<uint64_t>(search), [&](Search& s) {
      if (s.next >= s.entries.size()) return;
      *out = s.entries[s.next++];
      found = true;
    });
    return found ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int DxFileFindClose(intptr_t search) noexcept {
  return search > 0 && Searches().Take(static_cast<uint64_t>(search)) ? 0 : -1;
}

int DxFileTimeToDate(uint64_t fileTime, DxDateRecord* out) noexcept {
  if (!out) return -1;
  constexpr uint64_t kUnitsPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  // Dividing while still unsigned keeps the quotient within int64_t, and times before 1970 come
  // out negative. 116444736005000000 gives second 0 and remainder 5000000, which is 500000000 ns
  // or 500 ms.
  const int64_t secs = static_cast<int64_t>(fileTime / kUnitsPerSecond) - kSecondsFrom1601To1970;
  *out = DateOf(static_cast<time_t>(secs), static_cast<long>(fileTime % kUnitsPerSecond) * 100);
  return 0;
}
