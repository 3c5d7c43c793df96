#include "interpreter/variable_store.h"

namespace narv {

VariableStore g_VariableStore;

void VariableStore::WriteSystemValue(int index, int32_t value) {
  if (index >= 0 && index < 16) systemValues_[index] = value;
}

int32_t VariableStore::ReadSystemValue(int index) const {
  return (index >= 0 && index < 16) ? systemValues_[index] : 0;
}

int32_t VariableStore::ReadInt(int32_t id, Database*) {
  SelfMapOverride = -1;
  return id < 1'000'000 ? id : 0;
}
void VariableStore::WriteInt(int32_t, int32_t, Database*) { SelfMapOverride = -1; }
std::string VariableStore::ReadString(int32_t, Database*) {
  SelfMapOverride = -1;
  return {};
}
void VariableStore::WriteString(int32_t, Database*, const std::string&) { SelfMapOverride = -1; }

void VariableStore::SpeedUpCommonEvents() {}

}  // namespace narv
