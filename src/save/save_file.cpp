#include "save/save_file.h"

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/path_helpers.h"
#include "data/scrambler.h"
#include "data/text_helpers.h"
#include "platform/services.h"
#include "platform/services_files.h"
#include "platform/services_write.h"
#include "state/run_settings.h"

namespace narv {
namespace {

SaveFreeSpaceProbe g_DiskFreeSpace;
SaveFreeSpaceProbe* g_FreeSpaceProbe = &g_DiskFreeSpace;

long long FreeSpaceAt(const std::string& path) { return CurrentSaveFreeSpaceProbe().FreeBytes(path); }

constexpr const char* kWriteOverKeptFile = "エラー：読み込めずに残したセーブデータ「%s」には書き込めません";

// The longest relative save name, its terminating zero included.
constexpr size_t kSaveNameBufferSize = 260;

// The frame and the parts in file order; the same walk measures and writes.
void WriteSaveFrame(SaveWriter& out, SaveSnapshot& snapshot) {
  out.Seek(kSaveHeaderSize);
  out.WriteByte(kSaveStartMarker);
  WriteSaveHeader(out);
  SaveParts parts = PartsOf(snapshot);
  WriteSaveParts(out, parts);
  // The save-exists value is not part of the file, but a snapshot that
  // was written stands for one.
  snapshot.System.saveLoadResult = 1;
  out.WriteByte(kSaveEndMarker);
}

bool RefusedName(const std::string& name) {
  if (name.find(':') != std::string::npos || name.find("..") != std::string::npos) return true;
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  return name.size() >= kSaveNameBufferSize;
}

}  // namespace

SaveParts PartsOf(SaveSnapshot& snapshot) {
  SaveParts parts;
  parts.map = &snapshot.Map;
  parts.system = &snapshot.System;
  parts.variables = &snapshot.Variables;
  parts.player = &snapshot.Player;
  parts.pictures = &snapshot.Pictures;
  parts.variableDb = &snapshot.VariableDb;
  return parts;
}

bool WriteSaveHeader(SaveWriter& out) {
  const std::string& title = g_BasicData.String(kStringTitle);
  // The u16 length counts the terminating zero; a title too long for it is
  // cut, so that the length always says what follows.
  const size_t kept = title.size() < 0xFFFE ? title.size() : 0xFFFE;
  const int length = static_cast<int>(kept) + 1;
  out.WriteInt16(static_cast<int16_t>(static_cast<uint16_t>(length)));
  for (size_t i = 0; i < kept; ++i) out.WriteByte(static_cast<uint8_t>(title[i]));
  out.WriteByte(0);
  out.WriteInt16(kSaveFormatVersion);
  return true;
}

std::vector<uint8_t> LayOutSaveFile(SaveSnapshot& snapshot) {
  SaveWriter measure(SaveWriter::Mode::kMeasure);
  WriteSaveFrame(measure, snapshot);
  const int length = measure.Position();
  SaveWriter out(std::vector<uint8_t>(static_cast<size_t>(length), 0));
  WriteSaveFrame(out, snapshot);
  std::vector<uint8_t> file = out.TakeBytes();
  file.resize(static_cast<size_t>(out.Position()));
  return file;
}

void ScrambleSaveFile(std::vector<uint8_t>& file, const std::string& pathForMessages) {
  // The platform's time, so that a headless run on its virtual clock writes
  // the same bytes every time.
  SeedRuntimeRand(static_cast<uint32_t>(SvcTimeSeconds()));
  uint8_t key[3];
  for (uint8_t& k : key) k = static_cast<uint8_t>((RuntimeRand() >> 4) & 0xFF);
  // An all-zero key would leave the body plain; one more draw, untested.
  if (key[0] == 0 && key[1] == 0 && key[2] == 0) {
    for (uint8_t& k : key) k = static_cast<uint8_t>((RuntimeRand() >> 4) & 0xFF);
  }
  uint8_t check = 0;
  ScrambleDataBuffer(file.data(), kSaveHeaderSize, file.size(), 3, key, -1, &check, pathForMessages.c_str());
  for (int i = 0; i < kSaveHeaderSize; ++i) file[static_cast<size_t>(i)] = static_cast<uint8_t>((RuntimeRand() >> 8) & 0xFF);
  for (size_t k = 0; k < 3; ++k) file[kSaveKeyAt[k]] = key[k];
  file[kSaveCheckAt] = check;
  file[kSaveZeroAt] = 0;
  file[kSaveTextFormAt] = kSaveTextIsUtf8;
}

bool SaveManager::RefuseWriteOverKeptFile(const std::string& fullPath, bool report) {
  if (KeptInPlace.count(fullPath) == 0) return false;
  if (report) {
    ReportError(false, FormatMessageText(LocalizeMessage(kWriteOverKeptFile), fullPath.c_str()),
                CurrentEventLocation(), "");
  }
  return true;
}

bool SaveManager::WriteSaveFile(bool reportErrors, const std::string& fullPath) {
  auto found = Snapshots.find(fullPath);
  if (found == Snapshots.end()) return false;
  // A file that failed its checks and could not be renamed aside holds what
  // is left of a save: a new one never replaces it.
  if (RefuseWriteOverKeptFile(fullPath, reportErrors)) return false;
  std::vector<uint8_t> file = LayOutSaveFile(found->second);
  ScrambleSaveFile(file, fullPath);

  const std::string gameFolder = GetExeFolder();
  const std::string relative =
      fullPath.compare(0, gameFolder.size(), gameFolder) == 0 ? fullPath.substr(gameFolder.size()) : fullPath;
  CreateFolderPath(relative, gameFolder);

  // Room for the file less the slack a load allows after its end.
  const long long free = FreeSpaceAt(fullPath);
  if (free >= 0 && free < static_cast<long long>(file.size()) - kSaveTrailingSlack) {
    if (reportErrors) {
      ReportError(true, LocalizeMessage("セーブ処理エラー：ハードディスク容量が足りませんでした"),
                  LocalizeMessage("不要なデータを削除して、ファイル容量を増やしてください"), CurrentEventLocation());
    }
    return false;
  }

  // A temporary file beside the save, flushed and renamed over it: a crash
  // or a full disk leaves the old save or the new one, never half of one.
  if (!SvcWriteFileAtomic(fullPath.c_str(), file.data(), file.size())) {
    if (reportErrors) {
      ReportError(false,
                  LocalizeMessage("エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"),
                  fullPath, CurrentEventLocation());
    }
    return false;
  }
  CachedValid[fullPath] = true;
  KnownAbsent[fullPath] = false;
  DeferredWrites[fullPath] = 0;
  return true;
}

void SaveSnapshot::TakeRunningGame() {
  Variables = g_VariableStore;
  System = g_SystemState;
  Map = g_MapState;
  Player = g_Player;
  Pictures = g_PictureList;
  VariableDb = g_VariableDb;
  LinkOwnSystem();
}

bool SaveGame(int slot, const std::string& baseName) {
  if (CurrentSaveHost().ReplayActive()) return true;

  const std::string relative = SavePath(slot, baseName).substr(GetExeFolder().size());
  if (RefusedName(relative) || !SaveNameIsContained(relative)) {
    if (g_RunSettings.testPlay) {
      ReportError(true,
                  LocalizeMessage("[セーブ処理] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                  LocalizeMessage("ゲームフォルダ外部にはファイル出力できません。"), CurrentEventLocation());
    }
    return false;
  }
  const std::string path = GetExeFolder() + relative;
  auto it = g_SaveManager.Snapshots.try_emplace(path).first;
  it->second.TakeRunningGame();
  // After the copy: the save keeps the slot number of the save before it.
  g_SystemState.currentSaveNumber = slot;
  return g_SaveManager.WriteSaveFile(true, path);
}

long long SaveFreeSpaceProbe::FreeBytes(const std::string& path) { return SvcFreeDiskSpace(path.c_str()); }

SaveFreeSpaceProbe& CurrentSaveFreeSpaceProbe() { return *g_FreeSpaceProbe; }
void SetSaveFreeSpaceProbe(SaveFreeSpaceProbe* probe) { g_FreeSpaceProbe = probe ? probe : &g_DiskFreeSpace; }

}  // namespace narv
