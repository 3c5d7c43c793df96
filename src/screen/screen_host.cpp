/*
 * Hands out single values of g_RunSettings to the screen and picture code; every call reads the
 * current setting, and the folder path is a reference into that global.
 */
#include "screen/screen_host.h"

#include "state/run_settings.h"

namespace narv {

const std::string& PictureDataFolderPath() { return g_RunSettings.dataFolderPath; }
int PictureTestPlay() { return g_RunSettings.testPlay; }
int PictureScreenWidth() { return g_RunSettings.screenWidth; }
int PictureScreenHeight() { return g_RunSettings.screenHeight; }
int PictureFrameStep() { return g_RunSettings.frameStep; }
int PictureScreenScale() { return g_RunSettings.screenScale; }
int PictureWindowMode() { return g_RunSettings.windowMode; }

}  // namespace narv
