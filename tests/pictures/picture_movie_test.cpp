// Movie pictures: short clips written by the test into the game's Data
// folder, one flat colour a frame, shown through the picture command's show
// and drawn on the headless virtual clock, so the drawn pixels tell which
// frame is on show at each time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/save_stream.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_list.h"
#include "pictures/picture_property.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures_fixture.h"
#include "platform/dx.h"
#include "platform/state/pixel_buffer.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "platform/testing_movie.h"

namespace narv {
namespace {

using Kind = PlatformTestClip::Kind;

const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00};

struct Format {
  Kind kind;
  int fps;
  const char* extension;
};
// Theora in Ogg, MPEG-4 in AVI and an MPEG-1 program stream (which takes
// only the standard rates).
const Format kFormats[] = {{Kind::kOggTheora, 10, ".ogv"}, {Kind::kAviMpeg4, 10, ".avi"}, {Kind::kMpeg1, 25, ".mpg"}};

class PictureMovieTest : public test::PicturesTest {
 protected:
  void TearDown() override {
    DxEnd();
    test::PicturesTest::TearDown();
  }

  void WriteClip(const std::string& name, const Format& f) {
    PlatformTestClip clip;
    clip.kind = f.kind;
    clip.fps = f.fps;
    clip.colours = kColours;
    const std::vector<uint8_t> bytes = PlatformTest_WriteMovieClip(clip);
    ASSERT_FALSE(bytes.empty());
    WriteBytes(name, std::string(bytes.begin(), bytes.end()));
  }

  static void Show(const std::string& name) {
    ShowPictures(1, 1, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kPictureNeutralColour, 0, 0, 0, name});
  }

  static PictureRecord& Picture() {
    const int i = FindPictureIndex(1);
    EXPECT_GE(i, 0);
    EXPECT_LT(static_cast<size_t>(i), g_PictureList.Records.size());
    return g_PictureList.Records.at(static_cast<size_t>(i));
  }

  // One game frame of `ms`: the clock moves, the platform advances the
  // movies, the pictures update and the screen is drawn.
  static void Frame(int ms) {
    PlatformTest_AdvanceClock(ms);
    DxProcessMessages();
    UpdatePictures();
    DxClearDrawScreen();
    DrawPicture(Picture(), 1);
  }
  static void Pass(int ms) {
    for (; ms > 0; ms -= 10) Frame(std::min(ms, 10));
  }

  // The index of the colour drawn inside the picture, or -1 (the encoded
  // colours come back close, not exact).
  static int FrameDrawn() {
    const uint32_t px = platform::State().back->Row(16)[16] & 0xFFFFFF;
    for (size_t i = 0; i < kColours.size(); ++i) {
      bool near = true;
      for (int shift : {16, 8, 0}) {
        near = near && std::abs(static_cast<int>((px >> shift) & 0xFF) -
                                static_cast<int>((kColours[i] >> shift) & 0xFF)) <= 24;
      }
      if (near) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(PictureMovieTest, AMoviePictureShowsEachFrameAtItsTimeAndStopsOnItsLast) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string name = std::string("clip") + f.extension;
    WriteClip(name, f);
    Show(name);
    ASSERT_TRUE(reports_.empty()) << reports_.front().message;
    EXPECT_EQ(Picture().IsMovie, 1);
    EXPECT_EQ(Picture().MovieLoop, 0);
    EXPECT_EQ(Picture().CellWidth, 32);
    const int frameMs = 1000 / f.fps;
    // Half a frame in, then a frame at a time: each frame in turn.
    Pass(frameMs / 2);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(FrameDrawn(), k) << "at " << k * frameMs + frameMs / 2 << " ms";
      EXPECT_EQ(Picture().MovieState, 1);
      // Each pumped message moves the virtual clock on by 0.1 ms more.
      EXPECT_NEAR(Picture().MovieTimeMs, k * frameMs + frameMs / 2, 6);
      Pass(frameMs);
    }
    // Past the end: stopped on the last frame, not started again.
    Pass(3 * frameMs);
    EXPECT_EQ(Picture().MovieState, 0);
    EXPECT_EQ(FrameDrawn(), 4);
    EXPECT_EQ(GetPictureProperty(Picture(), 22), 5 * frameMs);
    EXPECT_EQ(GetPictureProperty(Picture(), 21), 5 * frameMs);
    // A new show of the same file starts it from its beginning.
    Show(name);
    Pass(frameMs / 2);
    EXPECT_EQ(FrameDrawn(), 0);
    EXPECT_EQ(Picture().MovieState, 1);
    ResetPictureListGlobals();
  }
}

