// Save files and their snapshot cache.
#pragma once

namespace narv {

class SaveManager {};

extern SaveManager g_SaveManager;

// The saves' one reset.
void ResetSaveGlobals();

// Writes every save file whose cached snapshot has pending variable writes.
void FlushDeferredSaves();

}  // namespace narv
