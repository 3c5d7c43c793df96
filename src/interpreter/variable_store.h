// Every game value, addressed by variable ID: the store's own variables
// (self variables of map and common events, ten int sets, string
// variables), and through the same IDs the system values, the characters on
// the map and the cells of the three databases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/save_stream.h"
#include "data/storage_generation.h"

namespace narv {

struct SystemState;
class SaveFieldReader;
class Database;
class VariableStore;

// The facts the store needs from subsystems above it. The shell installs
// its own; the default answers no map, no generator, no state to link,
// system values 0 and empty texts, and takes no writes.
class VariableServices {
 public:
  virtual ~VariableServices() = default;
  virtual int32_t CurrentMapId();  // -1: none
  // The game's one generator; no value when there is none.
  virtual std::optional<int32_t> Random(int32_t mode, int32_t value);
  virtual SystemState* StateToLink();  // the state a new store links
  // System values and system strings n of a store.
  virtual int32_t ReadSystemValue(VariableStore& store, int n);
  virtual void WriteSystemValue(VariableStore& store, int n, int32_t value);
  virtual std::string ReadSystemString(VariableStore& store, int n);
  virtual void WriteSystemString(VariableStore& store, int n, const std::string& value);
};
VariableServices& CurrentVariableServices();
// Installs the services (null puts the default back); the caller keeps
// them alive while they are installed.
void SetVariableServices(VariableServices* services);

// The characters the information ranges name: map events of the current
// map by id, or party members (0 the hero, 1 to 5 the followers). The map
// installs its own; the default has no characters.
enum class CharacterAttr { kHalfX, kHalfY, kHeight, kShadow, kDirection, kOffsetX, kOffsetY };
class VariableCharacters {
 public:
  virtual ~VariableCharacters() = default;
  virtual bool Exists(bool party, int32_t id) const;
  virtual int32_t Get(bool party, int32_t id, CharacterAttr attr) const;
  virtual void Set(bool party, int32_t id, CharacterAttr attr, int32_t value);
  virtual bool HasShadow(bool party, int32_t id) const;
  virtual bool HasDiagonals(bool party, int32_t id) const;
  virtual void MoveByPixels(bool party, int32_t id, int32_t dx, int32_t dy);
  // A map event chooses its page again (refresh mode 1).
  virtual void RefreshPage(int32_t eventId);
  virtual std::string Chip(bool party, int32_t id) const;
  virtual void SetChip(bool party, int32_t id, const std::string& fileName);
  // The shadow numbers the system state keeps for the party: member 0 the
  // hero, 1 to 5 the followers.
  virtual void SetPartyShadowRecord(int32_t member, int32_t value);
};
void SetVariableCharacters(VariableCharacters* characters);  // null: the default

class VariableStore {
 public:
  VariableStore();
  // A store with ten empty sets and nothing else, linked to nothing: the
  // global's state before the first data load.
  struct EmptyTag {};
  explicit VariableStore(EmptyTag);

  // Empties every list and sizes the int sets and the common events' self
  // variables to the data now loaded.
  void Reset();

  // By variable ID. A given variable database stands in for g_VariableDb.
  int32_t ReadInt(int32_t id, Database* variableDb = nullptr);
  void WriteInt(int32_t id, int32_t value, Database* variableDb = nullptr);
  std::string ReadString(int32_t id, Database* variableDb = nullptr);
  void WriteString(int32_t id, Database* variableDb, const std::string& value);

  // The int cell behind an ID with a fixed address, or null. The common
  // event names whose self variables 1,600,000-1,600,099 are.
  int32_t* AddressOf(int32_t id, int32_t commonEvent);
  // The same for the string cells that have a fixed address.
  std::string* StringAddressOf(int32_t id);

  int32_t ReadSystemValue(int n);
  void WriteSystemValue(int n, int32_t value);
  std::string ReadSystemString(int n);
  void WriteSystemString(int n, const std::string& value);

  bool WriteSave(SaveWriter& out);
  // Read with `live` set (into the running game) the saved seed also becomes
  // the seed of the random source.
  bool ReadSave(SaveReader& in, bool live);
  bool ReadSave(SaveFieldReader& s, bool live);

  void AttachSystemState(SystemState* s) { LinkedSystemState = s; }
  // Rewrites the common events into their faster form, once after loading.
  void SpeedUpCommonEvents();

  SystemState* LinkedSystemState = nullptr;
  int32_t SelfMapOverride = -1;
  std::vector<std::vector<std::vector<int32_t>>> MapSelfVariables;  // map, event, slot
  std::vector<std::vector<int32_t>> VariableSets;                    // 10 sets
  std::vector<std::string> StringVariables;
  std::vector<std::vector<int32_t>> CommonSelfInts;       // 100 per common event
  std::vector<std::vector<std::string>> CommonSelfStrings;  // 5 per common event

 private:
  int32_t TakeSelfMap();
  StorageMark mark_;
};

// Whether an ID names a number (true) or a string (false).
bool IsNumericVariable(int32_t id);

extern VariableStore g_VariableStore;

// A variable ID resolved once to its cell: while the storage generation is
// the one it was resolved in, a read or write is one compare and one access;
// afterwards (a store reset or load, rows or types that changed) it resolves
// again. IDs without a fixed cell go through the store's full decoding.
// Always on g_VariableStore and the global databases.
class PreparedVariable {
 public:
  PreparedVariable() = default;
  // The common event names whose self variables 1,600,000-1,600,099 are.
  explicit PreparedVariable(int32_t id, int32_t commonEvent = -1);

  int32_t Id() const { return id_; }
  int32_t CommonEvent() const { return commonEvent_; }
  // The checks of a fixed cell are inline: the prepared commands of the
  // common events run them for every operand.
  int32_t ReadInt() {
    if (generation_ == g_StorageGeneration && intCell_) return *intCell_;
    return ReadIntSlow();
  }
  void WriteInt(int32_t value) {
    if (generation_ == g_StorageGeneration && intCell_) {
      *intCell_ = value;
    } else {
      WriteIntSlow(value);
    }
  }
  std::string ReadString();
  void WriteString(const std::string& value);

 private:
  void Resolve();
  int32_t ReadIntSlow();
  void WriteIntSlow(int32_t value);
  int32_t id_ = 0;
  int32_t commonEvent_ = -1;
  uint64_t generation_ = 0;
  int32_t* intCell_ = nullptr;
  std::string* stringCell_ = nullptr;
};

}  // namespace narv
