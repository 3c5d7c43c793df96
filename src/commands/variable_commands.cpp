// Variable, string and variable+ operations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/integer_math.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/prepared_command.h"
#include "interpreter/variable_store.h"
#include "message/control_expansion.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// Computes a number from two operands and merges it into a variable, or joins texts when the
// destination is a string. OperateVariable sends commands that carry prepared references to
// OperateVariableFast and the rest to OperateVariableSlow, which decodes the raw arguments. On
// both paths a calculation number first turns operands a and b into an intermediate result, then
// an assignment number merges that with the destination's old value. The paths are not
// interchangeable: the slow one clamps sums and products and can keep decimals, while the fast one
// wraps and rounds angles differently.
constexpr int32_t kLiteralLimit = 1'000'000;
// As argument 1 this exact value is a marker, not a destination; the real id is then built from
// arguments 5 to 7.
constexpr int32_t kDatabaseForm = 1'100'000'000;
constexpr double kPi = 3.1415926535;  // the value games were tuned against
constexpr int32_t kNoStore = 12;      // assignment operators from here store nothing

// Flags in argument 4. Bits 8-11 of the same word hold the assignment number and bits 12-15 the
// calculation number, so new flags must stay clear of those eight bits.
enum Option : int32_t {
  kLimitSixDigits = 1 << 0,
  kDecimal = 1 << 1,
  kLiteralA = 1 << 2,
  kLiteralB = 1 << 3,
  kIndirectDest = 1 << 4,
  kIndirectA = 1 << 5,
  kIndirectB = 1 << 6,
  kRun = 1 << 16,
};

// Lets a string variable serve as a numeric operand by taking the number its text yields through
// LeadingNumber.
int32_t ReadOperand(EventInterpreter& in, int32_t id) {
  return IsNumericVariable(id) ? in.ReadInt(id) : LeadingNumber(in.ReadString(id));
}

// Both bounds can be drawn and may come in either order: for a=5, b=3 the span is 3, and a random
// 7 gives 7 % 3 + 3 = 4. The span is 64-bit because the full int range holds 2^32 values. Without
// a random value the smaller bound results.
int32_t Draw(int32_t a, int32_t b) {
  const int64_t span = std::llabs(int64_t{a} - b) + 1;
  const int64_t next = CurrentVariableServices().Random(0, 0).value_or(0);
  return static_cast<int32_t>(next % span + (a < b ? a : b));
}

// Tenths of a degree, 0..3599, of the vector (a, b).
int32_t Angle(int32_t a, int32_t b) {
  // Adding 3600 before the remainder turns negative angles into their positive equivalent: (1, -1)
  // truncates to -450 and becomes 3150.
  const double theta = std::atan2(static_cast<double>(b), static_cast<double>(a));
  return static_cast<int32_t>((3600 + static_cast<int64_t>(std::trunc(theta * 1800 / kPi))) % 3600);
}
// The prepared form rounds down, one tenth lower for negative angles with a
// fraction.
int32_t FloorAngle(int32_t a, int32_t b) {
  // Here 3600 is added before rounding. The shortened kPi puts (1, -1) a hair below -450, so the
  // floor gives 3149 where Angle gives 3150.
  const double theta = std::atan2(static_cast<double>(b), static_cast<double>(a));
  return static_cast<int32_t>(static_cast<int64_t>(std::floor(theta * 1800 / kPi + 3600)) % 3600);
}
// Takes tenths of a degree and returns thousandths, cut toward zero. Sine(300) is 499, because kPi
// leaves the angle just under 30 degrees. The double parameter lets AssignDecimal pass fractional
// tenths.
int32_t Sine(double tenths) { return ClampEventRange(static_cast<int64_t>(std::trunc(std::sin(tenths * kPi / 1800) * 1000))); }
int32_t Cosine(double tenths) { return ClampEventRange(static_cast<int64_t>(std::trunc(std::cos(tenths * kPi / 1800) * 1000))); }

