#include "save/save_parts.h"

#include "data/database.h"
#include "interpreter/variable_store.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "save/system_state_save.h"
#include "state/game_state.h"

namespace narv {
namespace {
// The variable database: its marker, the number of value tables, then each
// table in type order.
void WriteVariableDbPart(SaveWriter& out, Database& db) {
  out.WriteByte(kSaveDatabaseMarker);
  out.WriteInt32(static_cast<int32_t>(db.tables.size()));
  for (DbTable& table : db.tables) table.WriteSave(out);
}
}  // namespace

void WriteSaveParts(SaveWriter& out, SaveParts& parts) {
  parts.map->WriteSave(out, *parts.system);
  WriteSystemStateSave(*parts.system, out);

  parts.variables->WriteSave(out);
  parts.player->WriteSave(out);

  // The picture part: an int16 count, then each picture's record in list
  // order.
  if (parts.pictures) {
    parts.pictures->WriteSave(out);
  } else {
    PictureList().WriteSave(out);
  }

  WriteVariableDbPart(out, *parts.variableDb);
  out.WriteByte(kNoReplayRecord);
}

namespace {
// The one walk of the parts in file order, for the read of a file and for
// the fields kept from one laid over the running game (`live`). `reader`
// gives the field reader of each part.
template <typename ReaderOf>
void WalkSaveParts(SaveParts& parts, bool live, ReaderOf reader) {
  {
    SaveFieldReader s = reader(&KeptSaveParts::map);
    parts.map->RestoreFromSave(s, live);
  }
  {
    SaveFieldReader s = reader(&KeptSaveParts::system);
    ReadSystemStateSave(*parts.system, s);
  }
  if (live) ApplyLoadedSystemState(*parts.system);
  {
    SaveFieldReader s = reader(&KeptSaveParts::variables);
    parts.variables->ReadSave(s, live);
  }
  {
    SaveFieldReader s = reader(&KeptSaveParts::player);
    parts.player->ReadSave(s);
  }
  {
    // The count and the records; without a list they go into one that is
    // then dropped.
    SaveFieldReader s = reader(&KeptSaveParts::pictures);
    if (parts.pictures) {
      parts.pictures->ReadSave(s, live);
    } else {
      PictureList().ReadSave(s, false);
    }
  }
  {
    SaveFieldReader s = reader(&KeptSaveParts::variableDb);
    parts.variableDb->ReadVariableDbFromSave(s);
  }
}
}  // namespace

void ReadSaveParts(SaveReader& in, SaveParts& parts) {
  KeptSaveParts* keep = parts.keep;
  WalkSaveParts(parts, false, [&in, keep](SavedFields KeptSaveParts::*part) {
    return SaveFieldReader(in, keep ? &(keep->*part) : nullptr);
  });
  if (parts.readReplay) parts.readReplay(in);
}

void LaySavedParts(KeptSaveParts& kept, SaveParts& live) {
  WalkSaveParts(live, true, [&kept](SavedFields KeptSaveParts::*part) { return SaveFieldReader(kept.*part); });
}

}  // namespace narv
