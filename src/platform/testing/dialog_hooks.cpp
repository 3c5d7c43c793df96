/*
 * Lets a test look at and drive whichever debug dialog AnyDialog returns. Button and close presses
 * are posted as messages instead of being run inside the hook, while a reset destroys the dialogs
 * directly.
 */
#include "platform/backend/debug_dialog.h"
#include "platform/testing_dialog.h"

using namespace narv::platform;

PlatformDebugDialog PlatformTest_DebugDialog() {
  PlatformDebugDialog out;
  const DebugDialog* d = AnyDialog();
  if (!d) return out;
  out.open = true;
  out.shown = d->shown;
  out.focused = d->focused;
  out.text = d->text;
  out.label = d->label;
  out.x = d->x;
  out.y = d->y;
  out.width = d->width;
  out.height = d->height;
  out.scrollX = d->scrollX;
  out.firstLine = d->firstLine;
  out.lines = static_cast<int>(d->Lines().size());
  return out;
}

bool PlatformTest_PressDialogButton(int id) {
  DebugDialog* d = AnyDialog();
  if (!d) return false;
  PostDialogMessage(*d, kMsgCommand, static_cast<uintptr_t>(id));
  return true;
}

bool PlatformTest_CloseDialog() {
  DebugDialog* d = AnyDialog();
  if (!d) return false;
  PostDialogMessage(*d, kMsgClose, 0);
  return true;
}

std::vector<std::string> PlatformTest_ShellOpens() { return RecordedShellOpens(); }
void PlatformTest_ClearShellOpens() { RecordedShellOpens().clear(); }

// AnyDialog is asked again after each destroy, so the loop ends only when none is left.
void PlatformTest_ResetDialogs() {
  while (DebugDialog* d = AnyDialog()) SvcDestroyWindow(d);
  RecordedShellOpens().clear();
}