// Sums, differences and products are formed in 64 bits so that the clamp sees the true value
// rather than an overflowed one. An unlisted calculation number yields 0.
int32_t Calculate(int32_t c, int32_t a, int32_t b) {
  switch (c) {
    case 0: return ClampEventRange(int64_t{a} + b);
    case 1: return ClampEventRange(int64_t{a} - b);
    case 2: return ClampEventRange(int64_t{a} * b);
    case 3: return DivideOrKeep(a, b);
    case 4: return RemainderOrZero(a, b);
    case 5: return a & b;
    case 6: return Draw(a, b);
    default: return 0;
  }
}

// v is the old destination value and r the result of Calculate. The angle ignores r and works on
// the raw operands, which is why a and b are passed as well. With v=10 and r=7, operator 1 gives
// 17 and operator 7 gives 7.
int32_t Assign(int32_t op, int32_t v, int32_t r, int32_t a, int32_t b) {
  switch (op) {
    case 0: return r;
    case 1: return ClampEventRange(int64_t{v} + r);
    case 2: return ClampEventRange(int64_t{v} - r);
    case 3: return ClampEventRange(int64_t{v} * r);
    case 4: return DivideOrKeep(v, r);
    case 5: return RemainderOrZero(v, r);
    case 6: return v > r ? v : r;
    case 7: return v < r ? v : r;
    // The absolute value is taken in 64 bits because that of the lowest int does not fit in 32.
    case 8: return Saturate32(std::llabs(int64_t{r}));
    case 9: return Angle(a, b);
    case 10: return Sine(r);
    case 11: return Cosine(r);
    default: return v;
  }
}

// Converting a double outside the integer range is undefined in C++, so NaN and values beyond 3e9
// either way are settled before the cast. Infinities take the same two exits.
int32_t Truncated(double d) {
  if (!(d == d)) return 0;
  if (d > 3e9) return 2'000'000'000;
  if (d < -3e9) return -2'000'000'000;
  return ClampEventRange(static_cast<int64_t>(std::trunc(d)));
}

// Keeps the fraction between calculation and assignment: a=7, b=2, calculation 3 gives 3.5, and
// multiplying v=3 by it gives 10.5, stored as 10.
int32_t AssignDecimal(int32_t op, int32_t v, int32_t calc, int32_t a, int32_t b) {
  double d = 0;
  switch (calc) {
    // The factor double{1} moves the sum into floating point, so two large ints cannot overflow.
    case 0: d = double{1} * a + b; break;
    case 1: d = double{1} * a - b; break;
    case 2: d = static_cast<double>(ClampEventRange(int64_t{a} * b)); break;
    // A zero divisor counts as 1, so 7 / 0 gives 7; operator 4 below treats a zero d the same way.
    case 3: d = static_cast<double>(a) / (b == 0 ? 1 : b); break;
    case 4: d = RemainderOrZero(a, b); break;
    case 5: d = a & b; break;
    default: break;
  }
  switch (op) {
    case 0: return Truncated(d);
    case 1: return Truncated(v + d);
    case 2: return Truncated(v - d);
    case 3: return Truncated(v * d);
    case 4: return Truncated(v / (d == 0 ? 1.0 : d));
    case 5: return RemainderOrZero(v, Truncated(d));
    case 6: return d > v ? Truncated(d) : v;
    case 7: return d < v ? Truncated(d) : v;
    case 8: return Saturate32(std::llabs(int64_t{Truncated(d)}));
    case 9: return Angle(a, b);
    case 10: return Sine(d);
    case 11: return Cosine(d);
    default: return v;
  }
}

void ReportBelowLimit(const char* key, int32_t id) {
  ReportError(true, FormatMessageText(LocalizeMessage(key), id), FormatEventLocation(), "");
}

