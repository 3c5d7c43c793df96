// Stand-in until the database readers arrive: nothing exists.
#include "data/game_database.h"

namespace narv {

std::string Database::GetString(int, int, int) const { return "<<ERROR>>"; }
std::string Database::GetTypeName(int) const { return "×NoData"; }
std::string Database::GetDataName(int, int, int) const { return ""; }
bool Database::IsIntField(int, int) const { return false; }

}  // namespace narv
