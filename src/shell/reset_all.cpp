/*
 * Puts the program's subsystems back to their start state by calling their own resets in a fixed
 * order, ending with the shell's.
 */
#include "catalogue/message_catalogue.h"
#include "commands/event_commands.h"
#include "data/data_reset.h"
#include "interpreter/event_interpreter.h"
#include "map/map_state.h"
#include "message/message_windows.h"
#include "net/download.h"
#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "state/game_state.h"
#include "save/save_manager.h"
#include "shell/shell_globals.h"
#include "sound/sound_manager.h"

namespace narv {

void ResetAllSubsystems() {
  ResetMessageCatalogue();
  ResetDataGlobals();
  ResetGameStateGlobals();
  ResetInterpreterGlobals();
  ResetMapGlobals();
  ResetMessageGlobals();
  ResetScreenGlobals();
  ResetPictureListGlobals();
  ResetSoundGlobals();
  ResetSaveGlobals();
  ResetNetGlobals();
  ResetCommandGlobals();
  // Closes the debug window and renews g_Shell and g_RunSettings, yet keeps the link to an
  // existing scene.
  ResetShellGlobals();
}

}  // namespace narv