// The string form: joins texts into a string destination. False when the
// command ends with a report.
bool OperateString(EventInterpreter& in, const EventCommand& c, int32_t option, int32_t dest) {
  int32_t a = Arg(c, 2);
  if (option & kIndirectA) a = in.ReadInt(a);
  std::string joined;
  // Checked after indirection, so a variable holding 0 also means "no text here".
  if (a != 0) {
    if (IsNumericVariable(a) || (option & kLiteralA)) {
      ReportError(true, LocalizeMessage("エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました"),
                  LocalizeMessage("格納したい場合は、「右辺の左」にだけ、数値を格納して下さい"), FormatEventLocation());
      return false;
    }
    std::string text = in.ReadString(a);
    if (text != "<<ERROR>>") joined += text;
  }
  int32_t b = Arg(c, 3);
  if (option & kIndirectB) b = in.ReadInt(b);
  // The right text joins in only under calculation 0; any other number leaves the left text alone.
  if (((option >> 12) & 0xF) == 0 && b != 0) {
    std::string text = in.ReadString(b);
    if (text != "<<ERROR>>") joined += text;
  }
  // Expansion runs on the joined text, so a control code split across the two operands is still
  // seen whole.
  std::string expanded =
      ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, std::move(joined));
  // Operator 1 appends to the old contents, which are not expanded again; any other operator
  // overwrites them.
  if (((option >> 8) & 0xF) == 1) expanded = in.ReadString(dest) + expanded;
  in.WriteString(dest, expanded);
  return true;
}

bool OperateVariableSlow(EventInterpreter& in, const EventCommand& c) {
  const int32_t option = Arg(c, 4);
  const bool databaseForm = Arg(c, 1) == kDatabaseForm;
  // Counts the extra destinations: argument 5 = 3 makes four passes, a negative one a single pass.
  // The database form needs argument 5 for its id, so it cannot run.
  const int32_t runs = (option & kRun) && !databaseForm ? std::max(Arg(c, 5), 0) : 0;
  const int32_t assign = (option >> 8) & 0xF, calc = (option >> 12) & 0xF;
  for (int32_t i = 0; i <= runs; ++i) {
    int32_t d = Arg(c, 1) + i;
    if (databaseForm) {
      // Operands reading 2, 3 and 4 give 1'100'000'000 + 2'000'000 + 300 + 4 = 1'102'000'304. The
      // sum is 64-bit so it can be saturated instead of overflowing.
      const int64_t cell = int64_t{kDatabaseForm} + int64_t{in.ReadInt(Arg(c, 5))} * 1'000'000 +
                           int64_t{in.ReadInt(Arg(c, 6))} * 100 + in.ReadInt(Arg(c, 7));
      d = Saturate32(cell);
    }
    // A string destination is never read as a number.
    const bool indirect = option & kIndirectDest;
    const bool direct = !indirect && !IsNumericVariable(d);
    const int32_t first = direct ? 0 : in.ReadInt(d);
    // With indirection a run steps through the pointer variables, and each pointer's value names
    // the place to store.
    const int32_t target = indirect ? first : d;
    if (direct || !IsNumericVariable(target)) {
      // A run passes over string destinations; a single operation hands them to OperateString.
      if (runs > 0) continue;
      OperateString(in, c, option, target);
      return true;
    }
    // Operands are read anew on each pass, so if the run overwrites one of them, later passes
    // calculate with the new value.
    int32_t a = (option & kLiteralA) ? Arg(c, 2) : ReadOperand(in, Arg(c, 2));
    int32_t b = (option & kLiteralB) ? Arg(c, 3) : ReadOperand(in, Arg(c, 3));
    if (option & kIndirectA) {
      // The comma expression reports and then returns true, ending the whole command; values
      // stored by earlier passes remain.
      if (a < kLiteralLimit) return ReportBelowLimit("変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d", a), true;
      a = ReadOperand(in, a);
    }
    if (option & kIndirectB) {
      if (b < kLiteralLimit) return ReportBelowLimit("変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d", b), true;
      b = ReadOperand(in, b);
    }
    int32_t v = first;
    if (indirect) {
      if (target < kLiteralLimit) return ReportBelowLimit("変数操作エラーD：999999以下の場所に格納しようとしました > %d", target), true;
      v = in.ReadInt(target);
    }
    // Comes before the kNoStore test, so operators that store nothing still request the refresh.
    CurrentInterpreterMapHost().MarkEventRefresh();
    if (assign >= kNoStore) continue;
    // Angle reads b directly, so the replacement of a zero divisor has to happen here: a=1, b=0
    // gives 450 instead of 0.
    if (assign == 9 && (calc == 3 || calc == 4) && b == 0) b = 1;
    int32_t value = (option & kDecimal) ? AssignDecimal(assign, v, calc, a, b) : Assign(assign, v, Calculate(calc, a, b), a, b);
    if ((option & kLimitSixDigits) && assign != 9) value = value > 999'999 ? 999'999 : value < -999'999 ? -999'999 : value;
    in.WriteInt(target, value);
  }
  return true;
}

