// Flat platform operations over integer handles. Every operation is
// noexcept, answers -1 on failure (unless its comment says otherwise) and
// never throws. Narrow strings are UTF-8.
#pragma once

#include <cstdint>

// ---- Start-up and options -------------------------------------------------
int DxSetLogEnabled(int on) noexcept;
int DxSetCharCodeFormat(int cp) noexcept;
int DxSetUseDirectInput(int on) noexcept;
int DxSelectGraphicsBackend(int older) noexcept;
int DxSetUseHardwareRendering(int on) noexcept;
int DxIsHardwareRendering() noexcept;
int DxSetVolumeCurve(int old) noexcept;
int DxSetGraphMode(int w, int h, int bits, int hz) noexcept;
int DxGetGraphMode(int* w, int* h, int* bits) noexcept;
int DxSetWindowResizable(int allow, int fit) noexcept;
int DxSetFullScreenScalingMode(int mode, int reserved) noexcept;
int DxGetDisplayCount() noexcept;
int DxSetDisplayIndex(int i) noexcept;
int DxInit() noexcept;
// 0 when a game started now has a window to show on (or is a headless run
// asked for); else -1, after one line on standard error that says so.
int DxCheckDisplay() noexcept;
int DxEnd() noexcept;
int DxProcessMessages() noexcept;
int DxGetDisplayChangeCloseFlag() noexcept;
int DxSetGraphicsRestoreCallback(void (*fn)()) noexcept;

// ---- Window and display ---------------------------------------------------
using DxMessageHook = int (*)(void* win, unsigned msg, uintptr_t w, intptr_t l);
constexpr unsigned kMsgSysCommand = 0x0112;
constexpr uintptr_t kScMaximize = 0xF030;
constexpr uintptr_t kScRestore = 0xF120;

int ChangeWindowMode(int windowed) noexcept;
int DxSetWindowStyle(int style) noexcept;
int DxSetWindowScale(double x, double y = -1) noexcept;
double DxGetWindowScale() noexcept;
int DxSetWindowPosition(int x, int y) noexcept;
int DxGetWindowPosition(int* x, int* y) noexcept;
int DxSetWindowIcon(int id) noexcept;
int DxSetWindowTitle(const char* title) noexcept;
int DxIsWindowActive() noexcept;  // 0/1
void* DxGetMainWindowHandle() noexcept;
int DxSetMessageHook(DxMessageHook fn) noexcept;
int DxSetHookMessageHandled(int handled) noexcept;
int DxSetAlwaysRun(int on) noexcept;
int DxSetMouseVisible(int visible) noexcept;
int DxGetMouseVisible() noexcept;  // 0/1
int DxSetDialogWindow(void* dlg) noexcept;

// ---- Handles --------------------------------------------------------------
// Deletes a handle of any kind.
int DxDeleteHandle(int handle) noexcept;

// ---- Images (the table; loaders and draws live with the image family) -----
int DxGetImageSize(int img, int* w, int* h) noexcept;
// DxGetImageSize that also notes the handle: from then on the version
// DxGetImageSizesVersion answers moves on when that handle is deleted or
// when any image's pixels are replaced by pixels of another size, so a
// caller may keep the size it was told while the version stays as it was.
int DxGetImageSizeNoted(int img, int* w, int* h) noexcept;
// Read inline: placements ask it for every turned picture of every frame.
namespace narv::platform {
extern unsigned g_imageSizesVersion;
}  // namespace narv::platform
inline unsigned DxGetImageSizesVersion() noexcept { return narv::platform::g_imageSizesVersion; }
int DxGetImageHandleCount() noexcept;
int DxDeleteAllImages(int reserved = 0) noexcept;
int DxDeleteAllSoftImages() noexcept;

