#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/picture_draw.h"
#include "pictures/picture_filters.h"
#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "pictures/picture_save.h"
#include "pictures_fixture.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/gfx/images.h"
#include "platform/testing.h"
#include "state/run_settings.h"

namespace narv::test {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class PictureFiltersTest : public PicturesTest {
 protected:
  static PictureRecord Loaded(const std::string& name, int splitX, int splitY) {
    PictureRecord p;
    p.Name = name;
    EXPECT_TRUE(LoadPictureImage(p, name, splitX, splitY));
    return p;
  }
  static uint32_t Rgb(int img, int x, int y) { return ImagePixelOf(img, x, y) & 0xFFFFFF; }
  static int Width(int img) {
    int w = -1, h = -1;
    DxGetImageSize(img, &w, &h);
    return w;
  }
  // A drawn copy of an image, for the platform filter to work on directly.
  static int CopyOf(int img) {
    int w = 0, h = 0;
    DxGetImageSize(img, &w, &h);
    const int copy = DxCreateScreenImage(w, h, 1);
    DxSetDrawScreen(copy);
    DxSetDrawBlendMode(0, 255);
    DxSetDrawBright(255, 255, 255);
    DxDrawImage(0, 0, img, 1);
    DxSetDrawScreen(kDxBackScreen);
    return copy;
  }
  static int DifferentPixels(int a, int b) {
    int w = 0, h = 0;
    DxGetImageSize(a, &w, &h);
    int differing = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) differing += ImagePixelOf(a, x, y) != ImagePixelOf(b, x, y);
    }
    return differing;
  }
  static uint32_t Back(int x, int y) { return platform::BackBufferSurface().buffer->Row(y)[x] & 0xFFFFFF; }
};

// Two pictures of one file share its image; a hue shift on one gives it a
// copy of its own and leaves the other, and the cache's cells, as they were.
TEST_F(PictureFiltersTest, AFilterOnOnePictureLeavesAnotherOfTheSameFile) {
  WriteCells("a.png", 8, 4, 4, 4, {kRed, kBlue});
  ShowPictures(1, 1, {2, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 0, 0, 0, "a.png"});
  ShowPictures(2, 2, {2, 1, 20, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 0, 0, 0, "a.png"});
  ASSERT_EQ(g_PictureList.Records.size(), 2u);
  PictureRecord& one = g_PictureList.Records[0];
  const PictureRecord& two = g_PictureList.Records[1];
  ASSERT_EQ(one.Image, two.Image);
  const int shared = one.Image;
  const std::vector<int32_t> sharedCells = one.Patterns;

  ApplyPictureImageFilter(one, {0, 120, 0, 0, 0});
  EXPECT_NE(one.PrivateImage, -1);
  EXPECT_EQ(one.Image, one.PrivateImage);
  EXPECT_NE(one.Image, shared);
  EXPECT_EQ(one.SharedImage, shared);
  EXPECT_EQ(one.SharedPatterns, sharedCells);
  ASSERT_EQ(one.Patterns.size(), 2u);
  EXPECT_NE(one.Patterns[0], sharedCells[0]);
  EXPECT_EQ(Rgb(one.Patterns[0], 0, 0), kGreen) << "red turned by 120 degrees";
  EXPECT_EQ(Rgb(one.Patterns[1], 3, 3), kRed) << "the second cell is cut from x 4 of the copy";
  EXPECT_EQ(Width(one.Patterns[1]), 4);
  EXPECT_EQ(two.Image, shared);
  EXPECT_EQ(Rgb(sharedCells[0], 0, 0), kRed);
  EXPECT_EQ(Rgb(shared, 4, 0), kBlue);

  // Both keep drawing: the filtered one green, the other red.
  DxSetDrawScreen(kDxBackScreen);
  DxClearDrawScreen();
  DrawPictureLayer(0);
  EXPECT_EQ(Back(1, 1), kGreen);
  EXPECT_EQ(Back(21, 1), kRed);

  // Back to the shared image: the copy and its cells are deleted, the
  // filters dropped, and a new filter starts again from the shared pixels.
  const int own = one.PrivateImage, ownCell = one.Patterns[0];
  RestorePictureSharedImage(one);
  EXPECT_FALSE(ImageAlive(own));
  EXPECT_FALSE(ImageAlive(ownCell));
  EXPECT_EQ(one.Image, shared);
  EXPECT_EQ(one.Patterns, sharedCells);
  EXPECT_TRUE(one.Filters.empty());
  ApplyPictureImageFilter(one, {3});
  EXPECT_EQ(Rgb(one.Patterns[0], 0, 0), 0x00FFFFu) << "red inverted, not green";
}

