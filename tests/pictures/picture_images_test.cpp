/*
 * Checks how a picture record gets its image from a file name: from a cache shared by name and
 * split, as a private image of one record, or from the capture images held by the system state. A
 * load fills the record's image, patterns and cell sizes, and a failed one leaves its image alone.
 * Releases are settled by the next UpdatePictures, which goes by the pictures still in
 * g_PictureList, and reloads renew the records of that list too. Tests of sweeps and reloads
 * therefore place their records with AddPicture, while tests of a plain load use local ones.
 */
#include "pictures/picture_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "pictures_fixture.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "state/game_state.h"

namespace narv::test {
namespace {

using PictureImagesTest = PicturesTest;

// Written as red, green, blue from the high byte down. Pixels are masked with 0xFFFFFF before they
// are compared, so the top byte does not count.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

int WidthOf(int img) {
  // Starting at -1 keeps a query that writes nothing from passing as a real width.
  int w = -1, h = -1;
  DxGetImageSize(img, &w, &h);
  return w;
}

// The returned reference points into the list, so a later AddPicture can make it invalid. Tests
// finish with one record before adding the next, or read it again from Records.
PictureRecord& AddPicture(int32_t number, const std::string& name) {
  PictureRecord r;
  r.Number = number;
  r.Name = name;
  auto& records = g_PictureList.Records;
  // Keeps the records sorted by number whatever order the tests add them in. A number already
  // present is not replaced; the new record goes in front of it.
  auto at = std::lower_bound(records.begin(), records.end(), number,
                             [](const PictureRecord& p, int32_t n) { return p.Number < n; });
  PictureRecord& placed = *records.insert(at, std::move(r));
  // Inserting shifts the records behind the new one, so the lookup by number has to be built
  // again.
  g_PictureList.RebuildIndex();
  return placed;
}

TEST_F(PictureImagesTest, PicturesOfOneFileAndSplitShareOneEntry) {
  WriteCells("a.png", 20, 20, 10, 10, {kRed, kGreen, kBlue, kRed});
  PictureRecord p1, p2, p3;
  ASSERT_TRUE(LoadPictureImage(p1, "a.png", 1, 1));
  ASSERT_TRUE(LoadPictureImage(p2, "a.png", 1, 1));
  ASSERT_TRUE(LoadPictureImage(p3, "a.png", 2, 2));
  // A reference, not a copy, so the later size check sees the entry added in between.
  const PictureImageCache& c = g_PictureImageCache;
  ASSERT_EQ(c.Names.size(), 2u);
  EXPECT_EQ(p1.Image, p2.Image);
  EXPECT_EQ(p1.Patterns, p2.Patterns);
  EXPECT_NE(p3.Image, p1.Image) << "another split is another entry";
  EXPECT_EQ(p3.Patterns.size(), 4u);
  EXPECT_EQ(p3.CellWidth, 10);
  EXPECT_EQ(p3.SplitX, 2);
  EXPECT_EQ(p3.ImageWidth, 20);
  EXPECT_EQ(p3.FigureKind, -1);
  EXPECT_EQ(p3.IsMovie, 0);
  // With two cells to a row, cell 2 is the first of the second row, which was written blue.
  EXPECT_EQ(ImagePixelOf(p3.Patterns[2], 0, 0) & 0xFFFFFF, kBlue) << "cells row by row";

  // Names are matched byte for byte when loading.
  std::filesystem::copy_file(dir_.Path() / "Data" / "a.png", dir_.Path() / "Data" / "A.PNG");
  PictureRecord upper;
  ASSERT_TRUE(LoadPictureImage(upper, "A.PNG", 1, 1));
  // The copy has the same pixels and split, so only the different spelling of the name can have
  // made a third entry.
  EXPECT_EQ(c.Names.size(), 3u);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PictureImagesTest, CellsAreTheImageOverTheSplitFromTheLeft) {
  // 100 / 3 gives cells of 33 pixels at x 0, 33 and 66. The last column, x 99, belongs to no cell.
  WriteCells("wide.png", 100, 50, 33, 50, {kRed, kGreen, kBlue, 0xFFFFFF});
  PictureRecord p;
  // A value no load here would give, so that it can be recognised as the previous width
  // afterwards.
  p.CellWidth = 7;
  ASSERT_TRUE(LoadPictureImage(p, "wide.png", 3, 1));
  ASSERT_EQ(p.Patterns.size(), 3u);
  EXPECT_EQ(p.CellWidth, 33);
  EXPECT_EQ(p.CellHeight, 50);
  EXPECT_EQ(p.PreviousCellWidth, 7) << "the cell size before the load";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WidthOf(p.Patterns[static_cast<size_t>(i)]), 33);
  EXPECT_EQ(ImagePixelOf(p.Patterns[1], 0, 0) & 0xFFFFFF, kGreen) << "x 33";
  EXPECT_EQ(ImagePixelOf(p.Patterns[2], 0, 0) & 0xFFFFFF, kBlue) << "x 66";
}

TEST_F(PictureImagesTest, ASplitLargerThanTheImageIsReportedOnceAndShownWhole) {
  WriteCells("small.png", 10, 10, 10, 10, {kRed});
  PictureRecord p;
  // Twenty cells across 10 pixels would leave each one 0 wide. The load still succeeds, with the
  // whole image as its single pattern.
  ASSERT_TRUE(LoadPictureImage(p, "small.png", 20, 1));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message,
            FormatMessageText(LocalizeMessage("分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d"),
                              20, 1, 10, 10));
  EXPECT_EQ(p.Patterns.size(), 1u);
  EXPECT_EQ(p.CellWidth, 10);
  EXPECT_EQ(p.SplitX, 1) << "this load refused the split";
  EXPECT_EQ(g_PictureImageCache.SplitXs[0], 20) << "the entry keeps the split it was asked for";

