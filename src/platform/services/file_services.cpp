// File and folder services over POSIX calls, with the path rules of the
// loose-file operations.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/files/keyed_table.h"
#include "platform/files/path_resolve.h"
#include "platform/services_files.h"

using namespace narv::platform;

namespace {

std::string Resolved(const char* path) {
  std::string real;
  if (!path || !ResolveExisting(path, &real)) return {};
  return real;
}

std::string ForCreate(const char* path) {
  std::string real;
  if (!path || !ResolveForCreate(path, &real)) return {};
  return real;
}

KeyedTable<int>& Writes() {
  static KeyedTable<int> writes;
  return writes;
}

int FdOf(intptr_t f) {
  int fd = -1;
  if (f > 0) Writes().With(static_cast<uint64_t>(f), [&](int d) { fd = d; });
  return fd;
}

bool Canonical(const std::string& path, std::string* out) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return false;
  *out = buf;
  return true;
}

bool Within(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace

std::string SvcResolvePath(const char* path) noexcept {
  try {
    std::string real = Resolved(path);
    return real.empty() ? ForCreate(path) : real;
  } catch (...) {
    return {};
  }
}

bool SvcPathExists(const char* path) noexcept {
  try {
    return !Resolved(path).empty();
  } catch (...) {
    return false;
  }
}

bool SvcIsDirectory(const char* path) noexcept {
  try {
    const std::string real = Resolved(path);
    struct stat st;
    return !real.empty() && ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  } catch (...) {
    return false;
  }
}

bool SvcIsSymbolicLink(const char* path) noexcept {
  try {
    const std::string real = Resolved(path);
    struct stat st;
    return !real.empty() && ::lstat(real.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  } catch (...) {
    return false;
  }
}

bool SvcCreateDirectory(const char* path) noexcept {
  try {
    const std::string real = ForCreate(path);
    if (real.empty()) return false;
    if (::mkdir(real.c_str(), 0755) == 0) return true;
    struct stat st;
    return errno == EEXIST && ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  } catch (...) {
    return false;
  }
}

bool SvcRemoveDirectory(const char* path) noexcept {
  try {
    const std::string real = Resolved(path);
    return !real.empty() && ::rmdir(real.c_str()) == 0;
  } catch (...) {
    return false;
  }
}

bool SvcDeleteFile(const char* path) noexcept {
  try {
    const std::string real = Resolved(path);
    struct stat st;
    if (real.empty() || ::lstat(real.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(real.c_str()) == 0;
  } catch (...) {
    return false;
  }
}

bool SvcRenameFile(const char* from, const char* to, bool replace) noexcept {
  try {
    const std::string src = Resolved(from);
    const std::string dst = ForCreate(to);
    if (src.empty() || dst.empty()) return false;
    if (replace) return ::rename(src.c_str(), dst.c_str()) == 0;
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: a hard link never replaces.
    if (::link(src.c_str(), dst.c_str()) != 0) return false;
    return ::unlink(src.c_str()) == 0;
  } catch (...) {
    return false;
  }
}

bool SvcPathStaysInside(const char* folder, const char* relPath) noexcept {
  if (!folder || !relPath) return false;
  try {
    std::string root;
    if (!Canonical(folder[0] ? folder : ".", &root)) return false;
    std::string cur = root;
    bool existing = true;  // once a component is missing, the rest are plain names
    for (const std::string& comp : Components(relPath)) {
      if (comp == ".") continue;
      if (comp == "..") {
        const size_t cut = cur.rfind('/');
        cur = cut == 0 || cut == std::string::npos ? "/" : cur.substr(0, cut);
        continue;
      }
      std::string next = JoinName(cur, comp);
      if (existing) {
        std::string real;
        if (!ResolveExisting(next, &real)) {
          existing = false;
        } else {
          struct stat st;
          if (::lstat(real.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (!Canonical(real, &next)) return false;  // a link that leads nowhere
          } else {
            next = real;
          }
        }
      }
      cur = std::move(next);
    }
    return Within(root, cur);
  } catch (...) {
    return false;
  }
}

intptr_t SvcOpenWriteFile(const char* path, int mode) noexcept {
  if (!path) return -EINVAL;
  try {
    const std::string real = ForCreate(path);
    if (real.empty()) return -ENOENT;
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mode == kSvcWriteAppend ? O_APPEND : O_TRUNC);
    const int fd = ::open(real.c_str(), flags, 0644);
    if (fd < 0) return errno > 0 ? -errno : -EIO;
    return static_cast<intptr_t>(Writes().Add(fd));
  } catch (...) {
    return -ENOMEM;
  }
}

int64_t SvcWriteFile(intptr_t f, const void* data, int64_t n) noexcept {
  const int fd = FdOf(f);
  if (fd < 0 || (!data && n > 0) || n < 0) return -1;
  int64_t done = 0;
  while (done < n) {
    const ssize_t r = ::write(fd, static_cast<const char*>(data) + done, static_cast<size_t>(n - done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    done += r;
  }
  return done;
}

int SvcFlushFile(intptr_t f) noexcept {
  const int fd = FdOf(f);
  return fd >= 0 && ::fsync(fd) == 0 ? 0 : -1;
}

int SvcCloseFile(intptr_t f) noexcept {
  const std::optional<int> fd = f > 0 ? Writes().Take(static_cast<uint64_t>(f)) : std::nullopt;
  return fd && ::close(*fd) == 0 ? 0 : -1;
}
