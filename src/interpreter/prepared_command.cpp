/*
 * Prepares operands and jumps ahead of the run so that the dispatcher can work from compact data.
 * Operands become shared references, BuildDirectForm packs those of a supported command into its
 * DirectForm, and TakeDirectCells resolves them to addresses and notes the storage generation.
 * Separately, FindLabelJump scans a list for a label's line and the loop-stack changes that the
 * jump needs.
 */
#include "interpreter/prepared_command.h"

#include <map>
#include <memory>
#include <utility>

#include "interpreter/dispatcher.h"

namespace narv {
namespace {
namespace Code = EventCommandCode;

// Operands below this are plain numbers: 999,999 is a value, 1,000,000 a variable ID.
constexpr int32_t kLiteralLimit = 1'000'000;

// Keyed by (literal flag, value, common event): one reference per distinct
// operand however often the pass runs.
std::map<std::tuple<bool, int32_t, int32_t>, std::unique_ptr<OperandRef>>& Pool() {
  // Allocated once and never freed, so the pointers handed out stay valid even while static
  // objects are destroyed.
  static auto* pool = new std::map<std::tuple<bool, int32_t, int32_t>, std::unique_ptr<OperandRef>>();
  return *pool;
}

// The pool keeps ownership; equal operands get the same pointer, which callers must not delete.
OperandRef* Intern(bool literal, int32_t value, int32_t commonEvent) {
  auto& slot = Pool()[{literal, value, literal ? -1 : commonEvent}];
  if (!slot) slot = std::make_unique<OperandRef>(literal, value, commonEvent);
  return slot.get();
}
}  // namespace

OperandRef* OperandRef::ForLiteral(int32_t value) { return Intern(true, value, -1); }

OperandRef* OperandRef::ForVariable(int32_t id, int32_t commonEvent) {
  if (id < kLiteralLimit || g_VariableStore.AddressOf(id, commonEvent) == nullptr) return nullptr;
  // Self variables of a common event are keyed by their owner; other IDs
  // name the same cell from every common event.
  const bool relative = id >= 1'600'000 && id <= 1'699'999;
  // 1,600,005 from common events 3 and 4 makes two entries, an ID outside the range just one.
  return Intern(false, id, relative ? commonEvent : -1);
}

OperandRef* OperandRef::ForOperand(int32_t argument, int32_t commonEvent, bool constant) {
  // With `constant` set, 1,600,005 is the number itself, not a self variable.
  if (constant || argument < kLiteralLimit) return ForLiteral(argument);
  return ForVariable(argument, commonEvent);
}

namespace {
// Puts operand `k` in the form; false when the form cannot hold it.
bool PutOperand(DirectForm& f, int k, const OperandRef* ref) {
  if (ref == nullptr) return false;
  if (ref->IsLiteral()) {
    // Bit `k` marks operand `k` as a value for TakeDirectCells: literals at 0 and 2 give 5.
    f.literals = static_cast<uint8_t>(f.literals | 1u << k);
    f.operands[k] = ref->Literal();
    return true;
  }
  const PreparedVariable& v = ref->Variable();
  f.operands[k] = v.Id();
  // Only the running event's own self variables look at the common event
  // when their cell is taken; the form keeps one.
  if (v.Id() < 1'600'000 || v.Id() > 1'600'099) return true;
  // A negative `commonEvent` means none is noted yet; self variables of two different common
  // events cannot share a form.
  if (f.commonEvent >= 0 && f.commonEvent != v.CommonEvent()) return false;
  f.commonEvent = v.CommonEvent();
  return true;
}
}  // namespace

void BuildDirectForm(EventCommand& c) {
  DirectForm* into = c.jumpTargets.extra();
  if (into == nullptr) return;
  *into = DirectForm();
  if (c.arguments.empty()) return;
  const int32_t code = c.Code();
  // Built aside and stored last, so an early return leaves the blank form written above, not a
  // half-filled one.
  DirectForm f;
  if (code == Code::SkipComments || code == Code::SkipZeroLoop || code == Code::FastEndlessLoopEnd) {
    f.kind = code == Code::SkipComments   ? DirectForm::kSkipComments
             : code == Code::SkipZeroLoop ? DirectForm::kSkipZeroLoop
                                          : DirectForm::kEndlessLoopEnd;
    f.targets[0] = c.jumpTargets[0];
  } else if (code >= Code::FastNumberCondition && code <= Code::FastNumberCondition + 6) {
    if (c.jumpTargets.size() < 11 || c.operandRefs.size() < 2) return;
    f.kind = DirectForm::kCondition;
    f.op = static_cast<uint8_t>(code - Code::FastNumberCondition);
    if (!PutOperand(f, 0, RefAt(c, 0)) || !PutOperand(f, 1, RefAt(c, 1))) return;
    f.targets[0] = c.jumpTargets[6];
    f.targets[1] = c.jumpTargets[10];
  } else if (code >= Code::FastVariableOperation && code <= Code::FastVariableOperation + 49) {
    const int32_t form = code - Code::FastVariableOperation;
    const int32_t assign = form / 10, calc = form % 10;
    // Form 31 splits into assign 3 and calc 1; what passes is 0-2, 10-12, 20-22, 30-32, 40 and 41.
    if (assign > 4 || calc > 2 || (assign == 4 && calc > 1) || c.operandRefs.size() < 3) return;
    if (RefAt(c, 0) == nullptr || RefAt(c, 0)->IsLiteral()) return;
    f.kind = DirectForm::kVariable;
    f.assign = static_cast<uint8_t>(assign);
    f.op = static_cast<uint8_t>(calc);
    for (int k = 0; k < 3; ++k) {
      if (!PutOperand(f, k, RefAt(c, static_cast<size_t>(k)))) return;
    }
  } else {
    return;
  }
  *into = f;
}

void TakeDirectCells(DirectForm& f) {
  const int count = f.kind == DirectForm::kVariable ? 3 : f.kind == DirectForm::kCondition ? 2 : 0;
  f.ready = 1;
  for (int k = 0; k < count; ++k) {
    // A literal's cell points into this very form, so the cells must be taken again after the form
    // is copied or moved.
    f.cells[k] = (f.literals >> k & 1u) ? &f.operands[k] : g_VariableStore.AddressOf(f.operands[k], f.commonEvent);
    if (f.cells[k] == nullptr) f.ready = 0;
  }
  f.generation = g_StorageGeneration;
}

bool IsLoopHead(int32_t code) {
  return code == Code::LoopStart || code == Code::CountedLoopStart || code == Code::SkipZeroLoop;
}

bool IsLoopEnd(int32_t code) {
  return code == Code::LoopEnd || code == Code::FastEndlessLoopEnd || code == Code::FastCountedLoopEnd;
}

// One pass from the top, with `open` holding the loops around the scan position. Whichever comes
// first, the jump or a matching label, sets the direction, and the scan ends at the other. So a
// match before the jump wins over one after it, and of several before it the topmost wins.
LabelJump FindLabelJump(const EventCommandList& list, int32_t jumpLine,
                        const std::function<bool(const std::string&)>& matches) {
  enum State { kBefore, kAfterJump, kBetween, kDone };
  State s = kBefore;
  LabelJump out;
  std::vector<int32_t> open;  // loop entries around the scan position
  auto pop = [&open] {
    int32_t e = kPopLoop;
    if (!open.empty()) {
      e = open.back();
      open.pop_back();
    }
    return e;
  };
  for (size_t j = 0; j < list.size() && s != kDone; ++j) {
    const EventCommand& c = list[j];
    const int32_t code = c.arguments.empty() ? 0 : c.Code();
    const bool isLabel = code == Code::Label && !c.texts.empty();
    const bool head = IsLoopHead(code), end = IsLoopEnd(code);
    const int32_t entry = LoopEntry(c.indent, code == Code::LoopStart);
    switch (s) {
      case kBefore:
        if (static_cast<int32_t>(j) == jumpLine) {
          s = kAfterJump;
        } else if (isLabel && matches(c.texts[0])) {
          s = kBetween;
          out.line = static_cast<int32_t>(j);
        } else if (head) {
          open.push_back(entry);
        } else if (end) {
          pop();
        }
        break;
      case kAfterJump:
        if (isLabel && matches(c.texts[0])) {
          s = kDone;
          out.line = static_cast<int32_t>(j);
        } else if (head) {
          open.push_back(entry);
          out.loopOps.push_back(entry);
        } else if (end) {
          pop();
          // A loop passed over whole adds its entry and then this pop, which cancel out.
          out.loopOps.push_back(kPopLoop);
        }
        break;
      case kBetween:
        if (static_cast<int32_t>(j) == jumpLine) {
          s = kDone;
        } else if (head) {
          open.push_back(entry);
          // A backward jump undoes the scan from its latest step, so operations go in at the
          // front: an end of loop A and then a head of loop B give a pop for B, then A's entry.
          out.loopOps.insert(out.loopOps.begin(), kPopLoop);
        } else if (end) {
          // Jumping back re-enters the loop this end closes. An end without
          // a head seen (damaged data) has nothing to re-enter.
          const int32_t e = pop();
          if (e != kPopLoop) out.loopOps.insert(out.loopOps.begin(), e);
        }
        break;
      case kDone:
        break;
    }
  }
  // Without a matching label `line` keeps its default, yet `loopOps` may hold steps gathered after
  // the jump, so `line` must be checked first.
  return out;
}

}  // namespace narv
