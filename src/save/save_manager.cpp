#include "save/save_manager.h"

#include "data/call_trace.h"

namespace narv {

SaveManager g_SaveManager;

void ResetSaveGlobals() { g_SaveManager = SaveManager(); }

void FlushDeferredSaves() { g_CallTrace.Note("FlushDeferredSaves"); }

}  // namespace narv
