// Common events: the game's shared event scripts, read from
// "BasicData/CommonEvent.dat" and from ".common" export files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/event_command.h"

namespace narv {

struct CommonEvent {
  CommonEvent();

  int32_t id = 0;  // its index in g_CommonEvents after every load
  std::string name;
  // Low four bits: start kind (0 called only, 1 auto start, 2 parallel while
  // the condition holds, 3 parallel always). High four bits: the condition's
  // operator 0-6.
  uint8_t trigger = 0x20;
  int32_t conditionVariable = 2'000'000;
  int32_t conditionValue = 0;
  uint8_t settingA = 0;
  uint8_t settingB = 0;
  EventCommandList commands;  // one blank command
  // The editor's own settings, carried and copied unchanged.
  std::vector<uint8_t> bytesC{0};
  std::string textD;  // stored only when bytesC is not empty
  std::vector<std::string> textsE;
  std::vector<uint8_t> bytesF;
  std::vector<std::vector<std::string>> textListsG;
  std::vector<std::vector<int32_t>> numberListsH;
  std::vector<int32_t> numbersI;
  std::array<std::string, 100> textsJ;
  int32_t numberK = 0;
  std::string textL;
  // -1: the event hands no value back; otherwise the number of its own
  // common self variable whose value a call returns.
  int32_t returnSlot = -1;
  std::string textM;

  int StartKind() const { return trigger & 0x0F; }
  int ConditionOperator() const { return trigger >> 4; }

  // One record from a data file at its position; false when the record is
  // damaged. Throws DataFileDamaged when the file ends inside it.
  bool Read(DataFileReader& in);
};

enum CommonEventStartKind { kStartCalled = 0, kStartAuto = 1, kStartParallelIf = 2, kStartParallelAlways = 3 };

extern std::vector<CommonEvent> g_CommonEvents;

// Grows with default records or shrinks from the end; every record's id
// becomes its index.
void ResizeCommonEvents(size_t count);

// Whether a common event of that id is in the list now. Interpreters hold
// common events by id and check it before every use, since loads and
// imports replace and grow the list.
bool CommonEventExists(int32_t id);

// Loads the file at `path` (the data folder joined with the file's name)
// into g_CommonEvents. 1 on success, 0 on any failure after at most one
// message box; the list is then partly loaded.
int LoadCommonEvents(const std::string& path);
// The same over the file's bytes; `path` names it in messages and renames.
int LoadCommonEventsBytes(const std::string& path, std::vector<uint8_t> bytes);

// Reads a ".common" file into g_CommonEvents from firstIndex on. The number
// of records read, or -1 when the file cannot be opened or is no ".common"
// file. The import stops at a damaged record.
int ImportCommonEventFile(const std::string& path, int32_t firstIndex);
// The same over the file's bytes.
int ImportCommonEventBytes(std::vector<uint8_t> bytes, int32_t firstIndex);

inline constexpr int32_t kCommonFileMagicCodePage = 0x030C386C;
inline constexpr int32_t kCommonFileMagicUtf8 = 0x030C386D;

}  // namespace narv
