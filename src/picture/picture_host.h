// What the pictures and screen effects read of the shell: the data folder,
// the test-play flag, the drawn screen size and the frame step. The shell
// binds these at start-up; unbound, they answer the start values.
#pragma once

#include <string>

namespace narv {

struct PictureHost {
  const std::string* dataFolderPath = nullptr;
  const int* testPlay = nullptr;
  const int* screenWidth = nullptr;
  const int* screenHeight = nullptr;
  const int* frameStep = nullptr;
  const int* screenScale = nullptr;
  const int* windowMode = nullptr;  // 0 full screen
};
extern PictureHost g_PictureHost;

const std::string& PictureDataFolderPath();
int PictureTestPlay();
int PictureScreenWidth();   // 640 unbound
int PictureScreenHeight();  // 480 unbound
int PictureFrameStep();     // 1 unbound
int PictureScreenScale();   // 1 unbound
int PictureWindowMode();    // 1 (a window) unbound

}  // namespace narv
