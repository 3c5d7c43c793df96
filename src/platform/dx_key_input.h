// Text the player types: one line edited at its end, fed by the typed text
// of the window system (text-input events, or the input script headless),
// confirmed with Enter, cancelled with Esc when allowed.
#pragma once

#include <array>

namespace narv {

// 1 asks for the window system's text input while a key input is active.
int DxSetUseIme(int on) noexcept;
// A new input of at most maxBytes UTF-8 bytes (at most 256; a character is
// never split). halfOnly keeps single-byte characters, digitsOnly digits
// and a leading minus, fullOnly multi-byte characters; with multiline Enter
// starts a new line and Ctrl+Enter confirms. -1 when no input can be made.
int DxCreateKeyInput(int maxBytes, int cancelAllowed, int halfOnly, int digitsOnly, int fullOnly = 0,
                     int multiline = 0) noexcept;
// The input that receives typing; -1 or 0 none.
int DxSetActiveKeyInput(int h) noexcept;
int DxSetKeyInputText(const char* s, int h) noexcept;
// 0 editing, 1 confirmed, 2 cancelled; -1 for a handle that is no input.
int DxCheckKeyInput(int h) noexcept;
// The text, cut to bufBytes - 1 bytes on a character boundary and ended by 0.
int DxGetKeyInputText(char* buf, int bufBytes, int h) noexcept;
int DxDeleteKeyInput(int h) noexcept;
// The text and its caret at (x, y) in back-buffer pixels with the default
// font, in the colours of DxSetKeyInputColors.
int DxDrawKeyInput(int x, int y, int h, int withCandidates) noexcept;
// Positions 1..34 of the colour list (entry i - 1); -1 leaves one as it is.
int DxSetKeyInputColors(const std::array<int, 34>& colours) noexcept;

}  // namespace narv
