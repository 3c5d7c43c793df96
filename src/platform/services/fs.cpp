/*
 * Keeps the game's base folder and answers path questions about the process. SvcSetExeFolder
 * stores the folder under a mutex and then makes it the root for game paths. SvcExeFolder gives it
 * back, or the current directory as long as it is empty. The functions that return a path answer
 * an empty string on failure.
 */
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/dx.h"
#include "platform/files/path_resolve.h"
#include "platform/services.h"

namespace {
std::mutex g_folderMutex;
std::string g_exeFolder;
}  // namespace

void SvcSetExeFolder(const std::string& folder) noexcept {
  try {
    {
      std::lock_guard<std::mutex> lock(g_folderMutex);
      g_exeFolder = folder;
    }
    // Every game path is resolved beneath this folder from now on.
    narv::platform::SetGameRoot(folder);
  } catch (...) {
  }
}

std::string SvcExeFolder() noexcept {
  try {
    {
      std::lock_guard<std::mutex> lock(g_folderMutex);
      if (!g_exeFolder.empty()) return g_exeFolder;
    }
    return SvcGetCurrentDirectory();
  } catch (...) {
    return {};
  }
}

std::string SvcExePath() noexcept {
  try {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length must come from its result.
    return std::string(buf, static_cast<size_t>(n));
  } catch (...) {
    return {};
  }
}

bool SvcSetCurrentDirectory(const char* dir) noexcept { return dir && ::chdir(dir) == 0; }

std::string SvcGetCurrentDirectory() noexcept {
  try {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return {};
    return buf;
  } catch (...) {
    return {};
  }
}
