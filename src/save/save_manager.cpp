#include "save/save_manager.h"

namespace narv {

SaveManager g_SaveManager;

void FlushDeferredSaves() {}

}  // namespace narv