// A second filter works on the same copy, on the result of the first:
// levels that halve white, then an invert, leave 127; the other order, or a
// second copy made from the shared image, would leave 0.
TEST_F(PictureFiltersTest, FiltersAddUpInOrderOnOneCopy) {
  WriteCells("w.png", 4, 4, 4, 4, {kWhite});
  PictureRecord p = Loaded("w.png", 1, 1);
  ApplyPictureImageFilter(p, {5, 0, 255, 0, 128});
  const int own = p.PrivateImage;
  EXPECT_EQ(Rgb(p.Image, 0, 0), 0x808080u);
  ApplyPictureImageFilter(p, {3, 0, 0, 0, 0});
  EXPECT_EQ(p.PrivateImage, own) << "no second copy";
  EXPECT_EQ(Rgb(p.Image, 2, 2), 0x7F7F7Fu);
  EXPECT_EQ(Rgb(p.Patterns[0], 2, 2), 0x7F7F7Fu) << "the cells show the copy";
}

// Each filter entry reaches the platform filter with the arguments the
// kinds give: the picture's pixels come out as the platform filter makes
// them from a copy of the shared image.
TEST_F(PictureFiltersTest, EachKindCallsThePlatformFilterWithItsArguments) {
  // Sharp stripes of 6 pixels, so blurs of another width or strength show.
  WriteCells("s.png", 72, 12, 6, 12, {0xC02040, 0x20A0E0, 0xF0F0F0, 0x101010});
  struct Case {
    std::vector<int32_t> entry;
    std::vector<int> platform;  // filter number and arguments; empty: nothing
    const char* what;
  };
  const Case cases[] = {
      {{0, 200, 10, -10, 0}, {5, 0, -160, 10, -10}, "hue shift wrapped"},
      {{0, -200, 0, 0, 0}, {5, 0, 160, 0, 0}, "hue shift wrapped the other way"},
      {{1, 240, -20, 30, 0}, {5, 1, 240, -20, 30}, "hue set as given"},
      {{2, 0, 0, 0, 0}, {}, "blur 0: width 8, strength 0"},
      {{2, -3, 0, 0, 0}, {}, "a negative blur: strength 0"},
      {{2, 5, 0, 0, 0}, {1, 8, 300}, "blur 5"},
      {{2, 10, 0, 0, 0}, {1, 16, 1100}, "blur 10: width 16"},
      {{2, 12, 0, 0, 0}, {1, 32, 1560}, "blur 12: width 32"},
      {{2, 20, 0, 0, 0}, {1, 32, 3360}, "blur 20: strength 16 x 21 x 10"},
      {{3, 0, 0, 0, 0}, {6}, "invert"},
      {{4, 10, 20, 30, 40}, {}, "kind 4 does nothing"},
      {{5, -10, 300, 20, 999}, {7, 0, 255, 100, 20, 255}, "levels limited to 0..255, gamma 1"},
      {{5, 16, 240, 8, 200}, {7, 16, 240, 100, 8, 200}, "levels"},
      {{9, 1, 2, 3, 4}, {}, "an unknown kind does nothing"},
      {{3}, {6}, "a short entry"},
      {{}, {}, "an empty entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureRecord p = Loaded("s.png", 1, 1);
    const int expected = CopyOf(p.Image);
    if (!c.platform.empty()) {
      std::vector<int> a = c.platform;
      a.resize(6, 0);
      DxFilterImage(expected, a[0], a[1], a[2], a[3], a[4], a[5]);
    }
    ApplyPictureImageFilter(p, c.entry);
    ASSERT_NE(p.PrivateImage, -1);
    EXPECT_EQ(DifferentPixels(p.Image, expected), 0);
    RestorePictureSharedImage(p);
    DxDeleteHandle(expected);
  }
  // The blur's width shows in its pixels: blur 10 is not width 8 or 32.
  PictureRecord p = Loaded("s.png", 1, 1);
  ApplyPictureImageFilter(p, {2, 10, 0, 0, 0});
  for (int width : {8, 32}) {
    const int other = CopyOf(p.SharedImage);
    DxFilterImage(other, 1, width, 1100);
    EXPECT_GT(DifferentPixels(p.Image, other), 0) << width;
    DxDeleteHandle(other);
  }
}

// The copy's grid: a window picture 3 x 3 whatever its split holds (its
// size), a cut-out one cell of the whole image, any other its split.
TEST_F(PictureFiltersTest, ACopyIsCutIntoThePicturesGrid) {
  const std::vector<uint32_t> nine = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000,
                                      0x600000, 0x700000, 0x800000, 0x900000};
  WriteCells("frame.png", 30, 30, 10, 10, nine);
  PictureRecord window = Loaded("frame.png", 3, 3);
  window.IsWindow = 1;
  window.SplitX = 120;
  window.SplitY = 60;
  ApplyPictureImageFilter(window, {3});
  ASSERT_EQ(window.Patterns.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(Rgb(window.Patterns[i], 9, 9), 0xFFFFFF - nine[i]) << i;
    EXPECT_EQ(Width(window.Patterns[i]), 10) << i;
  }
  EXPECT_EQ(window.SplitX, 120);
  EXPECT_EQ(window.SplitY, 60);

  WriteCells("q.png", 20, 10, 10, 5, {kRed, kGreen, kBlue, kWhite});
  PictureRecord quarters = Loaded("q.png", 2, 2);
  ApplyPictureImageFilter(quarters, {3});
  ASSERT_EQ(quarters.Patterns.size(), 4u);
  EXPECT_EQ(Rgb(quarters.Patterns[2], 0, 0), 0xFFFF00u) << "row by row: the third cell is blue, inverted";
  EXPECT_EQ(Width(quarters.Patterns[3]), 10);

  PictureRecord cut = Loaded("q.png", 1, 1);
  cut.CutOut = 1;
  cut.CellWidth = 4;
  cut.CellHeight = 3;
  ApplyPictureImageFilter(cut, {3});
  ASSERT_EQ(cut.Patterns.size(), 1u);
  EXPECT_EQ(Width(cut.Patterns[0]), 20);
  EXPECT_EQ(Rgb(cut.Patterns[0], 19, 9), 0u) << "white inverted";
}

