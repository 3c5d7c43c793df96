// The rewrite of common events into prepared commands, once after every
// load: jump targets found in advance and operands resolved to references.
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/common_event.h"
#include "interpreter/dispatcher.h"
#include "state/run_settings.h"
#include "interpreter/prepared_command.h"
#include "interpreter/prepared_database.h"
#include "interpreter/variable_store.h"
#include "platform/dx.h"

namespace narv {
namespace {
namespace Code = EventCommandCode;

constexpr int32_t kLiteralLimit = 1'000'000;
constexpr int32_t kEndlessCount = 2'000'000'000;
constexpr int32_t kNone = -1;

// A command without arguments has no code to read and counts as blank.
int32_t CodeOf(const EventCommand& c) { return c.arguments.empty() ? Code::Blank : c.Code(); }
void SetCode(EventCommand& c, int32_t code) {
  if (!c.arguments.empty()) c.arguments[0] = code;
}
// A missing argument reads as 0, so short commands need no length check at each use.
int32_t Arg(const EventCommand& c, size_t i) { return i < c.arguments.size() ? c.arguments[i] : 0; }
bool StartsWith(const EventCommand& c, const char* prefix) {
  return !c.texts.empty() && c.texts[0].rfind(prefix, 0) == 0;
}
bool IsMessageBox(const EventCommand& c) { return StartsWith(c, "MessageBox:"); }

// Drops what an earlier run of the pass left, so a command that no longer qualifies ends up truly
// plain.
void Unprepare(EventCommand& c) {
  c.jumpTargets.clear();
  c.operandRefs.clear();
}

// Rewrites one event's list in place, without adding or removing commands, so line numbers stay
// valid as jump targets throughout. The order in Run() matters: FindContinueHeads() leaves
// half-filled targets that FindLoopEnds() completes or takes back.
class Pass {
 public:
  Pass(EventCommandList& list, int32_t commonEvent, bool testPlay)
      : list_(list), commonEvent_(commonEvent), testPlay_(testPlay) {}

  // False when the game watches variables, which needs the plain commands.
  bool Run() {
    SkipCommentRuns();
    FindContinueHeads();
    FindLoopEnds();
    if (!PrepareCommands()) return false;
    // Last, so that each form stands for what the command finally holds.
    for (EventCommand& c : list_) BuildDirectForm(c);
    return true;
  }

 private:
  int32_t Size() const { return static_cast<int32_t>(list_.size()); }
  EventCommand& At(int32_t line) { return list_[static_cast<size_t>(line)]; }

  // Outside test play, debug output counts as a comment too, except message boxes.
  bool IsCommentLike(const EventCommand& c) const {
    const int32_t code = CodeOf(c);
    if (code == Code::Comment || code == Code::SkipComments) return true;
    if (testPlay_) return false;
    return code == Code::ClearDebugText || (code == Code::DebugText && !IsMessageBox(c));
  }

  void SkipCommentRuns() {
    for (int32_t r = 0; r < Size();) {
      if (!IsCommentLike(At(r))) {
        ++r;
        continue;
      }
      int32_t e = r;
      while (e + 1 < Size() && IsCommentLike(At(e + 1))) ++e;
      if (e > r) {
        SetCode(At(r), Code::SkipComments);
        At(r).jumpTargets = {e};
      }
      r = e + 1;
    }
  }

  // Walks forward with a stack of open loop heads, so the top is the innermost loop around a line.
  // The kNone at the bottom stands for being outside any loop and is not popped.
  void FindContinueHeads() {
    std::vector<int32_t> heads{kNone};
    for (int32_t j = 0; j < Size(); ++j) {
      EventCommand& c = At(j);
      const int32_t code = CodeOf(c);
      if (IsLoopHead(code)) {
        heads.push_back(j);
      } else if (IsLoopEnd(code)) {
        if (heads.size() > 1) heads.pop_back();
      } else if (code == Code::ContinueLoop && heads.back() != kNone) {
        // The second target is the loop's end, which this forward walk has not reached yet.
        c.jumpTargets = {heads.back(), kNone};
        SetCode(c, Code::FastContinueLoop);
      }
    }
  }

