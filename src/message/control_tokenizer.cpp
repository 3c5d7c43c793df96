/*
 * Scans a message text once from left to right and lists the control codes it finds as two
 * parallel vectors, a code number and a byte offset at the same index. Two-character codes are
 * settled by a switch on the byte after the backslash, longer ones by a search of the letter
 * table. The same table, with a small second one, also answers the reverse question of which bytes
 * stand for a code. The text itself is never changed.
 */
#include "message/control_tokenizer.h"

#include <array>

#include "platform/dx_text.h"

namespace narv {
namespace {

struct CodeSource {
  std::string_view bytes;
  int code;
};

// Codes a backslash and a letter begin; tried in order, at most one matches.
constexpr std::array<CodeSource, 52> kLetterCodes = {{
    {"\\v[", kCodeVariable},
    {"\\v1[", 11}, {"\\v2[", 12}, {"\\v3[", 13}, {"\\v4[", 14}, {"\\v5[", 15},
    {"\\v6[", 16}, {"\\v7[", 17}, {"\\v8[", 18}, {"\\v9[", 19},
    {"\\s[", kCodeString},
    {"\\self[", kCodeSelf},
    {"\\sys[", kCodeSystem},
    {"\\sysS[", kCodeSystemString},
    {"\\sdb[", kCodeSystemDb},
    {"\\sp[", kCodeSpeed},
    {"\\space[", kCodeSpace},
    {"\\sh+", kCodeShadowOn},
    {"\\sh-", kCodeShadowOff},
    {"\\cself[", kCodeCommonSelf},
    {"\\cdb[", kCodeVariableDb},
    {"\\c[", kCodeColor},
    {"\\cE[", kCodeColorE},
    {"\\cS[", kCodeColorS},
    {"\\udb[", kCodeUserDb},
    {"\\font[", kCodeFontSlot},
    {"\\f[", kCodeFontSize},
    {"\\f+[", kCodeFontPlus},
    {"\\m[", kCodeMargin},
    {"\\mx[", kCodeMoveX},
    {"\\my[", kCodeMoveY},
    {"\\-[", kCodeSpacing},
    {"\\r[", kCodeRuby},
    {"\\i[", kCodeIcon},
    {"\\img[", kCodeImage},
    {"\\iS[", kCodeIconS},
    {"\\imgS[", kCodeImageS},
    {"\\isize[", kCodeIconSize},
    {"\\A+", kCodeAPlus},
    {"\\A-", kCodeAMinus},
    {"\\ax[", kCodeAbsX},
    {"\\ay[", kCodeAbsY},
    {"\\bx[", kCodeBoxX},
    {"\\wE[", kCodeWaitE},
    {"\\pic[", kCodePicture},
    {"\\\\", kCodeBackslash},
    {"\\!", kCodeBang}, {"\\.", kCodeDot}, {"\\<", kCodeLeft}, {"\\>", kCodeRight},
    {"\\E", kCodeE}, {"\\N", kCodeN},
}};
// Used only for the lookup from code to bytes; the tokenizer recognises these four by its own
// tests.
constexpr std::array<CodeSource, 4> kOtherCodes = {{
    {"\\^", kCodeCaret}, {"<L>", kCodeAlignLeft}, {"<C>", kCodeAlignCenter}, {"<R>", kCodeAlignRight},
}};

// Must list the second byte of each table entry of three or more bytes: a letter left out here
// would be reported as a lone backslash before the table is searched.
constexpr bool BeginsLetterCodes(char c) {
  switch (c) {
    case '-': case 'A': case 'a': case 'b': case 'c': case 'f': case 'i': case 'm': case 'p': case 'r':
    case 's': case 'u': case 'v': case 'w':
      return true;
    default:
      return false;
  }
}

constexpr int SignCode(char c) {
  switch (c) {
    case '!': return kCodeBang;
    case '.': return kCodeDot;
    case '<': return kCodeLeft;
    case '>': return kCodeRight;
    case 'E': return kCodeE;
    case 'N': return kCodeN;
    case '^': return kCodeCaret;
    default: return 0;
  }
}

// The letter code at i (a backslash followed by `letter`), 0 when none fits.
int MatchLetterCode(std::string_view text, size_t i) {
  const size_t left = text.size() - i;
  for (const CodeSource& c : kLetterCodes) {
    // The caller has checked that i + 1 is inside the text. Two-byte entries are skipped because
    // SignCode and the backslash test take them first.
    if (c.bytes.size() < 3 || c.bytes[1] != text[i + 1]) continue;
    // "\v[" and "\pic[" need one byte more behind their "[".
    const bool needsMore = c.code == kCodeVariable || c.code == kCodePicture;
    // With "\v[" as the last three bytes, left is 3 and 4 are needed, so nothing matches; "\v[5"
    // passes.
    if (left < c.bytes.size() + (needsMore ? 1 : 0)) continue;
    if (text.compare(i, c.bytes.size(), c.bytes) == 0) return c.code;
  }
  return 0;
}

}  // namespace

std::string_view ControlCodeSource(int code) {
  for (const CodeSource& c : kLetterCodes)
    if (c.code == code) return c.bytes;
  for (const CodeSource& c : kOtherCodes)
    if (c.code == code) return c.bytes;
  // kCodeLoneBackslash and kCodeCarriageReturn, for example, are in neither table.
  return {};
}

void TokenizeControlCodes(std::string_view text, std::vector<int>& codes, std::vector<int>& positions,
                          bool valuesOnly) {
  const size_t n = text.size();
  auto add = [&](int code, size_t at) {
    if (valuesOnly && !IsValueCode(code)) return;
    codes.push_back(code);
    positions.push_back(static_cast<int>(at));
  };
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\x01') {
      // The byte after \x01 counts itself and what follows it: a length of 4 makes a five-byte
      // escape, the last step being the loop's own ++i. A cut-off escape ends the scan.
      if (i + 1 < n) i += static_cast<uint8_t>(text[i + 1]);
      else i = n;
    } else if (c == '\r') {
      add(kCodeCarriageReturn, i);
    } else if (c == '<') {
      if (i + 2 < n && text[i + 2] == '>') {
        const char k = text[i + 1];
        const int code = k == 'C' ? kCodeAlignCenter : k == 'L' ? kCodeAlignLeft : k == 'R' ? kCodeAlignRight : 0;
        if (code) {
          add(code, i);
          i += 2;
        }
      }
    } else if (c == '\\') {
      if (i + 1 >= n) {
        add(kCodeLoneBackslash, i);
        continue;
      }
      const char next = text[i + 1];
      if (next == '\\') {
        add(kCodeBackslash, i);
        // Steps over the second backslash, which would otherwise begin a code of its own.
        ++i;
      } else if (const int sign = SignCode(next)) {
        add(sign, i);
      } else if (BeginsLetterCodes(next)) {
        // Only the backslash is consumed, so nested codes are found too: "\v[\v[1]]" gives
        // positions 0 and 3. A listed letter without a match adds nothing.
        if (const int code = MatchLetterCode(text, i)) add(code, i);
      } else {
        add(kCodeLoneBackslash, i);
      }
    } else if (static_cast<uint8_t>(c) >= 0x80) {
      const int bytes = DxGetCharBytes(65001, text.data() + i);
      // Continuation bytes of a UTF-8 character are skipped; a result below 2 still advances by
      // one byte.
      if (bytes > 1) i += static_cast<size_t>(bytes - 1);
    }
  }
}

}  // namespace narv
