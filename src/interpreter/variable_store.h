// Every game value, addressed by variable ID.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

struct SystemState;
class Database;

class VariableStore {
 public:
  // By variable ID. A given variable database stands in for g_VariableDb.
  int32_t ReadInt(int32_t id, Database* variableDb = nullptr);
  void WriteInt(int32_t id, int32_t value, Database* variableDb = nullptr);
  std::string ReadString(int32_t id, Database* variableDb = nullptr);
  void WriteString(int32_t id, Database* variableDb, const std::string& value);
  int32_t SelfMapOverride = -1;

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