// Figures and string pictures take no filter; a copy that cannot be made
// leaves the picture drawing nothing, never filtering the shared image; the
// copy keeps the image's alpha.
TEST_F(PictureFiltersTest, WhatTakesNoFilterAndACopyThatFails) {
  WriteCells("a.png", 4, 4, 4, 4, {kRed});
  PictureRecord figure = Loaded("a.png", 1, 1);
  figure.FigureKind = 0;
  PictureRecord text = Loaded("a.png", 1, 1);
  text.IsText = 1;
  for (PictureRecord* p : {&figure, &text}) {
    const int image = p->Image;
    ApplyPictureImageFilter(*p, {3});
    EXPECT_EQ(p->PrivateImage, -1);
    EXPECT_EQ(p->Image, image);
  }
  EXPECT_EQ(Rgb(figure.Image, 0, 0), kRed);

  // No size to copy: the platform refuses the copy.
  PictureRecord broken = Loaded("a.png", 1, 1);
  const int shared = broken.Image;
  broken.ImageWidth = 0;
  ApplyPictureImageFilter(broken, {3});
  EXPECT_EQ(broken.PrivateImage, -1);
  EXPECT_EQ(broken.Image, -1);
  EXPECT_TRUE(broken.Patterns.empty());
  EXPECT_EQ(Rgb(shared, 0, 0), kRed);
  broken.Opacity = broken.OpacityStart = 255;
  broken.NoImage = 0;
  DrawPicture(broken, 1);  // draws nothing, and does not fail

  // A half-transparent image keeps its alpha in the copy.
  const int half = DxCreateScreenImage(4, 4, 1);
  platform::Images().Get(half)->buffer->Row(1)[1] = 0x80400000u;
  PictureRecord glass;
  glass.Image = half;
  glass.Patterns = {DxCreateSubImage(0, 0, 4, 4, half)};
  glass.ImageWidth = glass.ImageHeight = glass.CellWidth = glass.CellHeight = 4;
  ApplyPictureImageFilter(glass, {4});
  EXPECT_EQ(ImagePixelOf(glass.Image, 1, 1), 0x80400000u);
  EXPECT_EQ(ImagePixelOf(glass.Image, 2, 2), 0u);
}

