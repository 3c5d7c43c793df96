// Small services in place of the operating-system calls the runtime makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kSvcOk = 1;       // answers of SvcMessageBox
constexpr int kSvcCancel = 2;
constexpr int kSvcButtonsOk = 0;
constexpr int kSvcButtonsOkCancel = 1;

// A message box; every box is also written to standard error as
// "box: TITLE: TEXT". Headless runs answer OK at once.
int SvcMessageBox(void* owner, const char* text, const char* caption, int buttons) noexcept;
// Hands an error report that the game draws over its screen to the platform.
// A headless run writes it as "report: TEXT1 | TEXT2 | TEXT3" and answers 1:
// the report counts as dismissed, so the caller does not wait for input.
// With a window it answers 0.
int SvcShowReport(const char* text1, const char* text2, const char* text3) noexcept;

// A modal screen (a report, a notice, a viewer) waits for the player from
// Begins to Ends, named for what the player sees; waits may nest. A headless
// run ends one that still waits when its input script has nothing left to
// give it (no event due by the frames presented so far) and neither a script
// event nor a presented frame has come for kSvcHeadlessWaitBoundMs of the
// platform clock: it writes "wait: NAME ..." to standard error and closes
// the window, as a player would, so the wait ends and the game with it.
constexpr int kSvcHeadlessWaitBoundMs = 5000;
void SvcModalWaitBegins(const char* name) noexcept;
void SvcModalWaitEnds() noexcept;

// "Japanese" or "English".
std::string SvcSystemLanguageName() noexcept;
// The language the system's own messages are answered in now (English until
// told); the buttons of a message box speak it, OK / Cancel or OK / キャンセル.
void SvcSetMessageLanguageJapanese(bool japanese) noexcept;
// 16 or 32.
int SvcDesktopColorDepth() noexcept;

struct SvcRect { int left = 0, top = 0, right = 0, bottom = 0; };
bool SvcCursorScreenPos(int* x, int* y) noexcept;
SvcRect SvcMonitorRectAt(int x, int y) noexcept;
std::vector<SvcRect> SvcMonitorRects() noexcept;
void SvcFullScreenClientSize(int* w, int* h) noexcept;
// Confines the mouse pointer to the w x h rectangle at the top-left corner
// of the window's client area, or frees it again.
int SvcConfineCursor(void* win, int w, int h) noexcept;
int SvcReleaseCursor() noexcept;
// Maximises (kScMaximize) or restores (kScRestore) the window, then hands
// the command to the message hook as the window system would.
int SvcSendSysCommand(void* win, int cmd) noexcept;
// Puts UTF-8 text on the desktop's clipboard (a headless run keeps it for
// the tests); false for an empty text or when the clipboard refuses it.
bool SvcSetClipboardText(const char* utf8) noexcept;
// Whether the Print Screen key is down now, read from the keyboard itself
// (also while the game does not read that key).
bool SvcIsPrintScreenDown() noexcept;

// The game folder plays the role of the executable's folder.
void SvcSetExeFolder(const std::string& folder) noexcept;
std::string SvcExeFolder() noexcept;
std::string SvcExePath() noexcept;  // the binary itself
// Starts the program's own binary again as a new process with these
// arguments (those after the program name), each passed as it stands: no
// shell and no command line to split. The new process inherits the current
// folder. 0 once it has started, -1 otherwise; headless runs start nothing
// unless a test named a stand-in program (testing.h).
int SvcRestartSelf(const std::vector<std::string>& args) noexcept;
bool SvcSetCurrentDirectory(const char* dir) noexcept;
std::string SvcGetCurrentDirectory() noexcept;

uint32_t SvcGetTickCount() noexcept;
void SvcSleep(int ms) noexcept;
int64_t SvcTimeSeconds() noexcept;

// Physical memory free for use, in bytes: the system's available memory, or
// a fixed figure in headless runs (8 GiB unless a test sets another).
uint64_t SvcAvailablePhysicalMemory() noexcept;
// The memory the process holds in physical memory now (its resident set),
// in bytes; 0 when the system does not tell.
uint64_t SvcProcessWorkingSet() noexcept;

// Ends the process with the code after shutting the platform down. Tests
// install a hook (see testing.h) that sees the code instead; it is the one
// platform call that may throw, so such a hook can unwind its caller.
void SvcExitProcess(int code);
// What ends the game when the connection to the display is lost: its own
// shut-down, which ends the process and does not return. Without one the
// process ends at once.
void SvcSetDisplayLostHandler(void (*handler)()) noexcept;
#include "platform/services_files.h"
#include "platform/services_fonts.h"
#include "platform/services_dialog.h"
#include "platform/services_http.h"
#include "platform/midi_player.h"
