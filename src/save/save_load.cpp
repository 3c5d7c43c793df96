#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/path_helpers.h"
#include "data/scrambler.h"
#include "data/text_helpers.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "map/map_state.h"
#include "message/message_resources.h"
#include "screen/graphic_cache.h"
#include "platform/dx.h"
#include "platform/services_files.h"
#include "save/save_file.h"
#include "save/save_parts.h"
#include "screen/transitions.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr const char* kDamagedSave = "セーブデータが破損しています、.brokenファイルに置き換えました";
constexpr const char* kCheckByteDiffers =
    "ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。";
constexpr const char* kDamagedKeptInPlace =
    "セーブデータ「%s」が破損していますが、ファイル名を変更できませんでした。このファイルには書き込みません";
constexpr const char* kRefusedKeptInPlace = "ファイル「%s」のファイル名を変更できませんでした。このファイルには書き込みません";
constexpr const char* kNoVariableDbRefused =
    "マップならびに可変DB情報が保存されていないセーブデータ「%s」をロードしようとしました。ロードを中止します";
constexpr const char* kNoMapFileRefused = "セーブデータ「%s」のマップ（ID %d）のファイルがありません。ロードを中止します";

// The whole file by its full path; false when it cannot be opened.
bool ReadSaveBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  int64_t size = 0;
  const uintptr_t f = DxFileOpenRead(path.c_str(), &size);
  if (f == 0) return false;
  bytes->assign(static_cast<size_t>(std::max<int64_t>(0, size)), 0);
  int64_t got = 0;
  while (got < size) {
    const int64_t n = DxFileRead(bytes->data() + got, size - got, f);
    if (n <= 0) break;
    got += n;
  }
  bytes->resize(static_cast<size_t>(got));
  DxFileCloseRead(f);
  return true;
}

// The running game is put back to new before the save's state goes in, in
// the steps the title reload shares, with what sets a live load apart named
// at each step.
void PutRunningGameBackToNew() {
  // The music stops at once; the restart that follows the load plays what
  // the save names.
  g_SoundManager.Stop(kSoundBgm);
  g_SoundManager.Stop(kSoundBgs);
  g_SoundManager.SeQueueHandles.clear();
  g_SoundManager.SeQueueDelays.clear();
  g_SoundManager.SeQueueOptions.clear();
  DropAllImages(ImagesDropped::kImages);
  g_GameStateBlock.RestartPending = 1;
  // The map keeps its tile sets: the saved map is loaded with them.
  g_MapState.Reset();
  RenewMessageFonts(MadeFonts::kDeleted);
  g_SystemState = SystemState();
  ResetInterpreterForReload(MainInterpreter::kKept);
  g_Player = Game_Player();
  g_PictureList.Clear(true);
  // The save holds the variable database; the title reload loads it.
  g_VariableDb = Database();
  SaveHost& host = CurrentSaveHost();
  if (g_RunSettings.testPlay) host.ReloadCommonEvents();
  host.AdoptFrameSkip();
  LoadDatabases(false);
  BuildDatabaseNameIndex();
}

// Why a load was refused; each has its own report and rename.
enum class LoadOutcome { kGood, kShort, kDamaged, kDamagedEnd, kHeaderRefused, kCheckByte, kNoVariableDb, kNoMapFile };

