#include "shell/shell_globals.h"

#include "shell/midi_player_loader.h"

namespace narv {

int g_TestPlay = 0;
std::string g_DataFolder = "Data/";
std::string g_ExeFolder;
std::string g_DataFolderPath;
int g_PosErrorStop = 0;
void* g_MainWindow = nullptr;
FontFileList g_FontFiles;
int g_DrawSamplingMode = 0;
int g_AlwaysRun = 0;
int g_MidiAvailable = 0;
int g_GameJustLoaded = 0;
int g_DesktopColorDepth = 32;
int g_ScreenWidth = 640;
int g_ScreenHeight = 480;
int g_ScreenScale = 1;
int g_TileSize = 32;
int g_FrameStep = 1;
MonitorRect g_MonitorRect;
std::string g_DebugLogText;
std::string g_LastErrorText;

int g_SoftMode = 0;
int g_WindowMode = 1;
int g_SoundMode = 3;
int g_FrameSkip = 0;
std::string g_Proxy;
std::string g_ProxyPort;
int g_ScreenShotFlag = 1;
int g_F12Reset = 1;
int g_DisplayNumber = 0;
int g_OldDirectXUse = 0;
int g_ClipBoardUse = 1;
int g_MainTextToClipBoard = 0;
int g_SelectedTextToClipBoardF2 = 0;

void ResetShellGlobals() {
  g_TestPlay = 0;
  g_DataFolder = "Data/";
  g_ExeFolder.clear();
  g_DataFolderPath.clear();
  g_PosErrorStop = 0;
  g_MainWindow = nullptr;
  g_FontFiles.Clear();
  g_DrawSamplingMode = 0;
  g_AlwaysRun = 0;
  g_MidiAvailable = 0;
  g_GameJustLoaded = 0;
  g_DesktopColorDepth = 32;
  g_ScreenWidth = 640;
  g_ScreenHeight = 480;
  g_ScreenScale = 1;
  g_TileSize = 32;
  g_FrameStep = 1;
  g_MonitorRect = MonitorRect();
  g_DebugLogText.clear();
  g_LastErrorText.clear();
  g_SoftMode = 0;
  g_WindowMode = 1;
  g_SoundMode = 3;
  g_FrameSkip = 0;
  g_Proxy.clear();
  g_ProxyPort.clear();
  g_ScreenShotFlag = 1;
  g_F12Reset = 1;
  g_DisplayNumber = 0;
  g_OldDirectXUse = 0;
  g_ClipBoardUse = 1;
  g_MainTextToClipBoard = 0;
  g_SelectedTextToClipBoardF2 = 0;
  ResetMidiPlayer();
}

}  // namespace narv
