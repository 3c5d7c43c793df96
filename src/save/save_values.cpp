#include "save/save_values.h"

#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/path_helpers.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "platform/services_files.h"
#include "save/save_manager.h"
#include "state/game_state.h"

namespace narv {
namespace {

constexpr const char* kNegativeSlotRead = "ERROR -1番目以下のデータを読みに行っています";
constexpr const char* kCannotCreate =
    "エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください";

// A save holds no running event: the IDs relative to one have nothing to
// name there.
bool NamesRunningMapEvent(int32_t id) { return id >= 1'100'000 && id <= 1'199'999; }
bool NamesRunningCommonEvent(int32_t id) { return id >= 1'600'000 && id <= 1'699'999; }

// The cached snapshot of the save, read from its file when the cache does
// not hold it yet; null when there is no readable save.
SaveSnapshot* CachedSave(int32_t slot, const std::string& baseName) {
  if (!g_SaveManager.LoadSaveFile(slot, LoadMode::kCache, baseName)) return nullptr;
  const std::string path = SavePath(slot, baseName);
  if (path.empty()) return nullptr;
  return &g_SaveManager.Snapshots[path];
}

// Makes the folders of the save and the file itself, so that a save that
// cannot be created is reported when the value is written rather than lost
// silently at the flush. An existing file keeps its bytes: the flush
// replaces it whole.
void CreateSaveFile(const std::string& path) {
  const std::string folder = GetExeFolder();
  const std::string relative = path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
  CreateFolderPath(relative, folder);
  const intptr_t f = SvcOpenWriteFile(path.c_str(), kSvcWriteAppend);
  if (f <= 0) {
    ReportError(false, LocalizeMessage(kCannotCreate), path, FormatEventLocation());
    return;
  }
  SvcCloseFile(f);
}

// A save that does not exist or cannot be read starts over: every part
// fresh, its variables sized from the running game and linked to the
// snapshot's own system state, and a variable database without types.
void BuildSaveFromNothing(SaveSnapshot& save, const std::string& path) {
  save.Map = MapState();
  save.Variables = VariableStore();
  save.Player = Game_Player();
  save.System = SystemState();
  save.Pictures = PictureList();
  save.VariableDb = Database();
  save.Variables.AttachSystemState(&save.System);
  CreateSaveFile(path);
}

// The snapshot a write goes to, built from nothing when the cache holds no
// content of the file; null when the save has no path, or when its file
// failed its checks and could not be renamed aside (refused with a report:
// a save built from nothing would replace it at the flush).
SaveSnapshot* SaveForWrite(int32_t slot, const std::string& baseName, std::string& path) {
  g_SaveManager.LoadSaveFile(slot, LoadMode::kCache, baseName);
  path = SavePath(slot, baseName);
  if (path.empty()) return nullptr;
  if (g_SaveManager.RefuseWriteOverKeptFile(path, true)) return nullptr;
  SaveSnapshot& save = g_SaveManager.Snapshots[path];
  if (!g_SaveManager.CachedValid[path]) BuildSaveFromNothing(save, path);
  return &save;
}

// The path's snapshot now holds newer content than its file.
void MarkWritten(const std::string& path) {
  g_SaveManager.DeferredWrites[path] = 1;
  g_SaveManager.KnownAbsent[path] = false;
  g_SaveManager.CachedValid[path] = true;
}

}  // namespace

int32_t ReadSavedVariable(int32_t slot, int32_t id, const std::string& baseName) {
  if (slot < 0) return 0;
  if (NamesRunningMapEvent(id) || NamesRunningCommonEvent(id)) return 0;
  SaveSnapshot* save = CachedSave(slot, baseName);
  if (!save) return 0;
  return save->Variables.ReadInt(id, &save->VariableDb);
}

std::string ReadSavedString(int32_t slot, int32_t id, const std::string& baseName) {
  if (slot < 0) return LocalizeMessage(kNegativeSlotRead);
  if (NamesRunningCommonEvent(id)) return {};
  SaveSnapshot* save = CachedSave(slot, baseName);
  if (!save) return {};
  return save->Variables.ReadString(id, &save->VariableDb);
}

void WriteSavedVariable(int32_t slot, int32_t id, int32_t value, const std::string& baseName) {
  if (NamesRunningMapEvent(id) || NamesRunningCommonEvent(id)) return;
  if (slot < 0) return;
  std::string path;
  SaveSnapshot* save = SaveForWrite(slot, baseName, path);
  if (!save) return;
  save->Variables.WriteInt(id, value, &save->VariableDb);
  MarkWritten(path);
}

void WriteSavedString(int32_t slot, int32_t id, const std::string& value, const std::string& baseName) {
  if (NamesRunningCommonEvent(id)) return;
  if (slot < 0) return;
  std::string path;
  SaveSnapshot* save = SaveForWrite(slot, baseName, path);
  if (!save) return;
  save->Variables.WriteString(id, &save->VariableDb, value);
  MarkWritten(path);
}

void FlushDeferredSaves() {
  // A report made while a save is written may flush again: that inner
  // flush finds the walk under way and leaves the rest to it.
  static bool flushing = false;
  if (flushing) return;
  flushing = true;
  struct Lower {
    ~Lower() { flushing = false; }
  } lower;
  SaveManager& m = g_SaveManager;
  std::vector<std::string> marked;
  for (const auto& [path, mark] : m.DeferredWrites) {
    if (mark == 1) marked.push_back(path);
  }
  // In byte order of the paths. A write that fails is reported once and
  // its mark goes with the others: trying again every frame would cost a
  // whole write each time for a file that cannot be written. The snapshot
  // keeps the values, so the next write into the same save brings them to
  // the file with it.
  // A mark whose snapshot is gone has nothing to write: writing it would put
  // a fresh, empty save over the file.
  for (const std::string& path : marked) {
    if (m.Snapshots.count(path) != 0) m.WriteSaveFile(true, path);
  }
  m.DeferredWrites.clear();
}

std::string FoldSaveNameBackslashes(std::string name) {
  static const std::string kEscapedBackslash("\x01\x02\x01", 3);
  for (size_t at = name.find(kEscapedBackslash); at != std::string::npos; at = name.find(kEscapedBackslash, at + 1)) {
    name.replace(at, kEscapedBackslash.size(), 1, '\\');
  }
  for (size_t at = name.find("\\\\"); at != std::string::npos; at = name.find("\\\\", at)) name.erase(at, 1);
  return name;
}

}  // namespace narv
