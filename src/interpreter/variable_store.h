// Every game value, addressed by variable ID.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

struct SystemState;
class Database;

class VariableStore {
 public:
  void AttachSystemState(SystemState* s) { system_ = s; }
  void WriteSystemValue(int index, int32_t value);
  int32_t ReadSystemValue(int index) const;
  // Values by variable ID. Until the whole ID space is built, an ID below
  // 1,000,000 reads as the literal number it is and every other ID as 0 or
  // an empty text; writes change nothing.
  int32_t ReadInt(int32_t id, Database* variableDb = nullptr);
  void WriteInt(int32_t id, int32_t value, Database* variableDb = nullptr);
  std::string ReadString(int32_t id, Database* variableDb = nullptr);
  void WriteString(int32_t id, Database* variableDb, const std::string& value);
  // The map whose map-event self variables the next access uses; -1 the
  // current map.
  int32_t SelfMapOverride = -1;

  // Rewrites the common events into their faster form, once after loading.
  void SpeedUpCommonEvents();

 private:
  SystemState* system_ = nullptr;
  int32_t systemValues_[16] = {};
};

extern VariableStore g_VariableStore;

}  // namespace narv
