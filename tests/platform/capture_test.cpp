/*
 * Checks how drawn pixels leave the render target and come back: captures into images and soft
 * images, PNG saves with and without atomic replacement, and the mode in which draws to the back
 * buffer are left out. Each test sets a 32x24 screen, starts the library and paints a known frame
 * with PaintCorners, then reads single pixels by ImagePixel, BackPixel or a reloaded PNG. Since
 * the frame has just two colours, a pixel's colour tells which part of the target it was copied
 * from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_text.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

using Capture = PlatformTest;

// The background reads back as 0x0A141E (10, 20, 30) and the small box as 0xC80000 (200, 0, 0).
// The second box must come after the first, which covers the whole screen.
void PaintCorners() {
  DxDrawBox(0, 0, 32, 24, DxGetColor(10, 20, 30), 1);
  DxDrawBox(4, 4, 8, 8, DxGetColor(200, 0, 0), 1);
}

TEST_F(Capture, ScreenCapturesCopyTheRectangleOfTheTarget) {
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  PaintCorners();
  const int shot = DxCreateScreenImage(32, 24, 1);
  ASSERT_EQ(DxCaptureScreenToImage(0, 0, 32, 24, shot, 1), 0);
  EXPECT_EQ(ImagePixel(shot, 5, 5), 0xFFC80000u) << "an opaque target gives alpha 255";
  EXPECT_EQ(ImagePixel(shot, 0, 0), 0xFF0A141Eu);

  const int part = DxCreateBlankImage(6, 6);
  // The right and bottom edges are exclusive: 3 to 9 is six pixels, the size of the image.
  ASSERT_EQ(DxCaptureScreenToImage(3, 3, 9, 9, part), 0);
  EXPECT_EQ(ImagePixel(part, 0, 0) & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(ImagePixel(part, 1, 1) & 0xFFFFFF, 0xC80000u) << "(4, 4) lands at (1, 1)";

  // Off-screen parts of the rectangle are skipped and keep their place.
  const int edge = DxCreateBlankImage(6, 6);
  // The image's (0, 0) stands for (-2, -2), which is off the screen and stays 0; the screen's (0,
  // 0) lands at (2, 2).
  ASSERT_EQ(DxCaptureScreenToImage(-2, -2, 4, 4, edge), 0);
  EXPECT_EQ(ImagePixel(edge, 0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(ImagePixel(edge, 2, 2) & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(DxCaptureScreenToImage(0, 0, 32, 24, 777), -1);

  // The captured image draws back the same frame.
  DxClearDrawScreen();
  // The screen was cleared just before, so the red read back can only have come from the captured
  // image.
  ASSERT_EQ(DxDrawImage(0, 0, shot, 1), 0);
  EXPECT_EQ(BackPixel(5, 5), 0xC80000u);

  // A capture from a screen-image target reads that image.
  ASSERT_EQ(DxSetDrawScreen(part), 0);
  const int again = DxCreateBlankImage(2, 2);
  // At (1, 1) the image in part is red while the back buffer's frame has the background colour
  // there, so red shows which of the two was read.
  ASSERT_EQ(DxCaptureScreenToImage(1, 1, 3, 3, again), 0);
  EXPECT_EQ(ImagePixel(again, 0, 0) & 0xFFFFFF, 0xC80000u);
}

TEST_F(Capture, SavedPngLoadsBackTheSamePixels) {
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  PaintCorners();
  TempDir dir;
  const int shot = DxCreateScreenImage(32, 24, 0);
  ASSERT_EQ(DxCaptureScreenToImage(0, 0, 32, 24, shot), 0);
  const std::string path = dir.Str() + "/shot.png";
  ASSERT_EQ(DxSaveImageToPng(path.c_str(), shot, 6), 0);
  EXPECT_EQ(ReadPngHeader(path).width, 32);

  // The view starts on the red box, so its (3, 3) is (7, 7) of the shot. Had the whole image been
  // saved, (3, 3) would show the background instead.
  const int cell = DxCreateSubImage(4, 4, 4, 4, shot);
  const std::string cellPath = dir.Str() + "/cell.png";
  ASSERT_EQ(DxSaveImageToPng(cellPath.c_str(), cell, 6), 0);
  const int loaded = DxLoadImageFile(cellPath.c_str());
  ASSERT_GT(loaded, 0);
  EXPECT_EQ(ImagePixel(loaded, 3, 3) & 0xFFFFFF, 0xC80000u) << "a view saves only its rectangle";

  // Pixels are written as alpha, red, green, blue: alpha 0x80 over colour 0x402000. A save that
  // dropped alpha would give 0xFF402000 back, and the second pixel, all zero, checks full
  // transparency.
  const int alpha = MakeImage(2, 1, 0x80402000u, true);
  SetImagePixel(alpha, 1, 0, 0u);
  const std::string alphaPath = dir.Str() + "/alpha.png";
  ASSERT_EQ(DxSaveImageToPng(alphaPath.c_str(), alpha, 6), 0);
  const int back = DxLoadImageFile(alphaPath.c_str());
  EXPECT_EQ(ImagePixel(back, 0, 0), 0x80402000u) << "alpha survives the round trip";
  EXPECT_EQ(ImagePixel(back, 1, 0), 0u);

  EXPECT_EQ(DxSaveImageToPng((dir.Str() + "/no/such/folder.png").c_str(), shot, 6), -1);
  // 4242 is no image handle, so the save fails although the path itself is writable.
  EXPECT_EQ(DxSaveImageToPng(path.c_str(), 4242, 6), -1);
}

TEST_F(Capture, TheAtomicPngSaveWritesTheSamePixelsOrLeavesTheOldFile) {
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  PaintCorners();
  TempDir dir;
  const int shot = DxCreateScreenImage(32, 24, 0);
  ASSERT_EQ(DxCaptureScreenToImage(0, 0, 32, 24, shot), 0);
  const std::string path = dir.Str() + "/shot.png";
  ASSERT_EQ(DxSaveImageToPngAtomic(path.c_str(), shot, 6), 0);
  // Read back through the PNG reader and not through the image loader, so the file is checked
  // without relying on the library that wrote it.
  const FramePixels saved = ReadPngPixels(path);
  ASSERT_EQ(saved.width, 32);
  ASSERT_EQ(saved.height, 24);
  EXPECT_EQ(saved.At(5, 5), 0xC80000u);
  EXPECT_EQ(saved.At(0, 0), 0x0A141Eu);
  // The same bytes as the plain save: one encoder.
  const std::string plain = dir.Str() + "/plain.png";
  ASSERT_EQ(DxSaveImageToPng(plain.c_str(), shot, 6), 0);
  EXPECT_EQ(ReadFile(path), ReadFile(plain));

  // A target that cannot be replaced (a folder of that name) keeps what
  // was there, and no temporary stays behind.
  std::filesystem::create_directory(dir.Path() / "taken.png");
  EXPECT_EQ(DxSaveImageToPngAtomic((dir.Str() + "/taken.png").c_str(), shot, 6), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "taken.png"));
  EXPECT_EQ(DxSaveImageToPngAtomic((dir.Str() + "/no/such/folder.png").c_str(), shot, 6), -1);
  // The path is a good one that already holds a file; only the unknown handle makes this fail.
  EXPECT_EQ(DxSaveImageToPngAtomic(path.c_str(), 4242, 6), -1);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    // Folders count too, so a temporary left by any of the three failed saves would make this 4.
    ++files;
  }
  EXPECT_EQ(files, 3) << "shot.png, plain.png and the folder";
}

TEST_F(Capture, SoftImagesKeepCapturesAcrossImageDeletion) {
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  PaintCorners();
  const int soft = DxCreateSoftImage(32, 24);
  ASSERT_GT(soft, 0);
  // Copies the 4x4 red box so that its top left corner lands at (10, 2), filling x 10 to 13 and y
  // 2 to 5 of the soft image.
  ASSERT_EQ(DxCaptureScreenToSoftImage(4, 4, 8, 8, soft, 10, 2), 0);

  // Deletes ordinary images only; the soft handle must stay usable, as the next step builds a new
  // image from it.
  DxDeleteAllImages();
  const int img = DxCreateImageFromSoftImage(soft);
  ASSERT_GT(img, 0);
  int w = 0, h = 0;
  DxGetImageSize(img, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 24);
  EXPECT_EQ(ImagePixel(img, 10, 2), 0xFFC80000u) << "(4, 4) captured to (10, 2)";
  EXPECT_EQ(ImagePixel(img, 9, 2), 0u) << "outside the capture the soft image stays transparent";

  // An image made from a soft image is a copy.
  ASSERT_EQ(DxCaptureScreenToSoftImage(0, 0, 32, 24, soft), 0);
  // The second capture put the background colour at the soft image's (0, 0); img still has 0
  // there, so it does not share the soft image's pixels.
  EXPECT_EQ(ImagePixel(img, 0, 0), 0u);

  const int other = DxCreateSoftImage(4, 4);
  EXPECT_EQ(DxDeleteHandle(other), 0);
  EXPECT_EQ(DxDeleteHandle(other), -1) << "already gone";
  EXPECT_EQ(DxCaptureScreenToSoftImage(0, 0, 4, 4, other), -1);
  EXPECT_EQ(DxDeleteAllSoftImages(), 0);
  // soft was never deleted by itself; the delete-all alone must make its handle invalid.
  EXPECT_EQ(DxCreateImageFromSoftImage(soft), -1) << "stale after the delete-all";
  // Zero, negative and oversized dimensions are refused with -1 and give no handle.
  EXPECT_EQ(DxCreateSoftImage(0, 5), -1);
  EXPECT_EQ(DxCreateScreenImage(-1, 5, 0), -1);
  EXPECT_EQ(DxCreateBlankImage(5, 100000), -1);
}

// The whole back buffer row by row, 768 pixels, with (x, y) at index y * 32 + x. The size is
// fixed, so it fits only a test that set a 32x24 screen.
std::vector<uint32_t> BackPixels() {
  std::vector<uint32_t> all;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) all.push_back(BackPixel(x, y));
  return all;
}

// While back-buffer draws are left out, every kind of draw aimed at the back
// buffer answers as the draw itself would and changes no pixel, so the frame
// drawn before stays for the present and for captures; draws into images go
// on as ever.
TEST_F(Capture, DrawsLeftOutKeepTheLastFrameAndAnswerAsTheDrawWould) {
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  const int sprite = MakeImage(4, 4, 0xFF00FF00u, false);
  const int rule = MakeImage(4, 4, 0xFF808080u, false);
  const unsigned white = DxGetColor(255, 255, 255);
  struct Draw {
    const char* name;
    std::function<int()> call;
  };
  // The order matters: the last check of the test picks "no image" by its index, 4, so a new entry
  // belongs after it. The lambdas hold sprite, rule and white by reference and run twice, so both
  // images must live until the end.
  const Draw draws[] = {
      {"clear", [] { return DxClearDrawScreen(); }},
      {"box", [&] { return DxDrawBox(2, 2, 30, 20, white, 1); }},
      {"outline", [&] { return DxDrawBox(2, 2, 30, 20, white, 0); }},
      {"image", [&] { return DxDrawImage(10, 10, sprite, 1); }},
      {"no image", [] { return DxDrawImage(10, 10, 9999, 1); }},
      {"stretched", [&] { return DxDrawImageStretched(0, 0, 32, 24, sprite, 0); }},
      {"turned", [&] { return DxDrawImageRotated(16, 12, 3.0, 0.5, sprite, 1); }},
      {"quad", [&] { return DxDrawImageQuadF(0, 0, 30, 2, 28, 22, 2, 20, sprite, 1); }},
      {"tiled", [&] { return DxDrawImageTiled(0, 0, 32, 24, 0, 0, 1.0, 0.0, sprite, 1); }},
      {"line", [&] { return DxDrawLine(0, 0, 31, 23, white, 3); }},
      {"oval", [&] { return DxDrawOval(16, 12, 8, 6, white, 1); }},
      {"triangle", [&] { return DxDrawTriangle(0, 0, 31, 0, 16, 23, white, 1); }},
      {"blend", [&] { return DxDrawBlendImage(20, 4, sprite, 1, rule, 0, 1); }},
      {"text", [&] { return DxDrawString(0, 0, "Wide", white); }},
  };

  PaintCorners();  // the last frame drawn in full
  const std::vector<uint32_t> frame = BackPixels();
  std::vector<int> answers;
  ASSERT_EQ(DxSetBackBufferDrawsLeftOut(1), 0);
  for (const Draw& d : draws) {
    // The answers are only collected here; they are judged below against what the same calls
    // return when they really draw.
    answers.push_back(d.call());
    // Compared after each draw and not once at the end, so a failure names the draw that touched
    // the frame.
    EXPECT_EQ(BackPixels(), frame) << d.name;
  }
  // A capture reads the frame left on the screen.
  const int shot = DxCreateScreenImage(32, 24, 0);
  ASSERT_EQ(DxCaptureScreenToImage(0, 0, 32, 24, shot), 0);
  EXPECT_EQ(ImagePixel(shot, 5, 5) & 0xFFFFFF, 0xC80000u);
  EXPECT_EQ(ImagePixel(shot, 0, 0) & 0xFFFFFF, 0x0A141Eu);
  // An image target is drawn.
  ASSERT_EQ(DxSetDrawScreen(shot), 0);
  // Leaving out is still switched on here; it applies to the back buffer, not to the current
  // target as such.
  ASSERT_EQ(DxDrawBox(0, 0, 2, 2, white, 1), 0);
  EXPECT_EQ(ImagePixel(shot, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  // The back buffer must be the target again before the second round, or those draws would go into
  // shot.
  ASSERT_EQ(DxSetDrawScreen(kDxBackScreen), 0);

  // Drawn for real, each answers the same, and each but the missing image
  // changes the frame.
  ASSERT_EQ(DxSetBackBufferDrawsLeftOut(0), 0);
  for (size_t i = 0; i < std::size(draws); ++i) {
    // Repaints the frame each time, because the draw before it has changed or cleared it, and a
    // draw could otherwise find its own colour already there.
    PaintCorners();
    const std::vector<uint32_t> before = BackPixels();
    EXPECT_EQ(draws[i].call(), answers[i]) << draws[i].name;
    // A draw that failed has nothing to show, so only those that answered 0 must change the frame.
    if (answers[i] == 0) {
      EXPECT_NE(BackPixels(), before) << draws[i].name << " draws when it is not left out";
    }
  }
  EXPECT_EQ(answers[4], -1) << "a missing image still answers as missing";
}

}  // namespace
}  // namespace narv::test
