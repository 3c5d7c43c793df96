// Loose-file reads and writes over POSIX descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dx_files.h"
#include "platform/files/keyed_table.h"
#include "platform/files/path_resolve.h"
#include "platform/files/range_reads.h"
#include "platform/files/regular_file.h"

namespace narv::platform {
namespace {

// Keeps each open file as a descriptor with its own position, in a table whose keys are the ids
// callers hold. Opening adds an entry, reads, writes and seeks work on it through With, and Close
// takes it out. With runs its callback under the table's one lock, so operations on different
// files also wait for each other, and a callback must not use the table again. Keys start at 1,
// which leaves 0 to mean a failed open.
struct OpenFile {
  int fd = -1;
  int64_t size = 0;
  int64_t pos = 0;
  bool write = false;
};

KeyedTable<OpenFile>& Files() {
  static KeyedTable<OpenFile> files;
  return files;
}

uintptr_t Add(const OpenFile& f) { return static_cast<uintptr_t>(Files().Add(f)); }

// Runs `fn` on the open file of the right direction; -1 when there is none.
template <class F>
auto With(uintptr_t id, bool write, F&& fn) -> decltype(fn(std::declval<OpenFile&>())) {
  // Stays -1 both for an unknown id and for a file open in the other direction.
  decltype(fn(std::declval<OpenFile&>())) result = -1;
  Files().With(id, [&](OpenFile& f) {
    if (f.write == write) result = fn(f);
  });
  return result;
}

// The direction is checked before Take, so closing with the wrong function leaves the file open.
// If two threads close the same id, Take gives the descriptor to one and the other gets -1.
int Close(uintptr_t id, bool write) {
  bool right = false;
  Files().With(id, [&](OpenFile& f) { right = f.write == write; });
  if (!right) return -1;
  const std::optional<OpenFile> f = Files().Take(id);
  return f && ::close(f->fd) == 0 ? 0 : -1;
}

}  // namespace
}  // namespace narv::platform

using namespace narv::platform;

uintptr_t DxFileOpenRead(const char* path, int64_t* size) noexcept {
  if (!path) return 0;
  try {
    struct stat st;
    const int fd = OpenGameFileForReading(path, &st);
    if (fd < 0) return 0;
    OpenFile f;
    f.fd = fd;
    f.size = st.st_size;
    if (size) *size = f.size;
    return Add(f);
  } catch (...) {
    return 0;
  }
}

int64_t DxFileRead(void* buf, int64_t n, uintptr_t id) noexcept {
  if (!buf || n < 0) return -1;
  return With(id, false, [&](OpenFile& f) -> int64_t {
    // Bounded by the size at the open: with size 100 and position 90, a request for 64 reads 10.
    // At the end it returns 0.
    const int64_t want = std::min(n, f.size - f.pos);
    if (want <= 0) return 0;
    const int64_t got = ReadPieces(f.fd, static_cast<char*>(buf), want, f.pos);
    if (got > 0) f.pos += got;
    return got;
  });
}

int DxFileSeek(uintptr_t id, int64_t pos) noexcept {
  return With(id, false, [&](OpenFile& f) {
    // Out-of-range positions are clamped, not refused: in a 100-byte file, 150 becomes 100 and -5
    // becomes 0.
    f.pos = std::clamp<int64_t>(pos, 0, f.size);
    return 0;
  });
}

int DxFileIdleCheck(uintptr_t id) noexcept {
  // Reads finish before DxFileRead returns, so an open file has none pending.
  return With(id, false, [](OpenFile&) { return 1; });
}

int DxFileCloseRead(uintptr_t id) noexcept { return Close(id, false); }

uintptr_t DxFileOpenWrite(const char* path) noexcept {
  if (!path) return 0;
  try {
    GameEntry e;
    if (!LocateGamePath(path, false, LastLink::kKeep, &e) || e.name == ".") return 0;
    const int dir = e.folder.Get();
    if (IsSpecialEntryAt(dir, e.name.c_str())) return 0;
    // The old entry goes first, so a symbolic link in its place is removed
    // rather than written through.
    if (::unlinkat(dir, e.name.c_str(), 0) != 0 && errno != ENOENT) return 0;
    // O_EXCL makes the open fail if another entry took the name after the unlink. The old file is
    // gone by then either way.
    const int fd = ::openat(dir, e.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    OpenFile f;
    f.fd = fd;
    f.write = true;
    return Add(f);
  } catch (...) {
    return 0;
  }
}

int DxFileSeekWrite(uintptr_t id, int64_t pos) noexcept {
  if (pos < 0) return -1;
  return With(id, true, [&](OpenFile& f) {
    f.pos = pos;
    return 0;
  });
}

int64_t DxFileWrite(const void* buf, int64_t n, uintptr_t id) noexcept {
  if (!buf || n < 0) return -1;
  return With(id, true, [&](OpenFile& f) -> int64_t {
    int64_t done = 0;
    while (done < n) {
      const ssize_t r = ::pwrite(f.fd, static_cast<const char*>(buf) + done, static_cast<size_t>(n - done), f.pos);
      // An interrupted write is retried at the same offset, and a short one goes on with the rest.
      // On a failure f.pos has already moved past the pieces written.
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return -1;
      done += r;
      f.pos += r;
    }
    return done;
  });
}

int DxFileCloseWrite(uintptr_t id) noexcept { return Close(id, true); }
