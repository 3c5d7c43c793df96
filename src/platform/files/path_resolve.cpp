#include "platform/files/path_resolve.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/files/utf8.h"

namespace narv::platform {
namespace {

// Listings of the folders looked into most recently. A miss re-reads the
// folder unless the folder is plainly unchanged since the listing was taken,
// so a file created since is still found.
constexpr size_t kMaxCachedFolders = 256;
// A folder changed in the same tick of its file system's clock as its
// listing was read may change again within that tick and keep its times:
// its listing is read again on every miss. Local file systems with
// nanosecond times stamp changes with the kernel's coarse clock, so a
// folder last changed before the tick of the reading has settled; on any
// other file system (whole seconds, two on FAT, or a server's clock) the
// change must be older by this margin.
constexpr time_t kSettledSeconds = 3;
// Links followed in one path at most, as the kernel allows.
constexpr int kMaxLinks = 40;

// What tells whether a folder has changed: an entry made, removed or
// renamed in it moves its modification and change times.
struct FolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FolderStamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

bool LocalFileSystem(int dir) {
  struct statfs fs;
  if (::fstatfs(dir, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlayfs
    case 0xF2F52010:  // F2FS
      return true;
    default:
      return false;
  }
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether a folder with this stamp, read at `now` and `coarseNow`, cannot
// change without moving its times.
bool Settled(int dir, const FolderStamp& stamp, const timespec& now, const timespec& coarseNow) {
  if (stamp.modified.tv_nsec != 0 && stamp.changed.tv_nsec != 0 && LocalFileSystem(dir)) {
    return Before(stamp.modified, coarseNow) && Before(stamp.changed, coarseNow);
  }
  return stamp.modified.tv_sec < now.tv_sec - kSettledSeconds && stamp.changed.tv_sec < now.tv_sec - kSettledSeconds;
}

bool StampOf(int dir, FolderStamp* out) {
  struct stat st;
  if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  out->modified = st.st_mtim;
  out->changed = st.st_ctim;
  return true;
}

struct Listing {
  std::vector<std::string> names;                        // in byte order
  std::unordered_map<std::string, std::string> byFold;  // folded name -> first name with it
  FolderStamp stamp;
  bool settled = false;  // the stamp may answer for the folder
};

std::mutex g_cacheMutex;
std::unordered_map<std::string, Listing>& Cache() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

// The game folder: as it was given, canonical, and held open.
// Shared, so a path resolved while the game folder is being changed
// keeps the descriptor it started from without a copy of its own.
struct Root {
  bool set = false;
  std::string given;
  std::string canonical;
  std::shared_ptr<const Fd> fd;
};
std::mutex g_rootMutex;
Root g_root;
std::atomic<bool> g_kernelBeneath{true};

uint32_t FoldCodePoint(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}


bool ReadFolderAt(int dir, std::vector<std::string>* names) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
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

// Called with the cache's lock held. `readNow`, when given, tells whether
// the folder was read by this call.
const Listing* ListingOf(int dir, const std::string& key, bool fresh, bool* readNow = nullptr) {
  auto& cache = Cache();
  if (readNow) *readNow = false;
  if (!fresh) {
    auto it = cache.find(key);
    if (it != cache.end()) return &it->second;
  }
  if (readNow) *readNow = true;
  Listing l;
  // The clocks are read first and the stamp before the names, so a change
  // made while they are read moves the folder's times past the stamp.
  timespec now{}, coarseNow{};
  l.settled = ::clock_gettime(CLOCK_REALTIME_COARSE, &coarseNow) == 0 &&
              ::clock_gettime(CLOCK_REALTIME, &now) == 0 && StampOf(dir, &l.stamp) &&
              Settled(dir, l.stamp, now, coarseNow);
  if (!ReadFolderAt(dir, &l.names)) {
    cache.erase(key);
    return nullptr;
  }
  for (const std::string& n : l.names) l.byFold.emplace(FoldName(n), n);
  if (cache.size() >= kMaxCachedFolders) cache.clear();
  Listing& slot = cache[key];
  slot = std::move(l);
  return &slot;
}

bool ExistsAt(int dir, const std::string& name, struct stat* st) {
  return ::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The real spelling of `name` inside the folder, matched without regard to case.
bool MatchInFolder(int dir, const std::string& key, const std::string& name, std::string* out, struct stat* st) {
  const std::string folded = FoldName(name);
  for (bool fresh : {false, true}) {
    std::string found;
    {
      std::lock_guard<std::mutex> lock(g_cacheMutex);
      bool readNow = false;
      const Listing* l = ListingOf(dir, key, fresh, &readNow);
      if (!l) return false;
      auto it = l->byFold.find(folded);
      if (it == l->byFold.end()) {
        // A miss in a listing just read, or in one of a folder that has
        // not changed since, is the answer: reading the folder again would
        // give the same names.
        if (readNow) return false;
        FolderStamp now;
        if (l->settled && StampOf(dir, &now) && now == l->stamp) return false;
        continue;
      }
      found = it->second;
    }
    if (ExistsAt(dir, found, st)) {
      *out = found;
      return true;
    }
  }
  return false;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out = JoinName(out, p);
  return out;
}

// What a walk starts from: the folder it stays beneath, the components
// left after "." and ".." are taken as text, and the text the resolved
// path is shown after.
struct Start {
  std::shared_ptr<const Fd> root;
  std::string canonical;  // "/" when nothing is contained
  bool contained = false;
  std::vector<std::string> components;
  std::string shownPrefix;  // put before the resolved components
  std::string stripPrefix;  // taken off them first (the current folder)
};

// ".", and ".." with what it climbs out of, are taken as text; false when
// ".." climbs above the top of a contained path.
bool Lexical(const std::vector<std::string>& in, bool contained, std::vector<std::string>* out) {
  for (const std::string& c : in) {
    if (c == ".") continue;
    if (c == "..") {
      if (!out->empty()) {
        out->pop_back();
      } else if (contained) {
        return false;
      }
      continue;
    }
    out->push_back(c);
  }
  return true;
}

bool StartsWithFolder(const std::string& path, const std::string& folder, std::string* rest) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f.empty() || f == "/" || path.compare(0, f.size(), f) != 0) return false;
  if (path.size() > f.size() && path[f.size()] != '/') return false;
  *rest = path.substr(f.size());
  return true;
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool MakeStart(std::string_view raw, Start* s) {
  const std::string path = WithSlashes(raw);
  if (path.empty()) return false;
  std::string rest = path;
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (g_root.set) {
      if (!g_root.fd) return false;
      s->root = g_root.fd;
      s->canonical = g_root.canonical;
      s->contained = true;
      // The program's own paths begin with the game folder; any other
      // leading separator is dropped and the path joined to it.
      std::string tail;
      if (StartsWithFolder(path, g_root.given, &tail)) {
        std::string g = g_root.given;
        while (g.size() > 1 && g.back() == '/') g.pop_back();
        s->shownPrefix = g + "/";
        rest = tail;
      } else if (StartsWithFolder(path, g_root.canonical, &tail)) {
        s->shownPrefix = g_root.canonical + "/";
        rest = tail;
      }
    }
  }
  if (!s->contained) {
    s->root = std::make_shared<const Fd>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    s->canonical = "/";
    if (path[0] == '/') {
      s->shownPrefix = "/";
    } else {
      const std::string cwd = CurrentFolder();
      if (cwd.empty()) return false;
      rest = cwd + "/" + path;
      s->stripPrefix = cwd;
    }
  }
  if (!s->root || !*s->root) return false;
  return Lexical(Components(rest), s->contained, &s->components);
}

std::string Shown(const Start& s, const std::vector<std::string>& parts) {
  std::string joined = Joined(parts);
  if (!s.stripPrefix.empty()) {
    std::string rest;
    const std::string abs = "/" + joined;
    if (StartsWithFolder(abs, s.stripPrefix, &rest)) {
      while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
      return rest.empty() ? std::string(".") : rest;
    }
    return abs;
  }
  if (s.shownPrefix.empty()) return joined.empty() ? std::string(".") : joined;
  return s.shownPrefix + joined;
}

enum class Located { kFound, kMissing, kWalk };

// The kernel resolves everything but the last component beneath the root
// in one call; the last must exist in exactly this case and be no link to
// follow. Anything else (another case, a link to check) takes the walk,
// except a name that must exist and that the folder has in no case at all:
// the walk would reach the same folder and find nothing either.
Located KernelLocate(Start& s, bool mustExist, LastLink last, GameEntry* out) {
  if (!s.contained || s.components.empty() || !g_kernelBeneath.load()) return Located::kWalk;
  const std::vector<std::string> folder(s.components.begin(), s.components.end() - 1);
  Fd dir;
  const int top = s.root->Get();
  if (!folder.empty()) {
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, top, Joined(folder).c_str(), &how, sizeof how);
    if (fd < 0) {
      if (errno == ENOSYS || errno == EPERM) g_kernelBeneath = false;  // not this kernel, or filtered
      return Located::kWalk;
    }
    dir = Fd(static_cast<int>(fd));
  }
  const int at = folder.empty() ? top : dir.Get();
  struct stat st;
  const std::string& name = s.components.back();
  if (!ExistsAt(at, name, &st)) {
    std::string real;
    if (mustExist && !MatchInFolder(at, s.canonical + "\x1f" + Joined(folder), name, &real, &st)) {
      return Located::kMissing;
    }
    return Located::kWalk;
  }
  if (S_ISLNK(st.st_mode) && last == LastLink::kFollow) return Located::kWalk;
  if (folder.empty()) {
    dir = Fd(::fcntl(top, F_DUPFD_CLOEXEC, 0));
    if (!dir) return Located::kWalk;
  }
  out->folder = std::move(dir);
  out->name = name;
  out->exists = true;
  out->path = Shown(s, s.components);
  return Located::kFound;
}

// With `restMayBeMissing`, a missing component ends the walk with success:
// what follows it is plain names that can only stay where they are.
bool WalkLocate(Start& s, bool mustExist, LastLink last, GameEntry* out, bool restMayBeMissing = false) {
  std::vector<Fd> fds;  // the folders walked into, below the root
  std::vector<std::string> names;
  auto cur = [&]() { return fds.empty() ? s.root->Get() : fds.back().Get(); };
  auto key = [&]() { return s.canonical + "\x1f" + Joined(names); };
  std::deque<std::string> todo(s.components.begin(), s.components.end());
  int links = 0;
  while (!todo.empty()) {
    const std::string comp = todo.front();
    todo.pop_front();
    if (comp == ".") continue;
    if (comp == "..") {  // only from a link's target: the walk's own folders are real
      if (!fds.empty()) {
        fds.pop_back();
        names.pop_back();
      } else if (s.contained) {
        return false;
      }
      continue;
    }
    const bool isLast = todo.empty();
    std::string real = comp;
    struct stat st;
    if (!ExistsAt(cur(), comp, &st) && !MatchInFolder(cur(), key(), comp, &real, &st)) {
      if (restMayBeMissing) return true;
      if (!isLast || mustExist) return false;
      out->folder = Fd(::fcntl(cur(), F_DUPFD_CLOEXEC, 0));
      out->name = comp;
      out->exists = false;
      names.push_back(comp);
      out->path = Shown(s, names);
      return static_cast<bool>(out->folder);
    }
    if (S_ISLNK(st.st_mode) && (!isLast || last == LastLink::kFollow)) {
      if (++links > kMaxLinks) return false;
      char buf[PATH_MAX];
      const ssize_t n = ::readlinkat(cur(), real.c_str(), buf, sizeof buf - 1);
      if (n <= 0) return false;
      const std::string target(buf, static_cast<size_t>(n));
      std::vector<std::string> parts = Components(target);
      if (target[0] == '/') {
        // An absolute target is followed only when it lies in the game folder.
        std::string rest;
        if (s.contained) {
          if (target != s.canonical && !StartsWithFolder(target, s.canonical, &rest)) return false;
          parts = Components(rest);
        }
        fds.clear();
        names.clear();
      }
      todo.insert(todo.begin(), parts.begin(), parts.end());
      continue;
    }
    if (isLast) {
      out->folder = Fd(::fcntl(cur(), F_DUPFD_CLOEXEC, 0));
      out->name = real;
      out->exists = true;
      names.push_back(real);
      out->path = Shown(s, names);
      return static_cast<bool>(out->folder);
    }
    if (!S_ISDIR(st.st_mode)) return false;
    Fd next(::openat(cur(), real.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return false;
    fds.push_back(std::move(next));
    names.push_back(real);
  }
  // The path names a folder reached by ".." or by a link's target.
  out->folder = Fd(::fcntl(cur(), F_DUPFD_CLOEXEC, 0));
  out->name = ".";
  out->exists = true;
  out->path = Shown(s, names);
  return static_cast<bool>(out->folder);
}

}  // namespace

Fd& Fd::operator=(Fd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.Release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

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

void SetGameRoot(const std::string& folder) {
  Root r;
  if (!folder.empty()) {
    r.set = true;
    r.given = WithSlashes(folder);
    auto fd = std::make_shared<const Fd>(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    char buf[PATH_MAX];
    // A game folder that cannot be opened holds nothing.
    if (*fd && ::realpath(folder.c_str(), buf)) {
      r.canonical = buf;
      r.fd = std::move(fd);
    }
  }
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_root = std::move(r);
  }
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  Cache().clear();
}

void UseKernelBeneathResolve(bool on) { g_kernelBeneath = on; }

bool LocateGamePath(std::string_view path, bool mustExist, LastLink last, GameEntry* out) {
  Start s;
  if (!MakeStart(path, &s)) return false;
  if (s.components.empty()) {
    out->folder = Fd(::fcntl(s.root->Get(), F_DUPFD_CLOEXEC, 0));
    if (!out->folder) return false;
    out->name = ".";
    out->exists = true;
    out->path = Shown(s, {});
    return true;
  }
  switch (KernelLocate(s, mustExist, last, out)) {
    case Located::kFound: return true;
    case Located::kMissing: return false;
    case Located::kWalk: break;
  }
  return WalkLocate(s, mustExist, last, out);
}

bool StaysBeneath(const std::string& folder, std::string_view path) {
  Start s;
  s.root = std::make_shared<const Fd>(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  char buf[PATH_MAX];
  if (!*s.root || !::realpath(folder.empty() ? "." : folder.c_str(), buf)) return false;
  s.canonical = buf;
  s.contained = true;
  if (!Lexical(Components(WithSlashes(path)), true, &s.components)) return false;
  GameEntry e;
  return WalkLocate(s, false, LastLink::kFollow, &e, true);
}

bool ResolveExisting(std::string_view path, std::string* out) {
  GameEntry e;
  if (!LocateGamePath(path, true, LastLink::kFollow, &e)) return false;
  *out = e.path;
  return true;
}

bool ResolveForCreate(std::string_view path, std::string* out) {
  GameEntry e;
  if (!LocateGamePath(path, false, LastLink::kKeep, &e)) return false;
  *out = e.path;
  return true;
}

bool ListFolderAt(int dir, const std::string& key, std::vector<std::string>* names, bool fresh) {
  if (key.empty()) return ReadFolderAt(dir, names);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  const Listing* l = ListingOf(dir, key, fresh);
  if (!l) return false;
  *names = l->names;
  return true;
}

}  // namespace narv::platform