// A file that has passed whole goes into the running game: put back to
// new, the parts' kept fields laid over it, then what the load adds beyond
// them. The replay record stands last in the file and is taken last, into
// the shell's live record; a save without one leaves that record as it is.
void TakeOverLoadedGame(KeptSaveParts& kept, const std::vector<uint8_t>& replayPart) {
  PutRunningGameBackToNew();
  SaveParts parts;
  parts.map = &g_MapState;
  parts.system = &g_SystemState;
  parts.variables = &g_VariableStore;
  parts.player = &g_Player;
  parts.pictures = &g_PictureList;
  parts.variableDb = &g_VariableDb;
  LaySavedParts(kept, parts);

  g_VariableStore.AttachSystemState(&g_SystemState);
  if (g_Player.ExtraBytes.empty()) g_Player.ExtraBytes.resize(1);
  g_Player.ExtraBytes[0] = static_cast<uint8_t>(g_SystemState.party.partyShadowNumber & 0xFF);
  g_MapState.refreshPending = 1;
  SetTransitionImage(g_GameStateBlock.transition, g_SystemState.TransitionSettingIndex, g_SystemState.TransitionSettingFrames,
                                      g_SystemState.TransitionSettingWait);
  const auto& fonts = g_SystemState.message.FontRequests;
  for (size_t i = 0; i < fonts.size(); ++i) SetFontSlot(static_cast<int>(i), fonts[i]);
  if (!g_RunSettings.testPlay) g_GameStateBlock.statusDisplayMode = -10;
  const std::vector<uint8_t> noRecord{kNoReplayRecord};
  SaveReader replay(replayPart.empty() ? noRecord : replayPart);
  CurrentSaveHost().ReadLiveReplay(replay);
}

}  // namespace

std::string RenameRefusedSave(const std::string& path, const std::string& suffix) {
  if (path.empty()) return {};
  std::string candidate = path + suffix;
  // A rename that fails for another reason than a taken name ends the
  // search; the count bounds a folder that answers every name as taken.
  for (int i = 0; i < 100; ++i, candidate += 'x') {
    if (SvcRenameFile(path.c_str(), candidate.c_str(), false)) return candidate;
    if (!SvcPathExists(candidate.c_str())) return {};
  }
  return {};
}

bool SaveManager::CheckSaveHeader(SaveReader& in) {
  int16_t length = 0;
  if (!in.ReadInt16(&length) || length < 0 || in.Remaining() < length) {
    in.Fail();
    return false;
  }
  std::string title;
  for (int i = 0; i < length; ++i) {
    uint8_t b = 0;
    in.ReadByte(&b);
    if (b == 0) {
      in.Seek(in.Position() + (length - i - 1));
      break;
    }
    title += static_cast<char>(b);
  }
  if (!in.TextIsUtf8()) {
    const int row = std::clamp(g_LocaleRow, 0, static_cast<int>(g_LocaleTable.size()) - 1);
    title = CodePageToUtf8KeepEscapes(title.c_str(), g_LocaleTable[static_cast<size_t>(row)]);
  }
  int16_t version = 0;
  if (!in.ReadInt16(&version)) {
    in.Fail();
    return false;
  }
  in.SetFormatVersion(version);
  const bool sameGame = title == g_BasicData.String(kStringTitle);
  if (sameGame && version <= kSaveFormatVersion) return true;

  const std::string renamed = RenameRefusedSave(LastFileName, ".anotherGame");
  if (renamed.empty()) KeptInPlace.insert(LastFileName);
  const std::string location =
      sameGame ? std::string(LocalizeMessage("新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n読み込めないためセーブファイル名を変更します。"))
               : FormatMessageText(LocalizeMessage("異なるゲーム「%s」のセーブデータをロードしようとしました。セーブファイル名を変更します"),
                                   title.c_str());
  // A file that could not be moved says so instead of naming a new name.
  ReportError(true, LocalizeMessage("【セーブエラー】"), location,
              renamed.empty() ? FormatMessageText(LocalizeMessage(kRefusedKeptInPlace), LastFileName.c_str())
                              : FormatMessageText(LocalizeMessage("ファイル 「%s」 を削除して下さい"), renamed.c_str()));
  return false;
}

