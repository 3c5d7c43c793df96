#include "interpreter/variable_store.h"

namespace narv {

VariableStore g_VariableStore;

void VariableStore::WriteSystemValue(int index, int32_t value) {
  if (index >= 0 && index < 16) systemValues_[index] = value;
}

int32_t VariableStore::ReadSystemValue(int index) const {
  return (index >= 0 && index < 16) ? systemValues_[index] : 0;
}

void VariableStore::SpeedUpCommonEvents() {}

}  // namespace narv