// ---- Screens and drawing state --------------------------------------------
constexpr int kDxBackScreen = -2;
int DxSetDrawScreen(int target) noexcept;
int DxGetDrawScreen() noexcept;
int DxClearDrawScreen() noexcept;
int DxFlipScreen() noexcept;
// While on, draws and clears aimed at the back buffer change nothing and
// answer as a draw that went through: a pass nobody looks at still runs all
// its drawing logic, but the buffer keeps the last frame really drawn, for
// the next present and for whatever reads the screen. Draws into images go
// on as ever.
int DxSetBackBufferDrawsLeftOut(int on) noexcept;
int DxSetDrawBlendMode(int mode, int param) noexcept;
int DxGetDrawBlendMode(int* mode, int* param) noexcept;
int DxSetDrawBright(int r, int g, int b) noexcept;
int DxGetDrawBright(int* r, int* g, int* b) noexcept;
// Light per channel (0..255) that image draws under the alpha blend add to
// what they draw, as an additive draw of the same image under that
// brightness would, in the same pass; other draws leave it out.
int DxSetDrawLight(int r, int g, int b) noexcept;
int DxSetDrawMode(int mode) noexcept;
int DxGetDrawMode() noexcept;
unsigned DxGetColor(int r, int g, int b) noexcept;
// [x1, x2) x [y1, y2); an outline is one pixel wide, inside the box.
int DxDrawBox(int x1, int y1, int x2, int y2, unsigned col, int fill) noexcept;

// ---- Masks ----------------------------------------------------------------
// One layer the size of the back buffer, all passing when made; fills and
// mask images set its pixels to 0 (drawing passes) or 1 (drawing is
// blocked). While masking is on and the layer exists, every draw, into any
// target, leaves the pixels under a 1 as they were (the layer's top-left
// corner on the target's).
int DxCreateMaskScreen() noexcept;
int DxDeleteMaskScreen() noexcept;
int DxFillMaskScreen(int v) noexcept;  // 0, or 1 for any other value
int DxSetUseMaskScreen(int on) noexcept;
// A mask image from an image file: pixels of luminance 128 and up are 1.
int DxLoadMaskFile(const char* path) noexcept;
int DxGetMaskSize(int m, int* w, int* h) noexcept;
int DxDeleteAllMasks() noexcept;
// Mode 0 copies the whole mask rectangle into the layer at (x, y); mode 1
// sets only the layer pixels under the mask's 1-pixels.
int DxDrawMask(int x, int y, int m, int mode) noexcept;

// ---- Sound (the family is in dx_sound.h) and fonts --------------------------
// Every sound, duplicates included.
int DxDeleteAllSounds(int reserved = 0) noexcept;
int DxDeleteAllFonts() noexcept;

// ---- Input ----------------------------------------------------------------
struct PadDirectState {       // 80 bytes
  int32_t x, y, z, rx, ry, rz;  // -1000..1000
  int32_t slider[2];
  int32_t pov[4];               // -1 centred, else hundredths of a degree from up
  uint8_t buttons[32];
};
static_assert(sizeof(PadDirectState) == 80);

struct PadXState {            // 26 bytes
  uint8_t buttons[16];
  uint8_t leftTrigger, rightTrigger;
  int16_t thumbLX, thumbLY, thumbRX, thumbRY;
};
static_assert(sizeof(PadXState) == 26);

constexpr int kPadDown = 0x1, kPadLeft = 0x2, kPadRight = 0x4, kPadUp = 0x8;

int DxGetKeyboardState(unsigned char out[256]) noexcept;
int DxGetPadInput(int pad) noexcept;
int DxGetPadDirectInputState(int pad, PadDirectState* s) noexcept;
int DxGetPadXInputState(int pad, PadXState* s) noexcept;
int DxSetPadDeadZone(int pad, double zone) noexcept;
int DxGetMousePosition(int* x, int* y) noexcept;
int DxSetMousePosition(int x, int y) noexcept;
int DxGetMouseButtons() noexcept;
int DxGetMouseWheel() noexcept;
// The fingers on a touch screen: how many are down, and finger i of them in
// back-buffer pixels with its id and its device; -1 for no such finger.
int DxGetTouchCount() noexcept;
int DxGetTouchPoint(int i, int* x, int* y, int* id, int* device) noexcept;

// ---- Time and log ---------------------------------------------------------
int DxGetTickMs() noexcept;
int64_t DxGetTickMicros() noexcept;
int DxWait(int ms) noexcept;
int DxLogWrite(const char* s) noexcept;
#include "platform/dx_images.h"
#include "platform/dx_movies.h"
#include "platform/dx_keys.h"
#include "platform/dx_files.h"
#include "platform/dx_text.h"
#include "platform/dx_sound.h"