// The parts into a snapshot: fields only, the replay record kept as its
// bytes, and the fields kept too where a live load will lay them over the
// running game.
void ReadSaveBody(SaveReader& in, SaveSnapshot& snapshot, KeptSaveParts* keep) {
  snapshot.Map.Reset();
  snapshot.Pictures.Clear(false);
  SaveParts parts = PartsOf(snapshot);
  parts.keep = keep;
  std::vector<uint8_t>* replay = &snapshot.Replay;
  parts.readReplay = [replay](SaveReader& r) {
    // The record's type is the shell's: its reader steps over it and
    // the snapshot keeps the bytes. A flag other than 1 keeps what the
    // snapshot had.
    const int start = r.Position();
    uint8_t flag = 0;
    if (!r.ReadByte(&flag)) return false;
    if (flag != 1) return true;
    r.Seek(start);
    if (!CurrentSaveHost().SkipReplay(r)) {
      r.Fail();
      return false;
    }
    replay->assign(r.Data() + start, r.Data() + r.Position());
    return true;
  };
  ReadSaveParts(in, parts);
}

bool SaveManager::LoadSaveFile(int slot, LoadMode mode, const std::string& baseName) {
  if (slot < 0) return false;
  const std::string path = SavePath(slot, baseName);
  const bool live = mode == LoadMode::kLive;
  if (mode == LoadMode::kCache) {
    if (CachedValid[path]) return true;
    if (KnownAbsent[path]) return false;
    // Reported when it was found; it stays as it was.
    if (KeptInPlace.count(path) != 0) return false;
  }
  const std::string relative = path.substr(GetExeFolder().size());
  if (!SaveNameIsContained(relative)) return false;

  LastFileName = path;
  std::vector<uint8_t> file;
  if (!ReadSaveBytes(path, &file)) {
    KnownAbsent[path] = true;
    KeptInPlace.erase(path);
    return false;
  }
  KnownAbsent[path] = false;

  // Everything is read and checked into a scratch snapshot first: nothing
  // of the cache or of the running game changes before the whole file has
  // passed.
  SaveSnapshot scratch;
  // A cached snapshot keeps its replay record when the file holds none; a
  // live load takes the file's own, or none.
  if (auto old = Snapshots.find(path); !live && old != Snapshots.end()) scratch.Replay = old->second.Replay;
  std::optional<KeptSaveParts> kept;
  LoadOutcome outcome = LoadOutcome::kGood;
  std::string damagedLocation;
  if (file.size() < static_cast<size_t>(kSaveHeaderSize) + 1) {
    outcome = LoadOutcome::kShort;
  } else {
    const uint8_t key[3] = {file[kSaveKeyAt[0]], file[kSaveKeyAt[1]], file[kSaveKeyAt[2]]};
    const uint8_t check = file[kSaveCheckAt];
    const bool plain = key[0] == 0 && key[1] == 0 && key[2] == 0;
    const bool utf8 = file[kSaveTextFormAt] == kSaveTextIsUtf8;
    if (!plain) ScramblePasses(file.data(), kSaveHeaderSize, file.size(), 3, key);
    SaveReader in(file);
    in.SetTextIsUtf8(utf8);
    in.Seek(kSaveHeaderSize);
    uint8_t start = 0;
    in.ReadByte(&start);
    if (start != kSaveStartMarker) {
      outcome = LoadOutcome::kDamagedEnd;
    } else if (!CheckSaveHeader(in)) {
      outcome = in.Failed() ? LoadOutcome::kShort : LoadOutcome::kHeaderRefused;
    } else {
      if (live) kept.emplace(in.FormatVersion());
      ReadSaveBody(in, scratch, kept ? &*kept : nullptr);
      uint8_t end = 0;
      if (in.Failed() || in.Position() < in.Size() - kSaveTrailingSlack) {
        outcome = LoadOutcome::kDamaged;
        damagedLocation = path;
      } else if (!in.ReadByte(&end)) {
        outcome = LoadOutcome::kShort;
      } else if (end != kSaveEndMarker) {
        outcome = LoadOutcome::kDamagedEnd;
      } else if (!plain && ByteSum(file.data(), kSaveHeaderSize, static_cast<size_t>(in.Position())) != check) {
        outcome = LoadOutcome::kCheckByte;
      } else if (live && scratch.VariableDb.tables.empty()) {
        outcome = LoadOutcome::kNoVariableDb;
      } else if (live && scratch.Map.currentMapId != MapState::kNoMapLoaded &&
                 !MapState::MapFileExists(scratch.Map.currentMapId)) {
        // A save on a map the game no longer has would end the game when
        // the running game loads that map; any other id the game has no map
        // file for, negative ones too, names no map either. Only a save made
        // before the first transfer holds no map id at all.
        outcome = LoadOutcome::kNoMapFile;
      }
    }
  }

  // A file that fails its checks is renamed aside; one that cannot be
  // moved keeps its name, and the report says so rather than naming a
  // ".broken" file that does not exist.
  const auto setAside = [this, &path] {
    if (!RenameRefusedSave(path, ".broken").empty()) return true;
    KeptInPlace.insert(path);
    return false;
  };
  switch (outcome) {
    case LoadOutcome::kGood:
      KeptInPlace.erase(path);
      break;
    case LoadOutcome::kShort:
      // Too short to be a save at all, or cut inside its header: the file
      // keeps its name. A refused header has renamed it and reported.
    case LoadOutcome::kHeaderRefused:
      Snapshots.insert_or_assign(path, SaveSnapshot());
      return false;
    case LoadOutcome::kDamaged:
    case LoadOutcome::kDamagedEnd: {
      Snapshots.insert_or_assign(path, SaveSnapshot());
      const bool moved = setAside();
      std::vector<uint8_t>().swap(file);
      const std::string location = outcome == LoadOutcome::kDamaged ? damagedLocation : "";
      ReportError(true,
                  moved ? std::string(LocalizeMessage(kDamagedSave))
                        : FormatMessageText(LocalizeMessage(kDamagedKeptInPlace), path.c_str()),
                  location, "");
      return false;
    }
    case LoadOutcome::kCheckByte: {
      // A sum that differs: renamed aside and refused with its box; the
      // game goes on.
      Snapshots.insert_or_assign(path, SaveSnapshot());
      const bool moved = setAside();
      std::vector<uint8_t>().swap(file);
      ReportError(true,
                  FormatMessageText(LocalizeMessage(moved ? kCheckByteDiffers : kDamagedKeptInPlace), path.c_str()),
                  "", "");
      return false;
    }
    case LoadOutcome::kNoVariableDb:
      // The running game needs the saved variable database and the saved
      // map: the save is refused, keeping its name, and the game goes on.
      std::vector<uint8_t>().swap(file);
      ReportError(true, LocalizeMessage("【セーブエラー】"),
                  FormatMessageText(LocalizeMessage(kNoVariableDbRefused), path.c_str()), CurrentEventLocation());
      return false;
    case LoadOutcome::kNoMapFile:
      std::vector<uint8_t>().swap(file);
      ReportError(true, LocalizeMessage("【セーブエラー】"),
                  FormatMessageText(LocalizeMessage(kNoMapFileRefused), path.c_str(),
                                    static_cast<int>(scratch.Map.currentMapId)),
                  CurrentEventLocation());
      return false;
  }

  if (live) {
    // The file has passed whole: now the running game takes it over.
    std::vector<uint8_t>().swap(file);
    TakeOverLoadedGame(*kept, scratch.Replay);
    g_SystemState.saveLoadResult = 1;
    g_SystemState.currentSaveNumber = slot;
    ClearCache();
    return true;
  }

  SaveSnapshot& snapshot = Snapshots.insert_or_assign(path, std::move(scratch)).first->second;
  snapshot.LinkOwnSystem();
  snapshot.System.saveLoadResult = 1;
  CachedValid[path] = true;
  if (mode == LoadMode::kReplay) {
    g_GameStateBlock.RunState = 0;
    CurrentSaveHost().StartReplay(snapshot.Replay);
  }
  return true;
}

}  // namespace narv
