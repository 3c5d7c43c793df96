#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/files/path_resolve.h"
#include "platform/files/regular_file.h"
#include "platform/services_write.h"

using namespace narv::platform;

namespace {

constexpr char kTempPrefix[] = ".narv-write-";

// A writer holds its temporary file locked until the rename, so a
// temporary nobody holds was left by a write that never finished (a crash,
// a kill): it is removed before the next write into its folder.
void RemoveStaleTemporaries(int dir) {
  std::vector<std::string> names;
  if (!ListFolderAt(dir, {}, &names, true)) return;
  for (const std::string& n : names) {
    if (n.compare(0, sizeof kTempPrefix - 1, kTempPrefix) != 0) continue;
    const int fd = OpenRegularFileAt(dir, n.c_str(), O_RDONLY);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dir, n.c_str(), 0);
    }
    ::close(fd);
  }
}

// A new locked temporary file in the folder; -1 when none can be made.
int CreateTemporary(int dir, std::string* name) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string n = kTempPrefix;
    for (int i = 0; i < 6; ++i) n += kChars[rng() % (sizeof kChars - 1)];
    const int fd = ::openat(dir, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat st;
    // Another writer's clean-up may have taken it between the two calls.
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      *name = n;
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

// A file whose owner may not write it is read-only: replacing it fails, as
// it does on the original's platform.
bool ReadOnly(int dir, const std::string& name) {
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & S_IWUSR) == 0 || ::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0;
}

}  // namespace

bool SvcWriteFileAtomic(const char* path, const void* data, size_t size) noexcept {
  if (!path || !*path || (!data && size)) return false;
  try {
    GameEntry target;
    if (!LocateGamePath(path, false, LastLink::kKeep, &target) || target.name == ".") return false;
    const int dir = target.folder.Get();
    // A pipe, a device or a folder under the target's name is no file to
    // replace: the write fails and the entry stays.
    if (target.exists && (IsSpecialEntryAt(dir, target.name.c_str()) || ReadOnly(dir, target.name))) return false;
    RemoveStaleTemporaries(dir);
    std::string temp;
    const int fd = CreateTemporary(dir, &temp);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    // A replaced file should read like any other file the program writes.
    if (ok) ok = ::fchmod(fd, 0644) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (ok) ok = ::renameat(dir, temp.c_str(), dir, target.name.c_str()) == 0;
    if (!ok) ::unlinkat(dir, temp.c_str(), 0);
    if (::close(fd) != 0) ok = false;
    return ok;
  } catch (...) {
    return false;
  }
}

bool SvcWriteFileAtomicUnlessSame(const char* path, const void* data, size_t size) noexcept {
  if (!path || !*path || (!data && size)) return false;
  try {
    GameEntry target;
    if (LocateGamePath(path, false, LastLink::kKeep, &target) && target.exists && target.name != ".") {
      const int dir = target.folder.Get();
      // Only a file the write would leave as it is: a regular file (no link,
      // which the write replaces), with the mode the write gives, that the
      // write could replace, so a refusal is still reported as one.
      struct stat st;
      if (::fstatat(dir, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          (st.st_mode & 07777) == 0644 && static_cast<uint64_t>(st.st_size) == size &&
          !ReadOnly(dir, target.name) && ::faccessat(dir, ".", W_OK, AT_EACCESS) == 0) {
        const int fd = OpenRegularFileAt(dir, target.name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
          std::vector<char> old(size + 1);
          size_t got = 0;
          while (got < old.size()) {
            const ssize_t n = ::read(fd, old.data() + got, old.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
          }
          ::close(fd);
          if (got == size && (size == 0 || std::memcmp(old.data(), data, size) == 0)) return true;
        }
      }
    }
  } catch (...) {
  }
  return SvcWriteFileAtomic(path, data, size);
}

void SvcRemoveStaleTemporaries(const char* folder) noexcept {
  if (!folder || !*folder) return;
  try {
    // The folder itself as the target: the entry it names is the folder.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    GameEntry entry;
    if (!LocateGamePath(path, true, LastLink::kFollow, &entry)) return;
    const int dir = ::openat(entry.folder.Get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    RemoveStaleTemporaries(dir);
    ::close(dir);
  } catch (...) {
  }
}

long long SvcFreeDiskSpace(const char* path) noexcept {
  if (!path || !*path) return -1;
  try {
    std::string at = path;
    // The nearest folder on the way that exists: a save's folders may not
    // have been made yet.
    for (;;) {
      struct statvfs fs;
      if (::statvfs(at.c_str(), &fs) == 0) {
        return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
      }
      if (errno != ENOENT && errno != ENOTDIR) return -1;
      while (!at.empty() && at.back() == '/') at.pop_back();
      const size_t cut = at.rfind('/');
      if (cut == std::string::npos) return -1;
      at.resize(cut == 0 ? 1 : cut);
    }
  } catch (...) {
    return -1;
  }
}
