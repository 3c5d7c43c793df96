#include "shell/private_fonts.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/file_layer.h"
#include "platform/services.h"
#include "platform/services_fonts.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

namespace narv {
namespace {
// Archive names and folder names match without regard to ASCII case.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Adds the names of the plain files the search finds that `names` lacks.
void AddFound(intptr_t (*findFirst)(const char*, FileInfo*), int (*findNext)(intptr_t, FileInfo*),
              int (*findClose)(intptr_t), const std::string& pattern, std::vector<std::string>* names) {
  FileInfo info;
  const intptr_t search = findFirst(pattern.c_str(), &info);
  if (search == -1) return;
  do {
    if (info.directory) continue;
    const auto same = [&](const std::string& n) { return SameName(n, info.name); };
    if (std::none_of(names->begin(), names->end(), same)) names->push_back(info.name);
  } while (findNext(search, &info) == 0);
  findClose(search);
}

// Names of the plain files in the folder that match the pattern: those on
// disk in the order the search gives them, then those an archive standing
// for the folder holds besides. An archive answers a search of its folder
// alone, so fonts left loose beside it are looked for on disk.
std::vector<std::string> FilesMatching(const std::string& folder, const char* pattern) {
  std::vector<std::string> names;
  const StreamFunctionTable& loose = FileLayer::LooseFileBinding();
  AddFound(loose.findFirst, loose.findNext, loose.findClose, folder + pattern, &names);
  AddFound(&FileLayer::FindFirst, &FileLayer::FindNext, &FileLayer::FindClose, folder + pattern, &names);
  return names;
}

void RegisterIn(const std::string& folder, const std::string& listPrefix) {
  for (const char* pattern : {"*.ttf", "*.ttc"}) {
    for (const std::string& name : FilesMatching(folder, pattern)) {
      g_Shell.fontFiles.Add(listPrefix + name);
      SvcAddPrivateFont((folder + name).c_str());
    }
  }
}
}  // namespace

void RegisterPrivateFonts() {
  g_Shell.fontFiles.Clear();
  RegisterIn(g_Shell.exeFolder, "");
  RegisterIn(g_RunSettings.dataFolderPath, g_RunSettings.dataFolder);
}

void UnregisterPrivateFonts() {
  for (const std::string& rel : g_Shell.fontFiles.Files()) SvcRemovePrivateFont((g_Shell.exeFolder + rel).c_str());
}

}  // namespace narv
