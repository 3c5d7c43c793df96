#include "shell/private_fonts.h"

#include <string>
#include <vector>

#include "data/file_layer.h"
#include "platform/services.h"
#include "platform/services_fonts.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

namespace narv {
namespace {
// Names of the plain files in the folder that match the pattern, in the
// order the search gives them.
std::vector<std::string> FilesMatching(const std::string& folder, const char* pattern) {
  std::vector<std::string> names;
  FileInfo info;
  const intptr_t search = FileLayer::FindFirst((folder + pattern).c_str(), &info);
  if (search == -1) return names;
  do {
    if (!info.directory) names.push_back(info.name);
  } while (FileLayer::FindNext(search, &info) == 0);
  FileLayer::FindClose(search);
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
