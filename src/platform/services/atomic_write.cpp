#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/services_write.h"

bool SvcWriteFileAtomic(const char* path, const void* data, size_t size) noexcept {
  if (!path || !*path || (!data && size)) return false;
  try {
    const std::string target = path;
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + ".narv-write-XXXXXX";
    const int fd = ::mkstemp(temp.data());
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
    // mkstemp makes the file private; a replaced file should read like any
    // other file the program writes.
    if (ok) ok = ::fchmod(fd, 0644) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
  } catch (...) {
    return false;
  }
}
