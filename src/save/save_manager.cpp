#include "save/save_manager.h"

namespace narv {

SaveManager g_SaveManager;

void ResetSaveGlobals() { g_SaveManager = SaveManager(); }

void FlushDeferredSaves() {}

}  // namespace narv
