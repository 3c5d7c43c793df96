// Prepared texts: UTF-8 text with control escapes inside it.
//
// An escape is byte 0x01, a length byte L (total length minus 1), an id
// byte, then L - 2 argument bytes. Numbers are written as 6-bit digits plus
// 14, so no argument byte is 0 or 1; some ids end in one more byte 0x01 that
// L counts. A ruby text and an inline image name follow their three-byte
// escape as ordinary text up to "]". Every walk over a prepared text steps
// over escapes by their length byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace narv {

enum EscapeId : uint8_t {
  kEscBackslash = 1,
  kEscColor = 2,
  kEscFontSize = 3,
  kEscMargin = 4,
  kEscE = 5,
  kEscN = 6,
  kEscSpacing = 7,
  kEscRuby = 9,
  kEscLeft = 11,
  kEscSpeed = 12,
  kEscDot = 14,
  kEscBang = 15,
  kEscCaret = 16,
  kEscFontSlot = 17,
  kEscSpace = 18,
  kEscAlignLeft = 19,
  kEscAlignCenter = 20,
  kEscAlignRight = 21,
  kEscIcon = 22,
  kEscImage = 23,
  kEscMoveX = 24,
  kEscMoveY = 25,
  kEscAPlus = 26,
  kEscAMinus = 27,
  kEscAbsX = 29,
  kEscAbsY = 30,
  kEscIconS = 31,
  kEscRight = 32,
  kEscColorE = 33,
  kEscImageS = 34,
  kEscWaitE = 35,
  kEscColorS = 36,
  kEscIconSize = 37,
  kEscBoxX = 38,
  kEscFontPlus = 39,
  kEscShadowOn = 40,
  kEscShadowOff = 41,
};

// How an escape stores its argument.
enum class EscapeArg : uint8_t { kNone, kTwoDigits, kThreeDigits, kByte };

struct EscapeForm {
  uint8_t length = 0;  // the length byte; 0 for ids that are never produced
  EscapeArg arg = EscapeArg::kNone;
  bool endsIn01 = false;
};

// The form of an escape id; ids that are never produced answer length 0.
EscapeForm EscapeFormOf(int id);

// Appends the escape of `id` with argument v: the stored value for digit
// forms (0 or more; the first digit is not limited to 64 values), the byte
// itself for the one-byte form.
void AppendEscape(std::string& out, int id, int v = 0);
std::string MakeEscape(int id, int v = 0);

// The value of `count` digits starting at p: the sum of (byte - 14) x 64^k,
// the last byte having k = 0.
int DecodeEscapeDigits(const char* p, int count);

// Position of the first occurrence of pattern at or after start, -1 when
// none. Patterns of one to three bytes skip escapes (unless the pattern
// itself begins with byte 1); longer patterns are plain substring searches.
int FindOutsideEscapes(std::string_view text, std::string_view pattern, int start);

// The text with every occurrence of pattern removed, found as
// FindOutsideEscapes finds them: the first occurrence from the start goes,
// again and again, so occurrences that a removal joins go too. Linear in
// the length of the text.
std::string RemoveAllOutsideEscapes(std::string_view text, std::string_view pattern);

// The plain characters a reader sees: a literal backslash stays, a ruby
// keeps its base text, inline images and every other escape disappear.
std::string StripControlEscapes(std::string_view text);

// Texts stored in the older form (0x01, id, arguments) in the current form.
std::string UpgradeLegacyEscapes(std::string_view text);

// Three-byte escapes back in their source form; the positioning and icon
// escapes of length byte 5 removed; every other escape unchanged.
std::string EscapesToSourceCodes(std::string_view text);

// Every literal-backslash escape becomes a plain backslash again.
std::string RestoreEscapedBackslashes(std::string_view text);

}  // namespace narv