// Under the software renderer a picture of a file loads its copy from the
// file again; a window keeps its size and a cut-out its cut size. When the
// file is gone, the picture stays with the shared image, which no filter
// touches.
TEST_F(PictureFiltersTest, TheSoftwareRendererLoadsTheCopyFromTheFile) {
  g_RunSettings.softMode = 1;
  WriteCells("frame.png", 30, 30, 10, 10, {kRed, kGreen});
  PictureRecord window = Loaded("frame.png", 3, 3);
  window.IsWindow = 1;
  window.SplitX = 120;
  window.SplitY = 60;
  ApplyPictureImageFilter(window, {3});
  EXPECT_NE(window.PrivateImage, -1);
  EXPECT_NE(window.PrivateImage, window.SharedImage);
  EXPECT_EQ(window.Image, window.PrivateImage);
  EXPECT_EQ(window.Patterns.size(), 9u);
  EXPECT_EQ(Rgb(window.Patterns[1], 0, 0), 0xFF00FFu) << "green inverted";
  EXPECT_EQ(window.SplitX, 120);
  EXPECT_EQ(window.SplitY, 60);

  PictureRecord cut = Loaded("frame.png", 1, 1);
  cut.CutOut = 1;
  cut.CellWidth = cut.PreviousCellWidth = 7;
  cut.CellHeight = cut.PreviousCellHeight = 5;
  ApplyPictureImageFilter(cut, {3});
  EXPECT_NE(cut.PrivateImage, -1);
  EXPECT_EQ(cut.CellWidth, 7);
  EXPECT_EQ(cut.CellHeight, 5);
  EXPECT_EQ(cut.PreviousCellWidth, 7);

  PictureRecord gone = Loaded("frame.png", 1, 1);
  const int shared = gone.Image;
  const std::vector<int32_t> cells = gone.Patterns;
  std::filesystem::remove(dir_.Path() / "Data" / "frame.png");
  ApplyPictureImageFilter(gone, {3});
  EXPECT_EQ(gone.PrivateImage, -1);
  EXPECT_EQ(gone.SharedImage, -1);
  EXPECT_TRUE(gone.SharedPatterns.empty());
  EXPECT_EQ(gone.Image, shared);
  EXPECT_EQ(gone.Patterns, cells);
  EXPECT_EQ(Rgb(shared, 0, 0), kRed) << "the shared image is not filtered";
  EXPECT_EQ(reports_.size(), 1u) << "the failed load is reported";
}

// Wherever a picture's image is loaded again, its filters are applied again
// to a new copy: a copied picture, a picture read from a save, the pictures
// after a hard device reset and after a new capture of their name.
TEST_F(PictureFiltersTest, EveryReloadAppliesTheFiltersAgain) {
  WriteCells("a.png", 4, 4, 4, 4, {kRed});
  ShowPictures(1, 1, {1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, 0x646464, 0, 0, 0, "a.png"});
  g_PictureList.Records[0].Filters.push_back({3, 0, 0, 0, 0});
  ApplyPictureImageFilter(g_PictureList.Records[0], g_PictureList.Records[0].Filters.back());
  const int sourceCopy = g_PictureList.Records[0].PrivateImage;

  CopyPictures(2, 2, 1, false);
  ASSERT_EQ(g_PictureList.Records.size(), 2u);
  const PictureRecord& copy = g_PictureList.Records[1];
  EXPECT_NE(copy.PrivateImage, -1);
  EXPECT_NE(copy.PrivateImage, sourceCopy) << "the copy makes its own";
  EXPECT_EQ(copy.SharedImage, g_PictureList.Records[0].SharedImage);
  EXPECT_EQ(Rgb(copy.Image, 0, 0), 0x00FFFFu) << "inverted once, from the shared image";
  RestorePictureSharedImage(g_PictureList.Records[0]);
  EXPECT_TRUE(ImageAlive(copy.PrivateImage)) << "the source's copy went alone";

  SaveWriter out;
  ASSERT_TRUE(WritePictureSave(copy, out));
  const std::vector<uint8_t> bytes = out.TakeBytes();
  SaveReader in(bytes);
  PictureRecord read;
  ASSERT_TRUE(ReadPictureSave(read, in, true));
  EXPECT_NE(read.PrivateImage, -1);
  EXPECT_EQ(Rgb(read.Image, 0, 0), 0x00FFFFu);
  RestorePictureSharedImage(read);

  // A hard reset spoils the loaded images; the pictures load them anew and
  // filter them again.
  const int beforeReset = copy.PrivateImage;
  PlatformTest_RequestDeviceReset(true);
  DxSetGraphicsRestoreCallback(+[] { ReloadPictureImages(1); });
  DxProcessMessages();
  DxSetGraphicsRestoreCallback(nullptr);
  EXPECT_FALSE(ImageAlive(beforeReset));
  EXPECT_NE(copy.PrivateImage, -1);
  EXPECT_EQ(Rgb(copy.SharedImage, 1, 0), kRed) << "loaded again";
  EXPECT_EQ(Rgb(copy.Image, 0, 0), 0x00FFFFu);
  EXPECT_EQ(Rgb(copy.Image, 1, 0), 0x00FFFFu);
  EXPECT_EQ(copy.Filters.size(), 1u);

  ReloadPictureImagesByName("A.PNG");
  EXPECT_NE(copy.PrivateImage, -1);
  EXPECT_EQ(Rgb(copy.Patterns[0], 2, 1), 0x00FFFFu);
  EXPECT_EQ(copy.Filters.size(), 1u);
}

}  // namespace
}  // namespace narv::test