  // Walks backward, so a loop's end is met before its head and the top of the stack is the end of
  // the innermost loop around the line. The head met later tells whether that end closes an
  // endless or a counted loop.
  void FindLoopEnds() {
    std::vector<int32_t> ends{kNone};
    auto pop = [&ends] {
      const int32_t top = ends.back();
      if (ends.size() > 1) ends.pop_back();
      return top;
    };
    for (int32_t j = Size() - 1; j >= 0; --j) {
      EventCommand& c = At(j);
      const int32_t code = CodeOf(c);
      if (IsLoopEnd(code)) {
        ends.push_back(j);
      } else if (code == Code::LoopStart) {
        const int32_t end = pop();
        if (end != kNone) {
          At(end).jumpTargets = {j};
          SetCode(At(end), Code::FastEndlessLoopEnd);
        }
      } else if (code == Code::CountedLoopStart || code == Code::SkipZeroLoop) {
        // A literal count of 0 can skip the body outright. The end must be read before pop() below
        // removes it from the stack. SkipZeroLoop is accepted as a head as well, so a prepared
        // list can go through again.
        if (Arg(c, 1) == 0 && ends.back() != kNone) {
          c.jumpTargets = {ends.back()};
          SetCode(c, Code::SkipZeroLoop);
        }
        const int32_t end = pop();
        if (end != kNone) {
          At(end).jumpTargets = {j};
          SetCode(At(end), Code::FastCountedLoopEnd);
        }
      } else if (code == Code::BreakLoop && ends.back() != kNone) {
        c.jumpTargets = {ends.back()};
        SetCode(c, Code::FastBreakLoop);
      } else if (code == Code::FastContinueLoop) {
        // A continue whose loop has a head but no end goes back to its plain form, since its
        // second target would stay kNone.
        if (ends.back() != kNone && c.jumpTargets.size() == 2) {
          c.jumpTargets[1] = ends.back();
        } else {
          SetCode(c, Code::ContinueLoop);
          Unprepare(c);
        }
      }
    }
  }

  // Falls back to the last line when no later command shares the indent.
  int32_t NextSameIndent(int32_t line) {
    for (int32_t j = line + 1; j < Size(); ++j) {
      if (At(j).indent == At(line).indent) return j;
    }
    return Size() - 1;
  }

  bool PrepareCommands() {
    for (int32_t j = 0; j < Size(); ++j) {
      EventCommand& c = At(j);
      const int32_t code = CodeOf(c);
      if (code == Code::DebugText) {
        // Giving up here makes the caller restore every event, not just this one.
        if (testPlay_ && StartsWith(c, "ValWatch:")) return false;
        if (!testPlay_ && !c.texts.empty() && !IsMessageBox(c)) SetCode(c, Code::Comment);
      } else if (code == Code::JumpToLabel) {
        // Markers of a block that PrepareCondition() accepted already have targets, because the
        // condition stands before them. Only markers of other blocks reach the branch case below,
        // and they get the next line at their own indent.
        PrepareJump(j);
      } else if ((code == Code::CaseBranch || code == Code::ElseBranch) && c.jumpTargets.empty()) {
        c.jumpTargets = {1, NextSameIndent(j)};
        if (code == Code::ElseBranch) SetCode(c, Code::FastElseBranch);
      } else if (code == Code::NumberCondition ||
                 (code >= Code::FastNumberCondition && code <= Code::FastNumberCondition + 5)) {
        // Back to the plain code first, so the checks decide afresh whether the fast one still
        // fits.
        SetCode(c, Code::NumberCondition);
        Unprepare(c);
        PrepareCondition(j);
      } else if (code == Code::VariableOperation || IsVariablePseudoCode(code)) {
        SetCode(c, Code::VariableOperation);
        Unprepare(c);
        PrepareVariableOperation(c);
      } else if (code == Code::DatabaseOperation || code == Code::FastDatabaseWrite ||
                 code == Code::FastDatabaseRead) {
        SetCode(c, Code::DatabaseOperation);
        Unprepare(c);
        PrepareDatabaseCommand(c, commonEvent_);
      }
    }
    return true;
  }

