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
#include "platform/files/regular_file.h"
#include "platform/services_files.h"
#include "platform/services_write.h"

using namespace narv::platform;

namespace {

// An empty string stands for both a null path and one that does not resolve.
std::string Resolved(const char* path) {
  std::string real;
  if (!path || !ResolveExisting(path, &real)) return {};
  return real;
}

// Splits a path into an open folder and a name within it. The callers act on that pair through the
// *at calls, so the folders leading there are not looked up a second time. `last` says whether a
// link in the final place is followed or is itself the entry.
bool Located(const char* path, bool mustExist, LastLink last, GameEntry* e) {
  return path && LocateGamePath(path, mustExist, last, e);
}

std::string ForCreate(const char* path) {
  std::string real;
  if (!path || !ResolveForCreate(path, &real)) return {};
  return real;
}

// Open write files by handle; callers get the table's key, never the descriptor.
KeyedTable<int>& Writes() {
  static KeyedTable<int> writes;
  return writes;
}

// Answers -1 for an unknown handle and for zero or less, which covers the negative error codes of
// SvcOpenWriteFile.
int FdOf(intptr_t f) {
  int fd = -1;
  if (f > 0) Writes().With(static_cast<uint64_t>(f), [&](int d) { fd = d; });
  return fd;
}

}  // namespace

// An existing entry wins; otherwise the answer is where the path would be created.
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
    GameEntry e;
    struct stat st;
    return Located(path, true, LastLink::kFollow, &e) && ::fstatat(e.folder.Get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
  } catch (...) {
    return false;
  }
}

bool SvcIsSymbolicLink(const char* path) noexcept {
  try {
    GameEntry e;
    struct stat st;
    // The link must be kept in the lookup and in the stat alike, or the target would be tested in
    // its place.
    return Located(path, true, LastLink::kKeep, &e) && ::fstatat(e.folder.Get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode);
  } catch (...) {
    return false;
  }
}

// Makes one level only: mkdirat fails when the parent is missing.
bool SvcCreateDirectory(const char* path) noexcept {
  try {
    GameEntry e;
    if (!Located(path, false, LastLink::kKeep, &e)) return false;
    if (::mkdirat(e.folder.Get(), e.name.c_str(), 0755) == 0) return true;
    struct stat st;
    // An existing folder is no error; a link in its place is not one.
    return errno == EEXIST && ::fstatat(e.folder.Get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
  } catch (...) {
    return false;
  }
}

bool SvcRemoveDirectory(const char* path) noexcept {
  try {
    GameEntry e;
    // "." is the opened folder itself, not an entry in it. AT_REMOVEDIR takes only an empty
    // folder.
    return Located(path, true, LastLink::kKeep, &e) && e.name != "." &&
           ::unlinkat(e.folder.Get(), e.name.c_str(), AT_REMOVEDIR) == 0;
  } catch (...) {
    return false;
  }
}

// A link is removed itself and its target stays. Folders are refused here.
bool SvcDeleteFile(const char* path) noexcept {
  try {
    GameEntry e;
    struct stat st;
    if (!Located(path, true, LastLink::kKeep, &e) || e.name == ".") return false;
    if (::fstatat(e.folder.Get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlinkat(e.folder.Get(), e.name.c_str(), 0) == 0;
  } catch (...) {
    return false;
  }
}

bool SvcRenameFile(const char* from, const char* to, bool replace) noexcept {
  try {
    GameEntry src, dst;
    if (!Located(from, true, LastLink::kKeep, &src) || !Located(to, false, LastLink::kKeep, &dst)) return false;
    if (src.name == "." || dst.name == ".") return false;
    const int sd = src.folder.Get(), dd = dst.folder.Get();
    const char* sn = src.name.c_str();
    const char* dn = dst.name.c_str();
    if (replace) return ::renameat(sd, sn, dd, dn) == 0;
    if (::renameat2(sd, sn, dd, dn, RENAME_NOREPLACE) == 0) return true;
    // These two say that the file system or kernel lacks the flag. Any other error, such as EEXIST
    // for a taken name, is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: a hard link never replaces.
    if (::linkat(sd, sn, dd, dn, 0) != 0) return false;
    // The old name goes only once the new one exists, so the file is never without a name. If this
    // fails, both names remain and the answer is false.
    return ::unlinkat(sd, sn, 0) == 0;
  } catch (...) {
    return false;
  }
}

// Holds the whole source in memory before anything is written. A link as the source is followed.
bool SvcCopyFile(const char* from, const char* to, bool overwrite) noexcept {
  try {
    GameEntry src, dst;
    if (!Located(from, true, LastLink::kFollow, &src) || src.name == ".") return false;
    if (!Located(to, false, LastLink::kKeep, &dst) || dst.name == ".") return false;
    if (dst.exists && !overwrite) return false;
    // A named pipe as the source would hold the game until something wrote
    // into it: only a regular file is copied.
    const int fd = OpenRegularFileAt(src.folder.Get(), src.name.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::string bytes;
    bool ok = true;
    char chunk[65536];
    while (ok) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      // Zero is the end of the file and leaves `ok` true; an error clears it, so a partly read
      // source is never written out.
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    // Through a temporary and a rename: a copy cut short never leaves half
    // a file in the destination's place.
    return ok && SvcWriteFileAtomic(to, bytes.data(), bytes.size());
  } catch (...) {
    return false;
  }
}

bool SvcPathStaysInside(const char* folder, const char* relPath) noexcept {
  if (!folder || !relPath) return false;
  try {
    return StaysBeneath(folder, relPath);
  } catch (...) {
    return false;
  }
}

// Answers a handle for the write, flush and close calls, or a negative errno value. Any mode but
// append empties an existing file.
intptr_t SvcOpenWriteFile(const char* path, int mode) noexcept {
  if (!path) return -EINVAL;
  try {
    GameEntry e;
    if (!LocateGamePath(path, false, LastLink::kKeep, &e)) return -ENOENT;
    if (e.name == ".") return -EISDIR;
    const int flags = O_WRONLY | O_CREAT | (mode == kSvcWriteAppend ? O_APPEND : O_TRUNC);
    const int fd = OpenRegularFileAt(e.folder.Get(), e.name.c_str(), flags);
    // The opener may refuse a file without setting errno; the answer must still be negative.
    if (fd < 0) return errno > 0 ? -errno : -EIO;
    return static_cast<intptr_t>(Writes().Add(fd));
  } catch (...) {
    return -ENOMEM;
  }
}

// Answers `n` or -1, never a partial count. If the system takes 60 of 100 bytes, the next pass
// offers the other 40. After -1 some bytes may already be in the file.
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
  // The handle leaves the table before the close, so closing it twice answers -1 and cannot hit a
  // descriptor number that has since been reused.
  const std::optional<int> fd = f > 0 ? Writes().Take(static_cast<uint64_t>(f)) : std::nullopt;
  return fd && ::close(*fd) == 0 ? 0 : -1;
}
