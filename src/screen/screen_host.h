// The run settings as the screen images and the numbered pictures read
// them: the data folder, the test-play flag, the drawn screen size, the
// frame step and the window mode.
#pragma once

#include <string>

namespace narv {

const std::string& PictureDataFolderPath();
int PictureTestPlay();
int PictureScreenWidth();
int PictureScreenHeight();
int PictureFrameStep();
int PictureScreenScale();
int PictureWindowMode();  // 0 full screen

}  // namespace narv