  // Undoes the sum made in PrepareVariableOperation(), 10 * assign + calc. Form 21 is assign 2
  // with calc 1, while 24 is refused for its last digit.
  static bool IsVariablePseudoCode(int32_t code) {
    const int32_t form = code - Code::FastVariableOperation;
    return form >= 0 && form <= 43 && form % 10 <= 3;
  }

  // The targets are 1, the label's line, the number of loop operations, then two numbers for each
  // operation. A label with a backslash gets no targets.
  void PrepareJump(int32_t line) {
    EventCommand& c = At(line);
    Unprepare(c);
    if (c.texts.empty() || c.texts[0].find('\\') != std::string::npos) return;
    const std::string& label = c.texts[0];
    const LabelJump jump = FindLabelJump(list_, line, [&label](const std::string& t) { return t == label; });
    if (jump.line < 0) return;
    decltype(EventCommand::jumpTargets) targets{1, jump.line, static_cast<int32_t>(jump.loopOps.size())};
    for (int32_t e : jump.loopOps) {
      if (e == kPopLoop) {
        targets.push_back(-1);
        targets.push_back(-1);
      } else {
        // Entry 31 splits into indent 3 and an endless count; entry 20 gives indent 2 and count 0.
        targets.push_back(e / 10);
        targets.push_back(e % 10 == 1 ? kEndlessCount : 0);
      }
    }
    At(line).jumpTargets = targets;
  }

