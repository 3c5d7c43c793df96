#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/path_resolve.h"

namespace narv::platform {
namespace {

// The errno of an entry of this type that is refused; 0 for a regular file.
int RefusalOf(mode_t type) {
  if (S_ISREG(type)) return 0;
  return S_ISDIR(type) ? EISDIR : ENXIO;
}

}  // namespace

bool IsSpecialEntryAt(int dir, const char* name) {
  struct stat st;
  if (!name || ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return !S_ISLNK(st.st_mode) && RefusalOf(st.st_mode) != 0;
}

int OpenRegularFileAt(int dir, const char* name, int flags, mode_t mode, struct stat* opened) {
  if (!name) {
    errno = EINVAL;
    return -1;
  }
  // The look before the open spares a device the open itself; the check of
  // the descriptor catches an entry swapped in between.
  struct stat st;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) {
    if (const int refused = RefusalOf(st.st_mode)) {
      errno = refused;
      return -1;
    }
  }
  const int fd = ::openat(dir, name, flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  int refused = ::fstat(fd, &st) == 0 ? RefusalOf(st.st_mode) : errno;
  // Of the flags given, the file status flags the descriptor can change are
  // set again, without the one that kept the open from waiting.
  if (refused == 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) refused = errno ? errno : EIO;
  if (refused != 0) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  if (opened) *opened = st;
  return fd;
}

int OpenGameFileForReading(const char* path, struct stat* opened) {
  if (!path) return -1;
  try {
    GameEntry e;
    if (!LocateGamePath(path, true, LastLink::kFollow, &e)) return -1;
    return OpenRegularFileAt(e.folder.Get(), e.name.c_str(), O_RDONLY, 0644, opened);
  } catch (...) {
    return -1;
  }
}

}  // namespace narv::platform
