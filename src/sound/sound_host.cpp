// The sound lists the sound manager reads and writes.
#include "data/game_database.h"
#include "sound/sound_manager.h"

namespace narv {
namespace {

// The lists of the system database: type kind + 1.
class SystemDbLists : public SoundLists {
 public:
  int Rows(int kind) override { return g_SystemDb.GetRowCount(kind + 1); }
  std::string Name(int kind, int row) override { return g_SystemDb.GetString(kind + 1, row, 0); }
  int Int(int kind, int row, int field) override { return g_SystemDb.GetInt(kind + 1, row, field); }
  void SetName(int kind, int row, const std::string& name) override { g_SystemDb.SetString(kind + 1, row, 0, name); }
  void SetInt(int kind, int row, int field, int value) override { g_SystemDb.SetInt(kind + 1, row, field, value); }
  void SetRows(int kind, int rows) override { g_SystemDb.SetRowCount(kind + 1, rows); }
};

SystemDbLists g_systemDbLists;
SoundLists* g_lists = &g_systemDbLists;

}  // namespace


SoundLists& CurrentSoundLists() { return *g_lists; }
void SetSoundLists(SoundLists* lists) { g_lists = lists ? lists : &g_systemDbLists; }

}  // namespace narv
