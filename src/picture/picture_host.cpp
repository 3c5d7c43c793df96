/*
 * Reads the shell's values through bound pointers at each call, so a change shows at once; a null
 * pointer gives a fixed start value.
 */
#include "picture/picture_host.h"

namespace narv {
namespace {
// Returned by reference, so it must outlive the call.
const std::string kEmpty;
}

PictureHost g_PictureHost;

const std::string& PictureDataFolderPath() {
  return g_PictureHost.dataFolderPath ? *g_PictureHost.dataFolderPath : kEmpty;
}
int PictureTestPlay() { return g_PictureHost.testPlay ? *g_PictureHost.testPlay : 0; }
// A bound 0 comes back as 0, not 640.
int PictureScreenWidth() { return g_PictureHost.screenWidth ? *g_PictureHost.screenWidth : 640; }
int PictureScreenHeight() { return g_PictureHost.screenHeight ? *g_PictureHost.screenHeight : 480; }
int PictureFrameStep() { return g_PictureHost.frameStep ? *g_PictureHost.frameStep : 1; }
int PictureScreenScale() { return g_PictureHost.screenScale ? *g_PictureHost.screenScale : 1; }
int PictureWindowMode() { return g_PictureHost.windowMode ? *g_PictureHost.windowMode : 1; }

}  // namespace narv
