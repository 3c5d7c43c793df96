#include <gtest/gtest.h>

#include <vector>

#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "pictures_fixture.h"
#include "platform/dx_images.h"

namespace narv::test {
namespace {

using PictureStepsTest = PicturesTest;

TEST_F(PictureStepsTest, ADelayedEraseRunsWhenItsFramesHaveGone) {
  for (const int step : {1, 2}) {
    SCOPED_TRACE(step);
    g_RunSettings.frameStep = step;
    PictureRecord p;
    p.Image = 4;
    p.Erase(0, 3, 0x1000000);
    ASSERT_EQ(p.DelayedCommands, (std::vector<std::vector<int32_t>>{{3, 3, 0, 0x1000000}}));
    ASSERT_EQ(p.DelayedStrings.size(), 1u);
    EXPECT_EQ(p.Image, 4) << "a delay only queues";
    int updates = 0;
    while (!p.Erased && updates < 10) {
      p.Update();
      ++updates;
    }
    EXPECT_EQ(updates, step == 1 ? 4 : 3);
    EXPECT_TRUE(p.DelayedCommands.empty());
    EXPECT_TRUE(p.DelayedStrings.empty());
  }
}

TEST_F(PictureStepsTest, AnEraseOverFramesReleasesThePictureWhenItEnds) {
  PictureRecord p;
  p.Number = 6;
  p.Name = "a.png";
  p.Image = 9;
  p.ColorR = 10;
  p.Erase(10, 0, 6'579'300);
  EXPECT_EQ(p.EraseAfterMove, 1);
  EXPECT_EQ(p.MoveFramesLeft, 10);
  EXPECT_EQ(p.MoveFrames, 10);
  EXPECT_EQ(p.ColorRStart, 10);
  EXPECT_EQ(p.ColorR, 0) << "the colour 100, 100, 100";
  p.Erase(3, 0, 0);
  EXPECT_EQ(p.MoveFramesLeft, 10) << "a second erase while one runs is ignored";
  p.Erase(3, 2, 0);
  EXPECT_EQ(p.DelayedCommands.size(), 1u) << "one with a delay is queued all the same";
  for (int i = 0; i < 9; ++i) p.Update();
  EXPECT_EQ(p.Erased, 0);
  p.Update();
  EXPECT_EQ(p.Erased, 1);
  EXPECT_EQ(p.NoImage, 1);
  EXPECT_EQ(p.Image, 0);
  EXPECT_EQ(g_PictureImageCache.PendingRelease.count("a.png"), 1u);
  EXPECT_EQ(g_PictureImageCache.LastUser["a.png"], 6);

  struct Case {
    int32_t colour;
    int32_t r, g, b;
  };
  for (const Case c : {Case{150 * 65536 + 100 * 256 + 50, 127, 0, -127}, Case{0x1000000 + 6'579'300, 7, 8, 9}}) {
    PictureRecord q;
    q.ColorR = 7, q.ColorG = 8, q.ColorB = 9;
    q.Erase(0, 0, c.colour);
    EXPECT_EQ(q.ColorR, c.r);
    EXPECT_EQ(q.ColorG, c.g);
    EXPECT_EQ(q.ColorB, c.b);
    EXPECT_EQ(q.Erased, 1) << "no frames: erased at once";
    EXPECT_TRUE(g_PictureImageCache.PendingRelease.count("") == 0);
  }
}

TEST_F(PictureStepsTest, TheTweenCountsDownByTheFrameStep) {
  g_RunSettings.frameStep = 2;
  PictureRecord p;
  p.MoveFramesLeft = p.MoveFrames = 5;
  p.Update();
  EXPECT_EQ(p.MoveFramesLeft, 3);
  p.Update();
  p.Update();
  p.Update();
  EXPECT_EQ(p.MoveFramesLeft, -1) << "never below -1 without an erase";
}

TEST_F(PictureStepsTest, ReturningToTheSharedImageDropsThePrivateCopy) {
  PictureRecord p;
  p.Image = 3;
  p.Patterns = {4};
  p.Filters = {{0, 10}};
  p.RestoreSharedImage();
  EXPECT_EQ(p.Image, 3) << "a shared picture is left alone";
  EXPECT_EQ(p.Filters.size(), 1u);

  const int shared = DxCreateScreenImage(4, 4, 1);
  const int own = DxCreateScreenImage(4, 4, 1);
  const int cell = DxCreateSubImage(0, 0, 2, 2, own);
  p.SharedImage = shared;
  p.SharedPatterns = {shared};
  p.PrivateImage = own;
  p.Image = own;
  p.Patterns = {cell};
  p.ReleaseImage();
  EXPECT_FALSE(ImageAlive(own));
  EXPECT_FALSE(ImageAlive(cell));
  EXPECT_TRUE(ImageAlive(shared)) << "the shared image is the cache's";
  EXPECT_EQ(p.Patterns, std::vector<int32_t>{shared});
  EXPECT_EQ(p.PrivateImage, -1);
  EXPECT_EQ(p.SharedImage, -1);
  EXPECT_TRUE(p.Filters.empty());
  EXPECT_EQ(p.Image, 0) << "then released";
}

TEST_F(PictureStepsTest, AStringPictureTypesOutAtItsSpeed) {
  g_RunSettings.frameStep = 2;
  PictureRecord p;
  p.IsText = 1;
  p.Text.TypingSpeed = 60;
  p.Text.TypePos = 1;
  p.Update();
  EXPECT_EQ(p.Text.PrevTypePos, 1);
  EXPECT_EQ(p.Text.TypePos, 5) << "two frames of 60 per 30 frames";
  p.Text.WaitFrames = 3;
  p.Update();
  EXPECT_EQ(p.Text.TypePos, 5);
  EXPECT_EQ(p.Text.WaitFrames, 1);
}

}  // namespace
}  // namespace narv::test
