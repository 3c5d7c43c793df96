#include "message/message_windows.h"

#include "data/call_trace.h"
#include "message/control_expansion.h"
#include "message/message_host.h"
#include "message/message_resources.h"

namespace narv {

void MessageWindow::LoadImages() { g_CallTrace.Note("MessageWindow::LoadImages"); }
void ChoiceWindow::LoadImages() { g_CallTrace.Note("ChoiceWindow::LoadImages"); }
void MessageWindow::Close() { g_CallTrace.Note("MessageWindow::Close"); }
void MessageWindow::Update() { g_CallTrace.Note("MessageWindow::Update"); }
void MessageWindow::Draw() { g_CallTrace.Note("MessageWindow::Draw"); }
void ChoiceWindow::Reset() { g_CallTrace.Note("ChoiceWindow::Reset"); }
void ChoiceWindow::Update() { g_CallTrace.Note("ChoiceWindow::Update"); }
void ChoiceWindow::Draw() { g_CallTrace.Note("ChoiceWindow::Draw"); }

// The message windows belong to the scene; the expansion's host is the one
// global.
void ResetMessageGlobals() {
  ResetControlCodeHost();
  ResetMessageResources();
  ResetMessageReports();
  SetMessageGraphics(nullptr);
}

}  // namespace narv
