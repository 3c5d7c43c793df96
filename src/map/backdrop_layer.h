// The panorama behind the map and the fog over it: full-screen images,
// chosen by a row of the system database's backdrop list or by file name,
// scrolling by their own speed and following the view through a parallax
// divisor, drawn wrapped so that they cover the screen from any offset.
#pragma once

#include <cstdint>

namespace narv {

class BackdropLayer {
 public:
  // The image given by file name (the by-name text of the system state):
  // its first line, with the scroll speeds and the divisor on the lines
  // after it.
  void LoadPanorama();
  void LoadFog();
  // One frame of scrolling.
  void UpdatePanoramaScroll();
  void UpdateFogScroll();

  // The number the layer was last chosen for: -1 none, -2 by file name,
  // else a row of the backdrop list.
  int32_t Number = -1;
  int32_t ImageEntry = -1;  // graphic cache entry, -1 none
  int32_t Width = 2, Height = 2;
  // The scroll so far and where the image's corner is drawn, in eighths of
  // a pixel.
  int32_t ScrollSumX = 0, ScrollSumY = 0;
  int32_t OffsetX = 0, OffsetY = 0;
};

// The layer chosen again for the number the system state now names.
void SelectPanorama(BackdropLayer& layer);
void SelectFog(BackdropLayer& layer);
// Draws the layer into the current target, choosing or loading its image
// first when the system state names another one.
void DrawPanorama(BackdropLayer& layer);
void DrawFog(BackdropLayer& layer);

}  // namespace narv
