// The parts of a save body and the one walk over them in the order of the
// file, for the live game and for cached save snapshots alike. Each part is
// written and read by the type that owns it; this walk fixes their order and
// the bytes between them. The header, the markers around the body, the
// scrambling and the check byte belong to the save file around it.
#pragma once

#include <functional>

#include "data/save_fields.h"
#include "data/save_stream.h"

namespace narv {

class Database;
class VariableStore;
class Game_Player;
struct MapState;
struct PictureList;
struct SystemState;

// The fields of every part as the read of a file took them. A live load
// reads the file once, into a snapshot, keeping these; once the whole file
// has passed, they are laid over the running game's parts.
struct KeptSaveParts {
  explicit KeptSaveParts(int version)
      : map(version), system(version), variables(version), player(version), pictures(version), variableDb(version) {}
  SavedFields map, system, variables, player, pictures, variableDb;
};

// The owners of one save's parts. Each operation walks them with a writer or
// a reader of its own, so a save written while another is read (a deferred
// write started from a report in the middle of a load) never moves the
// other's position.
struct SaveParts {
  // The map with its events; laid over the running game, the saved map is
  // loaded from its file first.
  MapState* map = nullptr;
  // The screen and system state but its main interpreter; its tile-layer
  // setting also tells the map part whether to write the layers.
  SystemState* system = nullptr;
  VariableStore* variables = nullptr;
  Game_Player* player = nullptr;  // the hero and its followers
  Database* variableDb = nullptr;
  // The replay record is kept by the shell, above the saves: its owner hands
  // in the record's reader. Without one, the step reads nothing.
  std::function<bool(SaveReader&)> readReplay;
  // The pictures; without a list the part is written empty and read into a
  // list of its own that is then dropped.
  PictureList* pictures = nullptr;
  // Where the read keeps the fields of every part, when it does.
  KeptSaveParts* keep = nullptr;
};

// The database part begins with this byte; readers step over it untested.
inline constexpr uint8_t kSaveDatabaseMarker = 0x6F;
// The replay flag of a save without a record: the only one this system
// writes.
inline constexpr uint8_t kNoReplayRecord = 0;

// Writes every part in file order; the same walk serves the measuring pass
// and the writing pass. Files written by this system carry no replay record.
void WriteSaveParts(SaveWriter& out, SaveParts& parts);

// Reads every part in file order into the owners, fields only, keeping
// them where `parts.keep` says. A part that stops does not stop the walk:
// the later parts read on from where it left off, and a reader that has
// failed reads nothing, so the caller tests the reader afterwards.
void ReadSaveParts(SaveReader& in, SaveParts& parts);

// Lays the fields kept from a file that has passed whole over the running
// game's parts, in file order, with what each part does in the running game
// as it goes: the saved map is loaded from its file before its fields, the
// system state shows its pointer, filter screen and message language, the
// saved seed goes into the random source and the variables make room for
// the common events now loaded, each picture loads what it shows and
// applies its filters. The replay record is not among them.
void LaySavedParts(KeptSaveParts& kept, SaveParts& live);

}  // namespace narv