  PictureRecord again;
  // The entry is found by the split that was asked for, not the one used. If it were stored as 1,
  // this request would miss it, load the file again and report a second time.
  ASSERT_TRUE(LoadPictureImage(again, "small.png", 20, 1));
  EXPECT_EQ(reports_.size(), 1u) << "the same request finds the entry";
  EXPECT_EQ(again.Image, p.Image);
  EXPECT_EQ(again.SplitX, 20);
}

TEST_F(PictureImagesTest, FilesThatDoNotLoadAreReportedWithTheirPath) {
  WriteBytes("bad.png", "not an image");
  struct Case {
    const char* what;
    std::string name;
    bool isPrivate;
    const char* message;  // null: no report
  };
  // An empty name, and the error name in a private load, fail without a report; the other rows
  // must report. The format string is also the key for the translated text, so it has to match
  // exactly.
  const Case cases[] = {
      {"an empty name", "", false, nullptr},
      {"an empty name, private", "", true, nullptr},
      {"the error name, private", "<<ERROR>>", true, nullptr},
      {"a missing file", "b.png", false, "%s が見つかりません"},
      {"a missing file, private", "b.png", true, "%s が見つかりません"},
      {"no image in the file", "bad.png", false,
       "%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。"},
  };
  for (const Case& c : cases) {
    reports_.clear();
    PictureRecord p;
    // An arbitrary handle that shows whether a failed load touched the record.
    p.Image = 5;
    const bool ok = c.isPrivate ? LoadPrivatePictureImage(p, c.name, 1, 1) : LoadPictureImage(p, c.name, 1, 1);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(p.Image, 5) << c.what << ": the record is left as it was";
    if (!c.message) {
      EXPECT_TRUE(reports_.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(reports_.size(), 1u) << c.what;
    EXPECT_EQ(reports_[0].message, LocalizeMessage("【ピクチャ表示】ファイル読み込みエラー"));
    // The report names the full path, the data folder followed by the name, and not just the name
    // that was passed.
    EXPECT_EQ(reports_[0].location,
              FormatMessageText(LocalizeMessage(c.message), (g_RunSettings.dataFolderPath + c.name).c_str()));
  }
  // No failure leaves an entry behind, so a later load of the same name tries the file again.
  EXPECT_TRUE(g_PictureImageCache.Names.empty());
}

TEST_F(PictureImagesTest, TestPlayReadsTheFileAsItStandsNow) {
  // Set before the load, so the pixel check covers a load made in test play.
  g_RunSettings.testPlay = 1;
  WriteCells("a.png", 4, 4, 4, 4, {kGreen});
  PictureRecord p;
  ASSERT_TRUE(LoadPictureImage(p, "a.png", 1, 1));
  EXPECT_EQ(ImagePixelOf(p.Image, 0, 0) & 0xFFFFFF, kGreen);
}

TEST_F(PictureImagesTest, APrivateImageIsTheRecordsOwn) {
  WriteCells("a.png", 20, 10, 10, 10, {kRed, kBlue});
  PictureRecord shared, own;
  ASSERT_TRUE(LoadPictureImage(shared, "a.png", 2, 1));
  ASSERT_TRUE(LoadPrivatePictureImage(own, "a.png", 2, 1));
  EXPECT_NE(own.Image, shared.Image);
  EXPECT_EQ(own.Patterns.size(), 2u);
  EXPECT_EQ(own.ImageWidth, 20);
  EXPECT_EQ(g_PictureImageCache.Names.size(), 1u) << "nothing registered";
  PictureRecord refused;
  // 30 cells across 20 pixels are refused as in a shared load: one report, and the whole image as
  // one pattern.
  ASSERT_TRUE(LoadPrivatePictureImage(refused, "a.png", 30, 1));
  EXPECT_EQ(refused.SplitX, 1);
  EXPECT_EQ(refused.Patterns.size(), 1u);
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(PictureImagesTest, TheSweepFreesWhatNoPictureShows) {
  WriteCells("a.png", 8, 8, 8, 8, {kRed});
  WriteCells("b.png", 8, 8, 8, 8, {kBlue});
  PictureRecord& three = AddPicture(3, "a.png");
  ASSERT_TRUE(LoadPictureImage(three, "a.png", 1, 1));
  // The handles are kept as plain numbers because the records move when others are added and are
  // gone after the sweep.
  const int aImage = three.Image;
  PictureRecord& four = AddPicture(4, "b.png");
  ASSERT_TRUE(LoadPictureImage(four, "b.png", 1, 1));
  PictureRecord& five = AddPicture(5, "b.png");
  ASSERT_TRUE(LoadPictureImage(five, "b.png", 1, 1));
  const int bImage = five.Image;

  ReleasePictureImage(g_PictureList.Records[0]);  // 3 lets a.png go
  ReleasePictureImage(g_PictureList.Records[1]);  // 4 lets b.png go; 5 still shows it
  // The entry notes the picture that let go last, which is 4, even though 5 still shows the file.
  EXPECT_EQ(g_PictureImageCache.LastUser["b.png"], 4);
  // The sweep runs inside this update. Nothing in the list shows a.png any more, so its image is
  // freed; b.png stays because of picture 5. The notes of both releases are cleared, and the
  // released records 3 and 4 leave the list, which makes 5 the first record.
  UpdatePictures();
  EXPECT_FALSE(ImageAlive(aImage));
  EXPECT_TRUE(ImageAlive(bImage));
  ASSERT_EQ(g_PictureImageCache.Names, std::vector<std::string>{"b.png"});
  EXPECT_TRUE(g_PictureImageCache.PendingRelease.empty());
  EXPECT_TRUE(g_PictureImageCache.LastUser.empty());
  ASSERT_EQ(g_PictureList.Records.size(), 1u);
  EXPECT_EQ(g_PictureList.Records[0].Image, bImage);
}

TEST_F(PictureImagesTest, AReloadByNameIgnoresLetterCaseAndReloadsThePictures) {
  WriteCells("a.png", 8, 8, 8, 8, {kRed});
  PictureRecord& one = AddPicture(1, "a.png");
  ASSERT_TRUE(LoadPictureImage(one, "a.png", 1, 1));
  std::filesystem::copy_file(dir_.Path() / "Data" / "a.png", dir_.Path() / "Data" / "A.png");
  PictureRecord other;
  ASSERT_TRUE(LoadPictureImage(other, "A.png", 1, 1));
  ASSERT_EQ(g_PictureImageCache.Names.size(), 2u);
  const int old = g_PictureList.Records[0].Image;
  // The file changes colour under the same name, so green pixels prove that it was read again and
  // not taken from the cache.
  WriteCells("a.png", 8, 8, 8, 8, {kGreen});
  ReloadPictureImagesByName("A.PNG");
  EXPECT_FALSE(ImageAlive(old));
  const PictureRecord& reloaded = g_PictureList.Records[0];
  EXPECT_NE(reloaded.Image, old);
  EXPECT_EQ(ImagePixelOf(reloaded.Image, 0, 0) & 0xFFFFFF, kGreen);
  // Both a.png and A.png match the name and are dropped. Only pictures in the list are loaded
  // again, and the record that used A.png is a local one, so that spelling does not come back.
  ASSERT_EQ(g_PictureImageCache.Names, std::vector<std::string>{"a.png"}) << "every spelling dropped, one loaded";
}

TEST_F(PictureImagesTest, TheCaptureImagesStayTheSystemStates) {
  ScreenEffects& fx = g_SystemState.effects;
  fx.screenCaptureImage.Reset(DxCreateScreenImage(16, 12, 0));
  const int first = fx.screenCaptureImage;
  PictureRecord& shot = AddPicture(2, "<SCREENSHOT>");
  ASSERT_TRUE(LoadPictureImage(shot, "<SCREENSHOT>", 2, 2));
  // The picture shows the very image of the system state, not a copy. Splitting 16 by 2 gives the
  // cell width of 8.
  EXPECT_EQ(shot.Image, first);
  EXPECT_EQ(shot.Patterns.size(), 4u);
  EXPECT_EQ(shot.CellWidth, 8);

  // A new capture: the state frees the old image, the pictures take the new.
  fx.screenCaptureImage.Reset(DxCreateScreenImage(16, 12, 0));
  const int second = fx.screenCaptureImage;
  ReloadPictureImagesByName("<SCREENSHOT>");
  EXPECT_EQ(g_PictureList.Records[0].Image, second);

  // Neither the sweep nor a clear deletes a capture image.
  ReleasePictureImage(g_PictureList.Records[0]);
  UpdatePictures();
  // The cache entry goes like that of a file, but the image behind it stays with its owner.
  EXPECT_TRUE(g_PictureImageCache.Names.empty());
  EXPECT_TRUE(ImageAlive(second));
  PictureRecord map;
  fx.mapCaptureImage.Reset(DxCreateScreenImage(16, 12, 0));
  ASSERT_TRUE(LoadPictureImage(map, "<MAP_SCREENSHOT>", 1, 1));
  EXPECT_EQ(map.Image, fx.mapCaptureImage);
  g_PictureList.Clear(true);
  EXPECT_TRUE(ImageAlive(fx.mapCaptureImage));

  // Another name in angle brackets shows nothing but is an entry.
  PictureRecord odd;
  // The load counts as successful with image 0 and without a report, so callers cannot take true
  // to mean that there is something to draw.
  EXPECT_TRUE(LoadPictureImage(odd, "<SQUARE>", 1, 1));
  EXPECT_EQ(odd.Image, 0);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PictureImagesTest, ADeviceResetKeepsEveryPictureShowing) {
  WriteCells("a.png", 8, 8, 4, 8, {kRed, kBlue});
  PictureRecord& p = AddPicture(1, "a.png");
  ASSERT_TRUE(LoadPictureImage(p, "a.png", 2, 1));
  // A play time above 0 marks this picture as having a movie position to restore; the second
  // picture has none, which is what the two MovieRestorePending checks tell apart.
  p.MovieTimeMs = 30;
  PictureRecord& shot = AddPicture(2, "<SCREENSHOT>");
  ScreenEffects& fx = g_SystemState.effects;
  // The soft image is the source from which the capture image can be made again after the reset,
  // so both have to be set.
  fx.screenCaptureSoft.Reset(DxCreateSoftImage(16, 12));
  fx.screenCaptureImage.Reset(DxCreateImageFromSoftImage(fx.screenCaptureSoft));
  ASSERT_TRUE(LoadPictureImage(shot, "<SCREENSHOT>", 1, 1));

  // Both modes must end in the same state, and the second pass starts from what the first one
  // left.
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ReloadPictureImages(mode);
    const PictureRecord& a = g_PictureList.Records[0];
    EXPECT_TRUE(ImageAlive(a.Image));
    ASSERT_EQ(a.Patterns.size(), 2u);
    EXPECT_TRUE(ImageAlive(a.Patterns[1]));
    EXPECT_EQ(ImagePixelOf(a.Patterns[1], 0, 0) & 0xFFFFFF, kBlue);
    EXPECT_EQ(a.MovieRestorePending, 1);
    // Compared with the handle the state holds now, since the one from before the reload may be
    // replaced.
    EXPECT_EQ(g_PictureList.Records[1].Image, fx.screenCaptureImage) << "the capture made again";
    EXPECT_TRUE(ImageAlive(g_PictureList.Records[1].Image));
    EXPECT_EQ(g_PictureList.Records[1].MovieRestorePending, 0) << "no movie";
  }
}

TEST_F(PictureImagesTest, APicturesTextIsItsTextOrItsName) {
  // Asked while the list is still empty. Later 4 falls between two existing numbers and 7 lies
  // past the last, so a search that settles for the nearest record would fail.
  EXPECT_EQ(GetPictureText(7), "<<NotFound>>");
  AddPicture(3, "a.png");
  PictureRecord& text = AddPicture(5, "ignored");
  text.IsText = 1;
  // For a text picture the source text wins over the name, which is filled here to show that it is
  // passed over.
  text.Text.SourceText = "Hello";
  EXPECT_EQ(GetPictureText(3), "a.png");
  EXPECT_EQ(GetPictureText(5), "Hello");
  EXPECT_EQ(GetPictureText(4), "<<NotFound>>");
  EXPECT_EQ(GetPictureText(7), "<<NotFound>>");
}

}  // namespace
}  // namespace narv::test
