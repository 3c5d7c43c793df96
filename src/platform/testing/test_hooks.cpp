/*
 * Gives tests direct access to the platform's shared state: input hooks write what a device would
 * have reported, others read back frames, windows and sound or install callbacks. Most work on
 * State(), while the sound hooks go to the mixer and the script hooks to the active input script.
 * PlatformTest_Reset brings these together with the dialog and file image hooks to start afresh.
 */
#include "platform/testing.h"
#include "platform/testing_dialog.h"
#include "platform/testing_file_images.h"

#include "platform/audio/mixer.h"
#include "platform/gfx/images.h"
#include "platform/gfx/png_writer.h"
#include "platform/state/state.h"
#include "platform/input/input_script.h"

using namespace narv::platform;

namespace {
// Answers false when there is no buffer to save.
bool SaveWhole(const std::shared_ptr<PixelBuffer>& b, const char* path) {
  return b && SavePng(*b, 0, 0, b->Width(), b->Height(), path, 6);
}
}  // namespace

bool PlatformTest_SaveFrontBufferPng(const char* path) { return SaveWhole(State().front.Settled(), path); }
bool PlatformTest_SaveBackBufferPng(const char* path) { return SaveWhole(State().back, path); }
int PlatformTest_FrameCount() { return State().framesPresented; }
void PlatformTest_SetPresentHook(std::function<void(int frame)> hook) { State().presentHook = std::move(hook); }

void PlatformTest_KeyDown(int dik) { State().input.KeyDown(dik); }
void PlatformTest_KeyUp(int dik) { State().input.KeyUp(dik); }

void PlatformTest_Mouse(int x, int y, int buttons) {
  auto& in = State().input;
  in.mouseX = x;
  in.mouseY = y;
  in.SetMouseButtons(buttons);
}

// Notches add up with those already waiting in the state, unlike the mouse position, which is
// replaced.
void PlatformTest_Wheel(int notches) { State().input.wheel += notches; }

// Sets only the button bits; axes and hat set through PlatformTest_PadState stay.
void PlatformTest_Pad(int buttonBits) {
  auto& in = State().input;
  in.padConnected = true;
  in.padBits = buttonBits;
}

void PlatformTest_Text(const char* utf8) {
  if (utf8) State().input.typed += utf8;
}

void PlatformTest_Compose(const char* utf8, int cursor, int selected) {
  State().input.Compose(utf8 ? utf8 : "", cursor, selected);
}

// The swap empties the queue as it is read, so text is handed out once.
std::string PlatformTest_TakeTypedText() {
  std::string out;
  out.swap(State().input.typed);
  return out;
}

void PlatformTest_Touch(int id, int x, int y) { State().input.Touch(id, x, y, kHeadlessTouchDevice); }
void PlatformTest_Lift(int id) { State().input.Lift(id); }

void PlatformTest_SetActive(bool active) { State().extras.active = active; }
void PlatformTest_CloseWindow() { State().closed = true; }
// The clock is advanced in microseconds: 16 ms becomes 16000.
void PlatformTest_AdvanceClock(int ms) { State().clock.Advance(static_cast<int64_t>(ms) * 1000); }
// Only records the request, 2 for a hard reset and 1 for a soft one; a later call replaces an
// earlier one.
void PlatformTest_RequestDeviceReset(bool hard) { State().pendingReset = hard ? 2 : 1; }

PlatformMessageBox PlatformTest_LastMessageBox() { return State().lastBox; }
PlatformWindowState PlatformTest_WindowState() { return State().window; }

void PlatformTest_SetExitHook(std::function<void(int)> hook) { State().exitHook = std::move(hook); }

void PlatformTest_SetInitHook(std::function<void()> hook) { State().initHook = std::move(hook); }

std::string PlatformTest_AbandonedWait() { return State().abandonedWait; }

bool PlatformTest_LoadInputScript(const char* path, std::string* error) {
  return path && ActiveInputScript().LoadFile(path, error);
}

// The platform ends first, while its state is still in place, and ResetState comes last. Between
// them go the things reached outside State(): dialogs, images, the input script, the mixer and the
// file image switches, which return to on with no hold function.
void PlatformTest_Reset() {
  DxEnd();
  PlatformTest_ResetDialogs();
  Images().Clear();
  NoteImageSizesChanged();
  DxDeleteAllMasks();
  DxDeleteAllSoftImages();
  ActiveInputScript().Clear();
  audio::TheMixer().ResetForTests();
  PlatformTest_SetFileImageLeases(true);
  PlatformTest_SetFileImageFiller(true);
  PlatformTest_SetFileImageFillerHold(nullptr);
  ResetState();
}

uint64_t PlatformTest_AudioHash() {
  auto& m = audio::TheMixer();
  // The lock is held until the hash has been returned, so no other holder can mix in between.
  auto lock = m.Lock();
  return m.Hash();
}

void PlatformTest_CaptureAudio(bool on) { audio::TheMixer().Capture(on); }
std::vector<float> PlatformTest_TakeCapturedAudio() { return audio::TheMixer().TakeCaptured(); }

PlatformAudioDevice PlatformTest_AudioDevice() {
  const auto d = audio::TheMixer().Device();
  return PlatformAudioDevice{d.open, d.frames, d.peak};
}
