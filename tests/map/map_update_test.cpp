// The map's frame: the view's scroll, the screen shake and the zoom.
#include <gtest/gtest.h>

#include <climits>

#include "data/basic_data.h"
#include "map/character_test_support.h"
#include "map/map_state.h"

namespace narv {
namespace {

class MapUpdateTest : public test::CharacterMapTest {
 protected:
  void SetUp() override {
    CharacterMapTest::SetUp();
    // The other option bytes stay 0. A tile of 32 pixels makes one tile 32 x 4 = 128 units of the
    // view position, which counts quarter pixels.
    g_BasicData.optionBytes.assign(40, 0);
    g_BasicData.optionBytes[kOptionTileSize] = 32;
  }
  // Frames until the scroll has no distance left (at most `limit`).
  static int FramesToFinish(int limit = 1000) {
    int frames = 0;
    while (g_MapState.ScrollRemains() && frames < limit) {
      g_MapState.Update();
      ++frames;
    }
    return frames;
  }
};

TEST_F(MapUpdateTest, ScrollSpeedsKeepTheDirectionAndCoverTheDistance) {
  MapSize(300, 300);
  struct Case {
    const char* what;
    int64_t dx, dy;
    int code;
    int32_t speedX, speedY;
    int frames;
  };
  // Speeds are magnitudes, so -3000 still gives a positive one, and an axis without distance gets
  // 1. At code 2 the speed is 8 along the diagonal: 8 x 30 / 50 = 4.8 becomes 4 and 8 x 40 / 50 =
  // 6.4 becomes 6. X then needs 30 / 4, rounded up to 8 frames, and y 7. At code 8 both speeds
  // exceed their distances, so one frame is enough.
  const Case cases[] = {
      {"64 quarter pixels at code 3", 64, 0, 3, 16, 1, 4},
      {"a 30-40-50 diagonal at code 2 truncates each axis", 30, 40, 2, 4, 6, 8},
      {"code 8 covers any distance in one frame", 5000, -3000, 8, 274397, 98783, 1},
      {"code 9 continues the doubling", 1024, 0, 9, 512, 1, 2},
      {"a scroll of length 0 is over at once", 0, 0, 3, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The start lies far from the edges: a 300 tile map is 38,400 units wide, so none of these
    // distances is cut short by a border.
    g_MapState.displayX = g_MapState.displayY = 20'000;
    g_MapState.StartScroll(c.dx, c.dy, c.code);
    EXPECT_EQ(g_MapState.scrollSpeedX, c.speedX);
    EXPECT_EQ(g_MapState.scrollSpeedY, c.speedY);
    EXPECT_EQ(FramesToFinish(), c.frames);
    // The last step is shortened to what is left: 40 units at 6 per frame are six full steps and
    // one of 4.
    EXPECT_EQ(g_MapState.displayX, 20'000 + c.dx);
    EXPECT_EQ(g_MapState.displayY, 20'000 + c.dy);
  }
}

TEST_F(MapUpdateTest, TheViewStaysInsideAMapThatDoesNotLoop) {
  struct Case {
    const char* what;
    int width;
    int32_t start;
    int64_t dx;
    bool loops;
    int32_t end;
  };
  // The right limit is map width less screen width, (960 - 640) x 4 = 1280. Ten tiles are 320
  // pixels, less than the screen, so the view stays at 0. On the looping map 0 - 64 becomes 3840 -
  // 64 = 3776, but 3776 + 128 = 3904 stays past the width and is not brought back to 64.
  const Case cases[] = {
      {"right edge of a map 30 tiles wide", 30, 0, 100'000, false, (30 * 32 - 640) * 4},
      {"a map narrower than the screen never scrolls", 10, 0, 5'000, false, 0},
      {"the left edge", 30, 100, -5'000, false, 0},
      {"a looping map wraps to the left", 30, 0, -64, true, 30 * 32 * 4 - 64},
      {"and runs on to the right", 30, 30 * 32 * 4 - 64, 128, true, 30 * 32 * 4 + 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapSize(c.width, 15);
    g_MapState.loopX = c.loops;
    g_MapState.displayX = c.start;
    g_MapState.StartScroll(c.dx, 0, 8);
    FramesToFinish();
    EXPECT_EQ(g_MapState.displayX, c.end);
  }
}

TEST_F(MapUpdateTest, ShakeSwingsBetweenItsBoundsAndEndsThroughTheCentre) {
  // Strength 4 (amplitude 16) and speed 2 (4): 409 per frame, bound 2048.
  MapState& m = g_MapState;
  m.shakeAmplitudeX = 16;
  m.shakeSpeedX = 4;
  m.shakeDirX = 1;
  m.shakeFramesX = 30 + 1;
  struct Step {
    int frame;
    int32_t pos, offset, dir;
  };
  // Frame 5 stands at 2045, still within 2048, so the direction holds. Frame 6 reaches 2454, and
  // the swing turns without being cut back to the bound; ten frames later it is at 2454 - 4090 =
  // -1636. Offsets truncate toward zero: -1636 x 32 / 2048 = -25.56 gives -25.
  const Step steps[] = {
      {1, 409, 6, 1}, {5, 2045, 31, 1}, {6, 2454, 38, -1}, {7, 2045, 31, -1}, {16, -1636, -25, -1},
  };
  int frame = 0;
  for (const Step& s : steps) {
    while (frame < s.frame) {
      m.Update();
      ++frame;
    }
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(m.shakePosX, s.pos);
    EXPECT_EQ(m.shakeOffsetX, s.offset) << "tile byte 32 x position / 2048";
    EXPECT_EQ(m.shakeDirX, s.dir);
  }
  while (frame < 31) {
    m.Update();
    ++frame;
  }
  EXPECT_EQ(m.shakeFramesX, 0);
  EXPECT_NE(m.shakePosX, 0) << "the frames ran out away from the centre";
  // After the counter reaches 0 the swing goes on until the position is back at 0, so the picture
  // does not jump. The bound of 200 frames guards against a swing that misses the centre.
  while (m.shakePosX != 0 && frame < 200) {
    m.Update();
    ++frame;
  }
  EXPECT_GT(frame, 31);
  EXPECT_EQ(m.shakeOffsetX, 0);
  m.Update();
  EXPECT_EQ(m.shakePosX, 0) << "an ended shake stays still";

  // A frame step of 2 halves the swing; 100,000 frames or more never end.
  g_RunSettings.frameStep = 2;
  m.shakeFramesY = 100'000;
  m.shakeAmplitudeY = 16;
  m.shakeSpeedY = 4;
  m.shakeDirY = 1;
  m.Update();
  EXPECT_EQ(m.shakePosY, 204);
  // 5000 updates leave the counter at exactly 100,000, so from that value on it is not counted
  // down.
  for (int i = 0; i < 5000; ++i) m.Update();
  EXPECT_EQ(m.shakeFramesY, 100'000);
  EXPECT_NE(m.shakePosY, 0);
}

TEST_F(MapUpdateTest, ExtremeShakeAndScrollValuesDoNotOverflow) {
  struct Case {
    const char* what;
    int32_t amplitude, speed, frames, pos, dir;
    int32_t afterOne;  // the swing is held at the ends of the int range
  };
  // In the second row amplitude and direction are both negative, so the step goes upward, and it
  // is large enough to cross from the lowest value to the highest in one frame.
  const Case cases[] = {
      {"largest amplitude and speed", INT32_MAX, INT32_MAX, 5, 0, 1, INT32_MAX},
      {"negative extremes", INT32_MIN, INT32_MAX, 3, INT32_MIN, -1, INT32_MAX},
      {"a position at the top", 1, 1, 100'000, INT32_MAX, 1, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapState& m = g_MapState;
    m.shakeAmplitudeX = c.amplitude;
    m.shakeSpeedX = c.speed;
    m.shakeFramesX = c.frames;
    m.shakePosX = c.pos;
    m.shakeDirX = c.dir;
    m.Update();
    EXPECT_EQ(m.shakePosX, c.afterOne);
    for (int i = 0; i < 10; ++i) m.Update();
    // The comparison is made in 64 bits because the absolute value of INT32_MIN and the product
    // with 128 do not fit in 32.
    EXPECT_LE(std::abs(int64_t{m.shakeOffsetX}), int64_t{INT32_MAX} * 128 / 2048 + 1);
  }
  g_MapState.displayX = INT32_MAX - 10;
  // Looping takes away the right edge of the map, so the limit of the integer type is the one that
  // holds the view. The requested distance is itself cut to INT32_MAX when the scroll starts.
  g_MapState.loopX = 1;
  g_MapState.StartScroll(INT64_MAX / 2, INT64_MIN / 2, 8);
  EXPECT_EQ(g_MapState.scrollLeftX, INT32_MAX);
  g_MapState.Update();
  EXPECT_EQ(g_MapState.displayX, INT32_MAX) << "held at the largest value, not wrapped";
}

TEST_F(MapUpdateTest, ZoomMovesFromItsStartToItsTarget) {
  MapState& m = g_MapState;
  m.zoomStart = 100;
  m.zoomTarget = 200;
  m.zoomCenterXStart = 0;
  m.zoomCenterXTarget = 320;
  // Both fields are needed: the length divides and the frames left count down. After five updates
  // zoom is 200 - (200 - 100) x 5 / 10 = 150, and the centre is likewise 320 - 320 x 5 / 10 = 160.
  m.zoomFrames = m.zoomFramesLeft = 10;
  for (int i = 0; i < 5; ++i) m.Update();
  EXPECT_EQ(m.zoom, 150);
  EXPECT_EQ(m.zoomCenterX, 160);
  for (int i = 0; i < 5; ++i) m.Update();
  EXPECT_EQ(m.zoom, 200);
  EXPECT_EQ(m.zoomStart, 200) << "the target becomes the start once reached";
  m.Update();
  EXPECT_EQ(m.zoom, 200);

  // Frames left without a length divide by one.
  m.zoomTarget = 50;
  m.zoomFrames = 0;
  m.zoomFramesLeft = 3;
  m.Update();
  // The count drops from 3 to 2 before the zoom is computed, and the start is the 200 reached
  // above, so the result is 50 + 150 x 2 / 1 = 350, outside the range from start to target.
  EXPECT_EQ(m.zoom, 50 - (50 - 200) * 2);
}

TEST_F(MapUpdateTest, TheFrameCounterWraps) {
  // One more frame makes 2,400,000, the value at which the counter returns to 0.
  g_MapState.frameCounter = 2'399'999;
  g_MapState.Update();
  EXPECT_EQ(g_MapState.frameCounter, 0);
}

}  // namespace
}  // namespace narv
