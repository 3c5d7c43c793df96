// Finds the control codes of a message text.
#pragma once

#include <string_view>
#include <vector>

namespace narv {

// Code numbers. Value codes are replaced by a value; display codes become
// escapes, are removed, or (the picture text) replaced by a picture's text.
enum ControlCode : int {
  kCodeBackslash = 1,     // "\\"
  kCodeLoneBackslash = 2, // a backslash that begins no code
  kCodeVariable = 10,     // "\v[", and 11..19 for "\v1[".."\v9["
  kCodeString = 20,       // "\s["
  kCodeSelf = 30,
  kCodeCommonSelf = 31,
  kCodeSystem = 40,
  kCodeSystemString = 41,
  kCodeUserDb = 50,
  kCodeVariableDb = 51,
  kCodeSystemDb = 52,
  kCodeCarriageReturn = 100,
  kCodeColor = 101,
  kCodeFontSlot = 102,
  kCodeFontSize = 103,
  kCodeMargin = 104,
  kCodeE = 105,
  kCodeN = 106,
  kCodeSpacing = 107,
  kCodeRuby = 108,
  kCodeRight = 112,
  kCodeLeft = 113,
  kCodeSpeed = 114,
  kCodeDot = 116,
  kCodeBang = 117,
  kCodeCaret = 120,
  kCodeSpace = 122,
  kCodeAlignLeft = 123,
  kCodeAlignCenter = 124,
  kCodeAlignRight = 125,
  kCodeIcon = 126,
  kCodeImage = 127,
  kCodeMoveX = 130,
  kCodeMoveY = 131,
  kCodeAPlus = 132,
  kCodeAMinus = 133,
  kCodeAbsX = 135,
  kCodeAbsY = 136,
  kCodeIconS = 137,
  kCodeColorE = 141,
  kCodeImageS = 142,
  kCodeWaitE = 143,
  kCodeColorS = 144,
  kCodeIconSize = 145,
  kCodeBoxX = 146,
  kCodeFontPlus = 147,
  kCodeShadowOn = 148,
  kCodeShadowOff = 149,
  kCodePicture = 150,
};

constexpr bool IsValueCode(int code) { return code >= 10 && code < 100; }

// Appends each code of the text, in text order, to `codes` with the byte
// position of its first character in `positions`. Escapes already in the
// text are stepped over. With valuesOnly only the value codes are listed.
void TokenizeControlCodes(std::string_view text, std::vector<int>& codes, std::vector<int>& positions,
                          bool valuesOnly);

// The source bytes of a code ("\v[", "<C>", ...); the variable codes 11..19
// answer "\v1[".."\v9["; codes without fixed bytes answer an empty text.
std::string_view ControlCodeSource(int code);

}  // namespace narv
