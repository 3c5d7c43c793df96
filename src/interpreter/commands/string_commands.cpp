// The string operation command: texts built, cut, searched and replaced.
// File reads and writes, folder listings, queries and string input are not
// carried out yet: those operations change nothing.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "interpreter/commands/command_operands.h"
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"

namespace narv::commands {
namespace {

// Stored in the destination when the search of operations 10 and 11 finds nothing.
constexpr const char* kNotFound = "<<NotFound>>";
constexpr const char* kErrorText = "<<ERROR>>";

// Bytes of the character at `pos`: an escape by its length byte plus one,
// UTF-8 by its lead byte, at least one and within the text.
size_t CharBytes(const std::string& text, size_t pos) {
  const auto b = static_cast<uint8_t>(text[pos]);
  size_t n = 1;
  if (b == 1 && pos + 1 < text.size()) {
    // The length byte counts itself and what follows it: the bytes 01 03 x y give 3 + 1 = 4.
    n = static_cast<uint8_t>(text[pos + 1]) + size_t{1};
  } else if (b >= 0xF0) {
    n = 4;
  } else if (b >= 0xE0) {
    n = 3;
  } else if (b >= 0xC0) {
    n = 2;
  }
  // A character cut off by the end of the text counts only the bytes left, so a walk by these
  // steps stops exactly at the end.
  return std::min(std::max<size_t>(n, 1), text.size() - pos);
}

// Decimal text with leading blanks and a sign; 0 without digits.
int32_t TextValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int64_t v = 0;
  // Reading stops once v passes 2,147,483,648, which keeps v far inside 64 bits: "99999999999"
  // stops after ten digits and is clamped to 2,147,483,647 below.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v <= 2'147'483'648LL; ++i) v = v * 10 + (text[i] - '0');
  v = negative ? -v : v;
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

int Find(const std::string& text, const std::string& pattern, int start) {
  // An empty pattern counts as not found; a match of no bytes would keep the erase loop of
  // operation 8 running forever.
  return pattern.empty() ? -1 : FindOutsideEscapes(text, pattern, start);
}
}  // namespace

// Each operation shapes two texts, the destination's old one and the operand, and the two joined
// are stored at the end. Operation 1 has no branch of its own: it just appends.
bool OperateStringCommand(EventInterpreter& it) {
  const EventCommand* c = it.currentCommand;
  if (!c) return true;
  const int32_t option = Arg(*c, 2);
  // Option 0x0911 gives kind 1, operation 9 and, by bit 0x10, a destination ID that is read
  // through argument 1.
  const int kind = option & 0xF, op = option >> 8 & 0xF;
  const bool variant = (option >> 18 & 1) != 0;
  const int32_t source = Arg(*c, 3);
  if (kind > 2 || (!variant && (op == 5 || op == 6 || op == 7 || op == 14))) return true;
  const int32_t dest = (option & 0x10) ? it.ReadInt(Arg(*c, 1)) : Arg(*c, 1);
  const bool readsOld = !variant && (op == 1 || op == 8 || op == 9 || op == 10 || op == 11 || op == 15);
  // A number destination's old text is its decimal value.
  std::string old = !readsOld                ? std::string()
                    : IsNumericVariable(dest) ? std::to_string(it.ReadInt(dest))
                                              : it.ReadString(dest);
  std::string operand = kind == 0   ? ExpandForEvent(it, Text(*c, 0))
                        : kind == 1 ? it.ReadString(source)
                        : IsNumericVariable(source) ? it.ReadString(it.ReadInt(source))
                                                    : it.ReadString(source);
  // What the cutting operations leave in their source variable.
  auto keepRest = [&](const std::string& rest, bool errorRule) {
    // Literal text (kind 0) has no source variable, so its rest is dropped. The destination is
    // written later and wins when both are the same variable.
    if (kind == 1) {
      it.WriteString(source, rest);
    } else if (kind == 2) {
      const bool throughValue = errorRule ? it.ReadString(source) == kErrorText : IsNumericVariable(source);
      it.WriteString(throughValue ? it.ReadInt(source) : source, rest);
    }
  };
  if (variant && op == 0) {
    operand = StripControlEscapes(operand);
  } else if (variant && op == 1) {
    size_t last = 0;
    // Walked from the front, because escapes can only be stepped over from their start: "abあ"
    // takes steps of 1, 1 and 3 bytes, so `last` ends at 2.
    for (size_t pos = 0; pos < operand.size(); pos += CharBytes(operand, pos)) last = pos;
    keepRest(operand.substr(0, last), true);
    operand = operand.substr(last);
  } else if (!variant && (op == 2 || op == 3)) {
    operand = WithoutCarriageReturns(operand);
    const int p = Find(operand, "\n", 0);
    // Operation 3 also takes the line out of the source: "a\nb" gives "a" and leaves "b". Without
    // a line break the whole text is taken and the source is left empty.
    if (op == 3) keepRest(p < 0 ? std::string() : operand.substr(static_cast<size_t>(p) + 1), false);
    if (p >= 0) operand.resize(static_cast<size_t>(p));
  } else if (!variant && op == 4) {
    const size_t n = operand.empty() ? 0 : CharBytes(operand, 0);
    keepRest(operand.substr(n), true);
    operand.resize(n);
  } else if (!variant && op == 8) {
    // Searching from 0 each time also removes matches that an erase has just joined: "aabb"
    // without "ab" becomes "ab", then nothing.
    for (int p = Find(old, operand, 0); p >= 0; p = Find(old, operand, 0)) old.erase(static_cast<size_t>(p), operand.size());
    operand.clear();
  } else if (!variant && op == 9) {
    const std::string replacement = ExpandForEvent(it, Text(*c, 1));
    // The search goes on behind the replacement, so a replacement that holds the pattern cannot
    // loop: "a" to "aa" turns "aab" into "aaaab".
    for (int p = Find(old, operand, 0); p >= 0; p = Find(old, operand, p + static_cast<int>(replacement.size()))) {
      old.replace(static_cast<size_t>(p), operand.size(), replacement);
    }
    operand.clear();
  } else if (!variant && (op == 10 || op == 11)) {
    operand = WithoutCarriageReturns(operand);
    const int p = Find(old, operand, 0);
    old = p < 0        ? std::string(kNotFound)
          : op == 10 ? old.substr(0, static_cast<size_t>(p))
                     : old.substr(static_cast<size_t>(p) + operand.size());
    operand.clear();
  }
  // Only the operand is expanded here; the old text goes in as it stands. A number destination
  // holding 12 with "3" appended becomes "123" and is stored as 123.
  const std::string result = old + ExpandForEvent(it, operand);
  if (IsNumericVariable(dest)) {
    it.WriteInt(dest, TextValue(result));
  } else {
    it.WriteString(dest, result);
  }
  return true;
}

}  // namespace narv::commands
