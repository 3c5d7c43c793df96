// The system keys every game has whatever its events do: the clipboard copy,
// the debug window, the window size and full screen, the test-play viewers
// and reload, the caption information, the cursor lock, the return to the
// title and the screenshot.
#pragma once

#include <string>

namespace narv {

// Acts on the keys of this poll of g_Input; runs once per frame after the
// update and from the modal waits that see F11 or F12 held.
void HandleHotkeys();

// F2: the choice option under the choice cursor, else the text of the
// topmost string picture under the mouse pointer, goes to the clipboard
// without its display escapes (when the settings allow it).
void CopySelectedTextToClipboard();

// The screenshot file name for the local time now.
std::string ScreenshotFileName();

}  // namespace narv
