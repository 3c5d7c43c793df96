// Event commands and move routes: the records every piece of event logic is
// made of, their data-file form and the save form of a move route.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/compact_list.h"
#include "data/save_stream.h"

namespace narv {

class DataFileReader;

// One step of a move route. The text is at most 254 bytes in files, since
// its stored count byte carries the length + 1.
struct MoveCommand {
  uint8_t code = 0;
  std::vector<int32_t> arguments;
  std::string text;
};

// How a character moves: the movement block of a map-event page, the route
// of every character and the argument of the set-move-route command. The
// only record of these that goes into save files.
struct MoveRoute {
  uint8_t moveType = 0;
  uint8_t animationSpeed = 3;
  uint8_t moveSpeed = 3;
  uint8_t moveFrequency = 3;
  uint8_t optionBits = 3;  // six character options, bits 0-5
  uint8_t routeFlags = 2;  // bit 0 repeat the route, bit 1 skip a blocked step
  std::vector<MoveCommand> commands;

  static constexpr int32_t kMaxCommands = 65'536;

  // From a data file; throws DataFileDamaged when the file ends inside the
  // route or its command count is refused.
  void Read(DataFileReader& in);
  // From save data. False when the save ran short or the command count was
  // refused; the route is then partly filled.
  bool Read(SaveReader& in);
  // Into save data at the writer's position; honours its measuring pass.
  bool WriteSave(SaveWriter& out) const;
};

// The special command keeps its code above the pseudo-codes.
inline constexpr int32_t kSpecialCommandCode = 10001;
// Codes from here on (but the special command) are written only by the
// common-event speed-up pass; they need the jump targets and operand
// references that pass fills.
inline constexpr int32_t kFirstPseudoCode = 1000;
inline constexpr int32_t kListEndCode = -1;

// What the dispatcher's own loop reads of a prepared jump, numeric
// condition or variable operation, in the block of the command's jump
// targets: the form, its target lines and its operands' cells. The
// speed-up pass builds it from the command's code, targets and operand
// references, and it stands for them as long as they stay as the pass left
// them; new targets start it afresh, as a form of no kind. The cells
// hold only while the storage generation is the one they were taken in;
// a copy takes them afresh, since a literal's cell is its own slot here.
struct alignas(64) DirectForm {
  enum Kind : uint8_t { kSkipComments, kSkipZeroLoop, kEndlessLoopEnd, kCondition, kVariable, kKindCount, kNone = 31 };

  DirectForm() = default;
  DirectForm(const DirectForm& o) { *this = o; }
  DirectForm& operator=(const DirectForm& o) {
    if (this != &o) {
      kind = o.kind;
      op = o.op;
      assign = o.assign;
      literals = o.literals;
      for (int k = 0; k < 3; ++k) operands[k] = o.operands[k];
      commonEvent = o.commonEvent;
      targets[0] = o.targets[0];
      targets[1] = o.targets[1];
      generation = 0;
      ready = 0;
    }
    return *this;
  }

  uint64_t generation = 0;  // of the cells; 0 before they are first taken
  int32_t* cells[3] = {};   // destination, a, b; or left, right
  int32_t operands[3] = {};  // the literal, or the variable's ID as its reference resolves it
  int32_t commonEvent = -1;  // whose self variables the IDs name
  int32_t targets[2] = {};   // a jump's target; a condition's case and else (or end) markers
  uint8_t kind = kNone;
  uint8_t op = 0;        // the comparison, or the calculation
  uint8_t assign = 0;    // how the result is assigned
  uint8_t literals = 0;  // bit k: operand k is a literal
  uint8_t ready = 0;     // every cell has its fixed address in this generation
};

// Commands are kept small (see compact_list.h): a plain command takes no
// allocation and its code is read straight from the command.
struct EventCommand {
  InlineInts arguments{0};  // argument 0 is the command code
  uint8_t indent = 0;
  SlimList<std::string> texts;
  SlimList<MoveRoute> moveRoutes;  // empty or one route
  // Filled by the speed-up pass; never stored in files.
  SlimListWith<int32_t, DirectForm> jumpTargets;
  SlimList<void*> operandRefs;

  int32_t Code() const { return arguments.front(); }
  // One command in data-file form from a data file; throws DataFileDamaged
  // when the command cannot be read.
  void Read(DataFileReader& in);
};

using EventCommandList = std::vector<EventCommand>;

// A list reader's part: an int32 count, then that many commands. The code
// of the last command becomes the list end, so a run never passes the end.
// A count of 0 leaves no last command and throws DataFileDamaged.
void ReadEventCommandList(DataFileReader& in, EventCommandList& list);

}  // namespace narv
