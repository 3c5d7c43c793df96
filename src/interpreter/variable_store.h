// Every game value, addressed by variable ID.
#pragma once

#include <cstdint>

namespace narv {

struct SystemState;

class VariableStore {
 public:
  void AttachSystemState(SystemState* s) { system_ = s; }
  void WriteSystemValue(int index, int32_t value);
  int32_t ReadSystemValue(int index) const;
  // Rewrites the common events into their faster form, once after loading.
  void SpeedUpCommonEvents();

 private:
  SystemState* system_ = nullptr;
  int32_t systemValues_[16] = {};
};

extern VariableStore g_VariableStore;

}  // namespace narv
