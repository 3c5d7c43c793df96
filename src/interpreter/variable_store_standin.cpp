// Stand-in until the full store arrives: literals, and every other ID a
// plain cell.
#include <map>

#include "interpreter/variable_store.h"

namespace narv {
namespace {
// The function-local static is built at the first call, so no other file's start-up code can reach
// the map too early.
std::map<int32_t, int32_t>& Ints() {
  static std::map<int32_t, int32_t> m;
  return m;
}
std::map<int32_t, std::string>& Strings() {
  static std::map<int32_t, std::string> m;
  return m;
}
}  // namespace

int32_t VariableStore::ReadInt(int32_t id, Database*) {
  // Set before the literal check, so reading a plain number resets it as well.
  SelfMapOverride = -1;
  // Negative numbers are literals too. From 1'000'000 up an ID names a cell, which reads as 0
  // until written.
  if (id < 1'000'000) return id;
  auto it = Ints().find(id);
  return it == Ints().end() ? 0 : it->second;
}
void VariableStore::WriteInt(int32_t id, int32_t value, Database*) { Ints()[id] = value; }
std::string VariableStore::ReadString(int32_t id, Database*) {
  auto it = Strings().find(id);
  if (it != Strings().end()) return it->second;
  // An unwritten ID reads as empty text only inside these two ranges.
  const bool text = (id >= 3'000'000 && id < 4'000'000) || (id >= 9'900'000 && id < 10'000'000);
  return text ? "" : "<<ERROR>>";
}
void VariableStore::WriteString(int32_t id, Database*, const std::string& value) { Strings()[id] = value; }

}  // namespace narv
