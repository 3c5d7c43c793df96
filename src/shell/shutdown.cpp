#include <string>

#include "net/download.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "save/save_manager.h"
#include "shell/archive_discovery.h"
#include "shell/game_ini.h"
#include "shell/midi_player_loader.h"
#include "shell/private_fonts.h"
#include "shell/shell_globals.h"
#include "shell/debug_window.h"
#include "shell/startup.h"
#include "state/run_settings.h"

namespace narv {

void ShutDown(int exitCode) {
  // Values that events wrote into saves in this last frame would otherwise
  // be lost with the process: the end-game command ends the program in the
  // middle of a frame, before the frame's own flush.
  FlushDeferredSaves();
  if (DebugWindow::IsOpen()) DebugWindow::Close();
  AbortDownload();
  ReleasePreloadedArchives();
  DxDeleteMaskScreen();
  DxDeleteAllMasks();
  DxDeleteAllImages(0);
  DxDeleteAllSoftImages();
  DxDeleteAllFonts();
  DxDeleteAllSounds(0);
  if (g_RunSettings.midiAvailable == 1) GetMidiPlayer()->ClearList();
  WriteGameIniAtEnd();
  SvcSleep(100);
  SvcSetCurrentDirectory(g_Shell.exeFolder.c_str());
  UnregisterPrivateFonts();
  DxEnd();
  SvcExitProcess(exitCode);
}

}  // namespace narv