TEST_F(PictureMovieTest, ALoopingMovieStartsAgainWhenItEnds) {
  const Format& f = kFormats[0];
  WriteClip("intro_Loop.ogv", f);
  Show("intro_Loop.ogv");
  EXPECT_EQ(Picture().MovieLoop, 0) << "only _loop. and _LOOP. loop";
  ResetPictureListGlobals();

  for (const char* name : {"intro_loop.ogv", "INTRO_LOOP.OGV"}) {
    SCOPED_TRACE(name);
    WriteClip(name, f);
    Show(name);
    EXPECT_EQ(Picture().MovieLoop, 1);
    // Five frames of 100 ms: by 550 ms the movie has ended once and runs
    // again from its start.
    Pass(250);
    EXPECT_EQ(FrameDrawn(), 2);
    int sawStop = 0;
    for (int t = 0; t < 300; t += 10) {
      Frame(10);
      sawStop += Picture().MovieState != 1;
    }
    EXPECT_EQ(sawStop, 0) << "the update plays it again in the same step it ends";
    EXPECT_EQ(FrameDrawn(), 0);
    EXPECT_LT(Picture().MovieTimeMs, 100);
    Pass(100);
    EXPECT_EQ(FrameDrawn(), 1);
    ResetPictureListGlobals();
  }
}

TEST_F(PictureMovieTest, AMoviePictureReadBackFromASaveResumesWhereItWas) {
  const Format& f = kFormats[0];
  WriteClip("clip.ogv", f);
  Show("clip.ogv");
  Pass(250);
  ASSERT_EQ(FrameDrawn(), 2);
  SaveWriter out;
  g_PictureList.WriteSave(out);
  const std::vector<uint8_t> bytes = out.TakeBytes();
  ResetPictureListGlobals();

  SaveReader in(bytes);
  ASSERT_TRUE(g_PictureList.ReadSave(in, true));
  ASSERT_TRUE(reports_.empty()) << reports_.front().message;
  EXPECT_EQ(Picture().MovieRestorePending, 1);
  EXPECT_NEAR(Picture().MovieTimeMs, 250, 2);
  // The first update seeks the new movie to the saved place and plays on.
  Frame(0);
  EXPECT_EQ(Picture().MovieRestorePending, 0);
  EXPECT_EQ(FrameDrawn(), 2);
  EXPECT_EQ(Picture().MovieState, 1);
  Pass(100);
  EXPECT_EQ(FrameDrawn(), 3);

  // Saved paused, it comes back paused at its place.
  DxPauseMovie(Picture().Image, 0);
  Frame(10);
  EXPECT_EQ(Picture().MovieState, 0);
  SaveWriter paused;
  g_PictureList.WriteSave(paused);
  const std::vector<uint8_t> pausedBytes = paused.TakeBytes();
  ResetPictureListGlobals();
  SaveReader in2(pausedBytes);
  ASSERT_TRUE(g_PictureList.ReadSave(in2, true));
  Pass(300);
  EXPECT_EQ(FrameDrawn(), 3);
  EXPECT_EQ(Picture().MovieState, 0);
}

}  // namespace
}  // namespace narv
