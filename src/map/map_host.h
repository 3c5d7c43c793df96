// What the map and its characters read of the shell: the screen size and
// scale, the tile size and the frame step. The shell binds these at
// start-up; unbound, they answer the start values.
#pragma once

namespace narv {

struct MapHost {
  const int* screenWidth = nullptr;  // drawing-screen size, already scaled
  const int* screenHeight = nullptr;
  const int* screenScale = nullptr;  // 2 for a 320 x 240 game, else 1
  const int* tileSize = nullptr;
  const int* frameStep = nullptr;
  const int* softMode = nullptr;  // 1: software rendering, which keeps sprites below full opacity
  // The first tile row the tile drawer draws in its image-list mode; unset,
  // characters are placed as if it drew from row -1.
  int (*firstVisibleTileRow)() = nullptr;
};
extern MapHost g_MapHost;

int MapScreenWidth();   // 640 unbound
int MapScreenHeight();  // 480 unbound
int MapScreenScale();   // at least 1
int MapTileSize();      // 16 unbound, at least 1
int MapFrameStep();     // at least 1
int MapSoftMode();      // 0 unbound
int MapFirstVisibleTileRow();

}  // namespace narv