  // Fills twelve targets: [0] the prepared mark, [1] the number of conditions, from [2] their
  // comparisons, from [6] their case lines, and [10] the first else or the end. Everything is
  // collected in locals, so an early return leaves the command plain and its markers untouched.
  void PrepareCondition(int32_t line) {
    EventCommand& c = At(line);
    const int32_t n = Arg(c, 1) & 0xF;
    if (n > 4) return;
    decltype(EventCommand::jumpTargets) targets;
    targets.assign(12, 0);
    SlimList<void*> refs;
    targets[1] = n;
    for (int32_t k = 0; k < n; ++k) {
      // Each condition takes three arguments. A w of 0x12 means comparison 2 with the right side
      // taken as a literal, even if it looks like a variable ID.
      const int32_t left = Arg(c, 2 + 3 * k), right = Arg(c, 3 + 3 * k), w = Arg(c, 4 + 3 * k);
      if (left >= 1'100'000'000) return;
      OperandRef* a = OperandRef::ForVariable(left, commonEvent_);
      OperandRef* b = OperandRef::ForOperand(right, commonEvent_, (w & 0x10) != 0);
      if (a == nullptr || b == nullptr) return;
      refs.push_back(a);
      refs.push_back(b);
      targets[2 + static_cast<size_t>(k)] = w & 0xF;
    }
    // The block's case and else markers, up to its end.
    std::vector<int32_t> markers;
    int32_t casesFound = 0;  // conditions from the first on whose case marker stands in its place
    int32_t stop = line + 1;
    for (; stop < Size(); ++stop) {
      const EventCommand& m = At(stop);
      // Markers at another indent belong to nested blocks.
      if (m.indent != c.indent) continue;
      const int32_t code = CodeOf(m);
      if (code == Code::BranchEnd) break;
      if (code == Code::CaseBranch || code == Code::ElseBranch || code == Code::FastElseBranch) {
        if (markers.size() < 5 && code == Code::CaseBranch) targets[6 + markers.size()] = stop;
        // Counting stops at the first else. Case, case, else gives 2, so a command with three
        // conditions is refused below.
        if (code == Code::CaseBranch && casesFound == static_cast<int32_t>(markers.size())) ++casesFound;
        markers.push_back(stop);
      }
    }
    if (markers.size() >= 6 || stop >= Size()) return;
    // A condition without its case marker would have no body to jump to:
    // such a block runs in its plain form.
    if (casesFound < n) return;
    for (int32_t m : markers) At(m).jumpTargets = {2, stop};
    for (int32_t j = line + 1; j < Size(); ++j) {
      const int32_t code = CodeOf(At(j));
      if (At(j).indent == c.indent && (code == Code::ElseBranch || code == Code::FastElseBranch || code == Code::BranchEnd)) {
        // This also replaces the line a fifth case marker would have put here.
        targets[10] = j;
        break;
      }
    }
    targets[0] = 1;
    c.jumpTargets = targets;
    c.operandRefs = refs;
    if (n == 1) SetCode(c, Code::FastNumberCondition + targets[2]);
  }

  // In the option word, bits 8 to 11 hold assign and bits 12 to 15 hold calc. An option of 0x1200
  // gives assign 2 and calc 1, hence code FastVariableOperation + 21.
  void PrepareVariableOperation(EventCommand& c) {
    const int32_t option = Arg(c, 4);
    const int32_t dest = Arg(c, 1), a = Arg(c, 2), b = Arg(c, 3);
    if (c.arguments.size() < 5 || dest == 1'100'000'000 || (option & 0x100FF) != 0) return;
    if (!IsNumericVariable(a) || !IsNumericVariable(b) || a >= 1'000'000'000 || b >= 1'000'000'000) return;
    OperandRef* refs[3] = {OperandRef::ForVariable(dest, commonEvent_), OperandRef::ForOperand(a, commonEvent_),
                           OperandRef::ForOperand(b, commonEvent_)};
    if (!refs[0] || !refs[1] || !refs[2]) return;
    const int32_t assign = (option >> 8) & 0xF, calc = (option >> 12) & 0xF;
    decltype(EventCommand::jumpTargets) targets;
    targets.assign(8, 0);
    // Mode 2 marks a second operand of literal 0 under calc 0 or 1, where it cannot change the
    // result.
    targets[0] = (calc == 0 || calc == 1) && b == 0 ? 2 : 1;
    targets[1] = assign;
    targets[2] = calc;
    c.jumpTargets = targets;
    c.operandRefs = {refs[0], refs[1], refs[2]};
    if (assign < 4 && calc < 3) {
      SetCode(c, Code::FastVariableOperation + 10 * assign + calc);
    } else if (assign == 4 && a < kLiteralLimit && b < kLiteralLimit &&
               ((calc == 0 && int64_t{a} + b != 0) || (calc == 1 && a != b))) {
      SetCode(c, Code::FastVariableOperation + 40 + calc);
    }
  }

  EventCommandList& list_;
  int32_t commonEvent_;
  bool testPlay_;
};
}  // namespace

void VariableStore::SpeedUpCommonEvents() {
  // Kept whole because a watch command may turn up in a late event, after earlier ones have been
  // rewritten.
  const std::vector<CommonEvent> plain = g_CommonEvents;
  const bool testPlay = g_RunSettings.testPlay != 0;
  for (size_t i = 0; i < g_CommonEvents.size(); ++i) {
    // Lets the window handle its messages during a long list.
    if (i % 40 == 0) DxProcessMessages();
    Pass pass(g_CommonEvents[i].commands, static_cast<int32_t>(i), testPlay);
    if (!pass.Run()) {
      // Watching variables needs every write to go through the accessors.
      g_CommonEvents = plain;
      DxSetWindowTitle(LocalizeMessage("* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。"));
      DxProcessMessages();
      DxWait(400);
      return;
    }
  }
}

}  // namespace narv