// The speed-up pass's form of a simple operation inside a common event:
// operands through prepared references, sums and products wrapping.
void OperateVariableFast(const EventCommand& c) {
  // References 0, 1 and 2 are the destination, a and b. In a prepared command jumpTargets holds no
  // jumps but the form, the assignment number and the calculation number.
  OperandRef* dest = RefAt(c, 0);
  const int32_t a = RefAt(c, 1)->Read(), b = RefAt(c, 2)->Read();
  const int32_t assign = c.jumpTargets[1], calc = c.jumpTargets[2];
  int32_t r = a;
  // Form 2 skips the calculation and uses a alone; b is still read because the angle needs it.
  if (c.jumpTargets[0] != 2) {
    switch (calc) {
      case 0: r = WrapAdd(a, b); break;
      case 1: r = WrapSub(a, b); break;
      case 2: r = WrapMul(a, b); break;
      case 3: r = DivideOrKeep(a, b); break;
      case 4: r = RemainderOrZero(a, b); break;
      case 5: r = a & b; break;
      case 6: r = Draw(a, b); break;
      default: r = 0; break;
    }
  }
  const int32_t v = dest->Read();
  int32_t value;
  switch (assign) {
    case 0: value = r; break;
    case 1: value = WrapAdd(v, r); break;
    case 2: value = WrapSub(v, r); break;
    case 3: value = WrapMul(v, r); break;
    case 4: value = DivideOrKeep(v, r); break;
    case 5: value = RemainderOrZero(v, r); break;
    case 6: value = v > r ? v : r; break;
    case 7: value = v < r ? v : r; break;
    case 8: value = Saturate32(std::llabs(int64_t{r})); break;
    case 9: value = FloorAngle(a, b); break;
    case 10: value = Sine(r); break;
    case 11: value = Cosine(r); break;
    default: return;
  }
  dest->Write(value);
}

// Guards every index the fast path uses. That path dereferences its references unchecked, so
// whoever prepares a command must supply all three.
bool Prepared(const EventCommand& c) { return c.jumpTargets.size() >= 3 && c.operandRefs.size() >= 3; }

bool OperateVariable(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  if (Prepared(c)) {
    OperateVariableFast(c);
    return true;
  }
  return OperateVariableSlow(in, c);
}

}  // namespace

// OperateVariable and OperateVariablePlus return true on every path, reports included, and are
// registered with kNext.
void RegisterVariableCommands() {
  RegisterFamily({
      {Code::VariableOperation, &OperateVariable, CommandExit::kNext},
      {Code::StringOperation, &OperateStringCommand, CommandExit::kResult},
      {Code::VariableOperationPlus, &OperateVariablePlus, CommandExit::kNext},
  });
}

}  // namespace narv::commands
