/*
 * Decides whether the game's data comes from one whole archive or from a data folder holding
 * several, checks their headers, and loads small archives into memory. DiscoverArchives probes the
 * whole archive first, searches the folder when only that exists, and on success hands extension,
 * key and priority to FileLayer. PreloadArchives looks for the whole archive or the folder by
 * itself and records what it loaded in g_Shell.preloadedArchives, which ReleasePreloadedArchives
 * works through. Both folder searches change the current directory and then set it to
 * g_Shell.exeFolder.
 */
#include "shell/archive_discovery.h"

#include <algorithm>
#include <cstdint>

#include "catalogue/message_catalogue.h"
#include "data/archive_directory.h"
#include "data/archive_key_file.h"
#include "data/data_file.h"
#include "data/file_layer.h"
#include "data/full_path.h"
#include "data/text_helpers.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/services_files.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"

namespace narv {

namespace {

bool InsideGameFolder(const std::string& path) {
  const std::string game = ConvertFullPath(SvcExeFolder().c_str(), "/");
  const std::string full = ConvertFullPath(path.c_str());
  // The match must end at a separator: with the game in /a/game, /a/game/Data passes but
  // /a/game2/Data does not. The game folder itself fails, being no longer than the prefix.
  return full.size() > game.size() && full.compare(0, game.size(), game) == 0 &&
         (game == "/" || full[game.size()] == '/');
}

void Box(const char* key, const std::string& a, const std::string* b = nullptr) {
  const std::string text = b ? FormatMessageText(LocalizeMessage(key), a.c_str(), b->c_str())
                             : FormatMessageText(LocalizeMessage(key), a.c_str());
  SvcMessageBox(nullptr, text.c_str(), "Error!", kSvcButtonsOk);
}

constexpr const char* kMissingFolder = "以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s";
constexpr const char* kUnreadable = "以下のゲームデータの読み込みに失敗しました。起動を中止します。\r\n\r\n %s";
constexpr const char* kKindsDiffer =
    "以下の2つの暗号化データの種類が異なります。\r\n暗号化のバージョンが統一されていなければデータを読み込むことはでき"
    "ません。\r\n起動を中断します。\r\n\r\n %s\r\n\r\n %s";
constexpr const char* kUnknownKind =
    "以下の暗号化データは、現在の Engine.exe では\r\n動作させられない未知のバージョンのため読み込めません。\r\n起動を中"
    "断します。\r\n\r\n %s";
constexpr const char* kTooOld =
    "以下の暗号化データは、古すぎるフォーマットのため\r\n読み込むことができませんでした。\r\n起動を中断します。\r\n\r\n %s";
constexpr const char* kNotGameData =
    "以下のゲームデータが古すぎるバージョンで読み込めないか、\r\nゲームデータと認識できませんでした。起動を中止します。"
    "\r\n\r\n %s";

std::string WithoutLastChar(const std::string& s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

}  // namespace

int ArchiveProbe(const std::string& path) {
  if (!InsideGameFolder(path)) return -1;
  int64_t size = 0;
  const uintptr_t f = DxFileOpenRead(path.c_str(), &size);
  if (!f) {
    // For a missing x/Data.ext the folder x/Data is looked for; a path without a dot is tested as
    // it stands.
    const size_t dot = path.rfind('.');
    const std::string folder = dot == std::string::npos ? path : path.substr(0, dot);
    return SvcPathExists(folder.c_str()) ? 0 : -1;
  }
  // Zeroed first, so a file shorter than 64 bytes reads as zeros past its end and an empty one
  // fails the signature test.
  uint8_t head[64] = {};
  DxFileRead(head, std::min<int64_t>(size, 64), f);
  DxFileCloseRead(f);
  if (head[0] != 'D' || head[1] != 'X') return -2;
  if ((head[2] | head[3] << 8) != 8) return 9;
  // Low byte first: bytes 44 and 1 give 44 + 1 * 256 = 300, which returns 11.
  const uint32_t kind = (uint32_t(head[46]) | uint32_t(head[47]) << 8);
  switch (kind) {
    case 0: return 10;
    case 300: return 11;
    case 314: return 12;
    default: return -3;
  }
}

bool DiscoverArchives() {
  g_ArchiveExtension = std::string(kDefaultArchiveSuffix);
  // The extension is passed by pointer and goes into the path below, so this lookup comes before
  // the path is built. The later call with 0 leaves key as it was set here.
  const std::string key = FindArchiveKeyFile(-1, g_RunSettings.dataFolder, &g_ArchiveExtension);
  const std::string whole = g_Shell.exeFolder + WithoutLastChar(g_RunSettings.dataFolder) + g_ArchiveExtension;
  int r = ArchiveProbe(whole);
  std::string shown = whole;
  if (r == -1) {
    Box(kMissingFolder, g_Shell.exeFolder + g_RunSettings.dataFolder);
    return false;
  }
  if (r == -3) {
    Box(kUnreadable, whole);
    return false;
  }
  if (r == 0) {
    FindArchiveKeyFile(0, g_RunSettings.dataFolder, &g_ArchiveExtension);
    SvcSetCurrentDirectory(g_RunSettings.dataFolderPath.c_str());
    int kind = 0;
    std::string kindName, last;
    DxFileInfo info;
    // Full paths: game paths count from the game folder, wherever the
    // current folder is.
    const intptr_t search = DxFileFindFirst((g_RunSettings.dataFolderPath + "*" + g_ArchiveExtension).c_str(), &info);
    bool stop = false;
    // A search handle of -1 skips the loop, so DxFileFindNext never gets it.
    for (int more = search == -1 ? -1 : 0; more == 0 && !stop; more = DxFileFindNext(search, &info)) {
      if (info.directory) continue;
      last = info.name;
      r = ArchiveProbe(g_RunSettings.dataFolderPath + info.name);
      if (r >= 10) {
        // kind is 0 until the first recognised archive, and later ones must match it: a 10
        // followed by a 12 ends the search with both names shown.
        if (kind != 0 && kind != r) {
          Box(kKindsDiffer, kindName, &info.name);
          stop = true;
        }
        kind = r;
        kindName = info.name;
      } else if (r == -3) {
        Box(kUnknownKind, info.name);
        stop = true;
      } else if (r == 9) {
        Box(kTooOld, info.name);
        stop = true;
      }
    }
    if (search != -1) DxFileFindClose(search);
    // Done before the stop test, so the failing return also leaves the current directory at the
    // executable's folder.
    SvcSetCurrentDirectory(g_Shell.exeFolder.c_str());
    if (stop) return false;
    if (last.empty()) r = 0;
    shown = g_RunSettings.dataFolder + last;
  }
  if (r == -2 || r == 9) {
    Box(kNotGameData, shown);
    return false;
  }
  // The key string comes from the key file beside the game; archives of
  // every kind are read with it (an empty one when there is no key file).
  FileLayer::SetArchiveExtension(g_ArchiveExtension.empty() ? "" : g_ArchiveExtension.c_str() + 1);
  FileLayer::SetArchiveKey(key.c_str());
  FileLayer::SetArchivePriority(0);
  return true;
}

void PreloadArchives() {
  g_Shell.preloadedArchives.clear();
  // With 4000000000 bytes available the share is 2400000000; with 8000000000 it is 4800000000,
  // which the cap then lowers to 3145728000.
  uint64_t budget = static_cast<uint64_t>(static_cast<double>(SvcAvailablePhysicalMemory()) * kPreloadMemoryShare);
  budget = std::min(budget, kPreloadBudgetCap);
  const std::string fixed = std::string(kDefaultArchiveSuffix);
  // budget is captured by reference, so each test sees what earlier archives left of it. The upper
  // limits are strict: an archive of exactly 134217728 bytes is left out, as is one equal to the
  // budget.
  auto fits = [&](int64_t size) { return size > 0 && size < kPreloadMaxArchiveSize && budget > uint64_t(size); };
  // The slash of a folder such as Data/ turns into the suffix. This is the default suffix, not
  // g_ArchiveExtension.
  const std::string whole = g_Shell.exeFolder + ReplaceAll(g_RunSettings.dataFolder, "/", fixed);
  if (InsideGameFolder(whole) && SvcPathExists(whole.c_str())) {
    const int64_t size = FileLayer::GetFileSize(whole.c_str());
    if (fits(size) && ArchiveDirectory::PreloadArchive(whole.c_str(), 0) >= 0) g_Shell.preloadedArchives.push_back(whole);
    // Once the whole archive exists the folder is not searched, even if that archive did not fit
    // or its preload failed.
    return;
  }
  if (!SvcSetCurrentDirectory(g_RunSettings.dataFolderPath.c_str())) return;
  std::vector<std::string> names;
  DxFileInfo info;
  const intptr_t search = DxFileFindFirst((g_RunSettings.dataFolderPath + "*" + fixed).c_str(), &info);
  for (int more = search == -1 ? -1 : 0; more == 0; more = DxFileFindNext(search, &info)) {
    if (!info.directory) names.push_back(info.name);
  }
  if (search != -1) DxFileFindClose(search);
  for (const std::string& name : names) {
    const std::string path = g_RunSettings.dataFolderPath + name;
    const int64_t size = FileLayer::GetFileSize(path.c_str());
    if (!fits(size)) continue;
    // Charged before the preload, so a failed one still uses up its part of the budget.
    budget -= static_cast<uint64_t>(size);
    if (ArchiveDirectory::PreloadArchive(path.c_str(), 0) >= 0) g_Shell.preloadedArchives.push_back(path);
    DxProcessMessages();
  }
  SvcSetCurrentDirectory(g_Shell.exeFolder.c_str());
}

void ReleasePreloadedArchives() {
  // The list holds just the paths whose preload returned 0 or more, so each release pairs with a
  // preload that succeeded.
  for (const std::string& path : g_Shell.preloadedArchives) ArchiveDirectory::ReleaseArchive(path.c_str());
  g_Shell.preloadedArchives.clear();
}

}  // namespace narv
