// Turns the basic data and the settings file into the platform's graph mode
// and window before the platform starts.
#pragma once

namespace narv {

struct ScreenSize {
  int width = 0, height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// The common screen sizes a game's size may be snapped to, in the order
// that settles a tie.
inline constexpr ScreenSize kSnapSizes[] = {
    {320, 240}, {640, 480}, {800, 600},  {848, 480},  {854, 480},  {960, 720},
    {960, 540}, {1024, 768}, {1024, 576}, {1280, 960}, {1280, 720},
};

// The snap size nearest to w x h (sum of the two differences), the earlier
// one winning a tie.
ScreenSize NearestSnapSize(int w, int h);

// Before Game.ini is read: colour bits, tile size, screen size and scale,
// the graph mode, window resizing, the full-screen scaling filter and the
// frame step.
void SetUpDisplayFirstHalf();
// After Game.ini: the 24-bit desktop rule, the monitor, window or full
// screen and the graphics back end.
void SetUpDisplaySecondHalf();

}  // namespace narv
