// The run settings as the pictures and screen effects read them: the data
// folder, the test-play flag, the drawn screen size, the frame step and the
// window mode.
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
