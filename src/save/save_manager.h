// Save files and their snapshot cache. A snapshot is one save's content in
// memory, of the types the live game uses; the manager keeps one for every
// save file the running game saved, loaded or touched with a value command,
// keyed by the file's full path text (compared byte for byte).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/save_stream.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "state/game_state.h"

namespace narv {

struct KeptSaveParts;

struct SaveSnapshot {
  MapState Map;
  SystemState System;
  VariableStore Variables;
  Game_Player Player;
  PictureList Pictures;
  Database VariableDb;
  // The replay part as the file held it (its flag byte and the record that
  // follows a flag of 1); empty stands for a new record. The record's type
  // belongs to the shell, which reads these bytes when a replay starts.
  std::vector<uint8_t> Replay;

  // Every part new; the variables read system values from this snapshot's
  // own state, and the snapshot does not stand for a file yet.
  SaveSnapshot();
  SaveSnapshot(const SaveSnapshot& other);
  SaveSnapshot(SaveSnapshot&& other) noexcept;
  SaveSnapshot& operator=(SaveSnapshot&& other) noexcept;
  SaveSnapshot& operator=(const SaveSnapshot& other) = delete;

  // A copied or moved snapshot keeps the source's link; its keeper calls this.
  void LinkOwnSystem() { Variables.AttachSystemState(&System); }
  // Every part but the replay record copied from the running game, as a
  // save writes it.
  void TakeRunningGame();
};

// What a load does with the save beyond filling the path's snapshot.
enum class LoadMode {
  kCache,   // nothing; answered from the flags when they know
  kLive,    // the running game takes the save over
  kReplay,  // its replay record becomes the live one, and play goes back to the title
};

class SaveManager {
 public:
  std::map<std::string, SaveSnapshot> Snapshots;
  // True: the path's snapshot stands for its file, so a cache-mode load
  // answers without reading it.
  std::map<std::string, bool> CachedValid;
  // True: the last look found no file there.
  std::map<std::string, bool> KnownAbsent;
  // The file the loader opened last; a refused header renames it.
  std::string LastFileName;
  // 1: a value command changed the path's snapshot and it waits for the
  // next flush; 0: written since.
  std::map<std::string, int> DeferredWrites;
  // Paths whose file failed the loader's checks and could not be renamed
  // aside, so it still has its name. Nothing writes over it, and a
  // cache-mode load answers false without reading it again. Kept by
  // ClearCache: the file stays what it was.
  std::set<std::string> KeptInPlace;

  // Drops the snapshots and both flag maps; the last name, the deferred
  // marks and the files kept in place stay.
  void ClearCache();

  // Writes the cached snapshot of `fullPath` (which must be in Snapshots)
  // as a save file: built whole in memory, scrambled, written to a
  // temporary file beside the target, flushed to disk and renamed over it.
  // A file kept in place is never written. With `reportErrors` a failure
  // is reported; true when the file was written.
  bool WriteSaveFile(bool reportErrors, const std::string& fullPath);

  // Whether the path's file was kept in place; when it was and `report` is
  // set, says so through the error reporter: a write into it is refused.
  bool RefuseWriteOverKeptFile(const std::string& fullPath, bool report);

  // Reads the save of `slot` and `baseName` (see SavePath). The file is
  // read and checked whole into a scratch snapshot first, so a refused or
  // damaged save changes nothing of the running game. True when the path's
  // snapshot now holds the file's content.
  bool LoadSaveFile(int slot, LoadMode mode, const std::string& baseName);

  // Reads the title and the format version that follow the start marker;
  // refuses (renaming the file named by LastFileName, with a report) a save
  // of another game or of a newer format. A header cut short fails without
  // a report.
  bool CheckSaveHeader(SaveReader& in);
};

extern SaveManager g_SaveManager;

// The full path of a save: the game folder followed by "%s%.2i.sav" of the
// base name and the slot, or by the base name itself for slot 0.
std::string SavePath(int slot, const std::string& baseName);

// Whether a save's relative name stays inside the game folder: not empty,
// not absolute, without ":" or "..", and no link on the way leads out.
bool SaveNameIsContained(const std::string& relativeName);

// Copies the live game into the snapshot of the slot's path and writes it.
// True when written, and during a replay, when nothing is written.
bool SaveGame(int slot, const std::string& baseName);

// The game title and the format version at the writer's position.
bool WriteSaveHeader(SaveWriter& out);

// Reads the parts after the format version into the snapshot, keeping
// their fields in `keep` when a live load will lay them over the running
// game. Short data shows only in the reader's error flag.
void ReadSaveBody(SaveReader& in, SaveSnapshot& snapshot, KeptSaveParts* keep);

// What the saves need of the shell above them; the shell installs its
// own. The default has no replay record and does nothing.
class SaveHost {
 public:
  virtual ~SaveHost() = default;
  // Reads a replay part (flag byte and record) into a record of the
  // shell's own and steps over it; false when the save ran short.
  virtual bool SkipReplay(SaveReader& in);
  // A replay-mode load: the saved replay part (empty: a new record) becomes
  // the live record, playback starts and the game goes back to the title.
  virtual void StartReplay(const std::vector<uint8_t>& replayPart);
  // Whether an input replay plays back: saving then writes nothing.
  virtual bool ReplayActive();
  // A live load reads the save's replay part into the live record.
  virtual bool ReadLiveReplay(SaveReader& in);
  // Before a live load: the common events read again (test play).
  virtual void ReloadCommonEvents();
  // A live load took a new system state: it takes the run's frame-skip
  // setting, which a save does not change.
  virtual void AdoptFrameSkip();
};
SaveHost& CurrentSaveHost();
// Installs the host (null puts the default back); the caller keeps it
// alive while it is installed.
void SetSaveHost(SaveHost* host);

// Removes the temporary files that writes cut short (a crash, a kill) left
// in the folders saves are written to. Called once at start-up.
void RemoveStaleSaveTemporaries();

// The saves' one reset.
void ResetSaveGlobals();

// Writes every save file whose cached snapshot has pending variable writes.
// Every mark goes: a write that fails is reported once, and its values reach
// the file with the next write into the same save.
void FlushDeferredSaves();

}  // namespace narv
