#include "data/full_path.h"

#include "platform/services.h"

namespace narv {
namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Appends the components of `path` to `out`, which is "/" or a full path
// without a trailing separator.
void AppendComponents(std::string& out, std::string_view path) {
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view comp = path.substr(pos, end - pos);
    pos = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      const size_t cut = out.find_last_of('/');
      out.erase(cut == 0 || cut == std::string::npos ? 1 : cut);
      continue;
    }
    if (out.back() != '/') out += '/';
    out.append(comp);
  }
}
}  // namespace

std::string ConvertFullPath(std::string_view path, std::string_view currentDirectory) {
  std::string out = "/";
  if (path.empty() || !IsSeparator(path[0])) AppendComponents(out, currentDirectory);
  AppendComponents(out, path);
  return out;
}

std::string ConvertFullPath(const char* path, const char* currentDirectory) {
  // Relative game paths count from the game folder, as the platform takes
  // them, even while start-up stands in the data folder.
  const std::string cwd = currentDirectory ? std::string(currentDirectory) : SvcExeFolder();
  return ConvertFullPath(std::string_view(path ? path : ""), cwd);
}

}  // namespace narv
