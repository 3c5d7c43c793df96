// What the common-event speed-up pass leaves in a command for the prepared
// forms to run on: operand references that survive every move of the
// store's cells, and the label search both the pass and the jump use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/event_command.h"
#include "interpreter/variable_store.h"

namespace narv {

// One operand of a prepared command: a literal, or a variable read and
// written through a generation-checked reference, so a store reset, a save
// load or a row growth never leaves it pointing at freed cells. References
// are shared between commands and live as long as the program: a command
// copied out of a common event (a reserved run's own list) may outlive the
// pass that prepared it.
class OperandRef {
 public:
  int32_t Read() { return literal_ ? value_ : variable_.ReadInt(); }
  void Write(int32_t v) {
    if (!literal_) variable_.WriteInt(v);
  }
  bool IsLiteral() const { return literal_; }
  int32_t Literal() const { return value_; }
  const PreparedVariable& Variable() const { return variable_; }

  // The shared reference of a literal, or of variable `id` as common event
  // `commonEvent` names it; null when the variable has no fixed cell.
  static OperandRef* ForLiteral(int32_t value);
  static OperandRef* ForVariable(int32_t id, int32_t commonEvent);
  // The pass's operand: below 1,000,000 (or when `constant`) the literal,
  // else the variable.
  static OperandRef* ForOperand(int32_t argument, int32_t commonEvent, bool constant = false);

  OperandRef(bool literal, int32_t value, int32_t commonEvent)
      : literal_(literal), value_(value), variable_(literal ? 0 : value, commonEvent) {}

 private:
  bool literal_;
  int32_t value_;
  PreparedVariable variable_;
};

inline OperandRef* RefAt(const EventCommand& c, size_t k) { return static_cast<OperandRef*>(c.operandRefs[k]); }

// The command's direct form afresh from its code, targets and operand
// references as the pass leaves them; none for any other command.
void BuildDirectForm(EventCommand& c);
// Takes the cells of a direct form's operands in the current storage
// generation; the form is ready when every one has a fixed address.
void TakeDirectCells(DirectForm& f);

// Loop-stack entries in a label jump's list of stack operations.
constexpr int32_t kPopLoop = -1;
inline int32_t LoopEntry(int32_t indent, bool endless) { return indent * 10 + (endless ? 1 : 0); }

struct LabelJump {
  int32_t line = -1;             // the label's line; -1 when none matched
  std::vector<int32_t> loopOps;  // kPopLoop or a loop entry, in order
};

// The first label in list order whose text `matches`, and the loop-stack
// operations that jumping there from `jumpLine` takes: loops left are
// popped, loops entered are pushed.
LabelJump FindLabelJump(const EventCommandList& list, int32_t jumpLine,
                        const std::function<bool(const std::string&)>& matches);

// Loop heads and ends as the label search and the pass see them.
bool IsLoopHead(int32_t code);
bool IsLoopEnd(int32_t code);

}  // namespace narv
