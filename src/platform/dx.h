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
int DxGetImageHandleCount() noexcept;
int DxDeleteAllImages(int reserved = 0) noexcept;
int DxDeleteAllSoftImages() noexcept;

// ---- Screens and drawing state --------------------------------------------
constexpr int kDxBackScreen = -2;
int DxSetDrawScreen(int target) noexcept;
int DxGetDrawScreen() noexcept;
int DxClearDrawScreen() noexcept;
int DxFlipScreen() noexcept;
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
int DxCreateMaskScreen() noexcept;
int DxDeleteMaskScreen() noexcept;
int DxSetUseMaskScreen(int on) noexcept;
int DxDeleteAllMasks() noexcept;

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
