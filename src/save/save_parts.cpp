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

// No replay record follows: the only replay flag this system writes.
constexpr uint8_t kNoReplayRecord = 0;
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

void ReadSaveParts(SaveReader& in, SaveParts& parts, bool live) {
  parts.map->RestoreFromSave(in, live);
  ReadSystemStateSave(*parts.system, in);
  // Into the running game the state also sets the pointer, the filter
  // screen and the message language it names.
  if (live) ApplyLoadedSystemState(*parts.system);

  parts.variables->ReadSave(in, live);
  parts.player->ReadSave(in);

  // The picture part: the count and the records, which load their images
  // when live.
  if (parts.pictures) {
    parts.pictures->ReadSave(in, live);
  } else {
    PictureList().ReadSave(in, false);
  }

  parts.variableDb->ReadVariableDbFromSave(in);
  if (parts.readReplay) parts.readReplay(in);
}

}  // namespace narv
