/*
 * Loads small images of flat-coloured cells through the graphic cache and reads pixels back
 * through the handles it returns. An entry's number, given by Find, indexes Handles, Columns and
 * Rows alike, and a handle list holds one handle more than there are cells. The tests cover both
 * ways of dividing an image, failed loads, the uncached LoadDividedGraphic, and reloading in place
 * or with new handles. Numbers follow load order while a reload walks by name, so the reload test
 * loads b.png before a.png.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/message_catalogue.h"
#include "screen/graphic_cache.h"
#include "screen_fixtures.h"
#include "platform/dx.h"

namespace narv::test {
namespace {

using GraphicCacheTest = ScreenTest;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// The result is -1 for a deleted handle, which is how the tests below see that an image is gone.
int Width(int img) {
  int w = -1, h = -1;
  DxGetImageSize(img, &w, &h);
  return w;
}

TEST_F(GraphicCacheTest, TheFirstDivisionStaysAndCellsAreRowByRow) {
  // The five colours repeat over the eight cells, so cell n has colour n % 5. Numbering by columns
  // would make Cell(0, 1, 1) index 3, white, instead of index 5, red.
  WriteCells("a.png", 64, 32, 16, 16, {kRed, kGreen, kBlue, kWhite, kGreen});
  ASSERT_TRUE(LoadGraphic(4, 2, 0, "a.png"));
  // Asking for another division of a loaded name succeeds but changes nothing: the list stays at 1
  // + 4 x 2 = 9 handles.
  ASSERT_TRUE(LoadGraphic(1, 1, 0, "a.png"));
  const GraphicCache& c = g_GraphicCache;
  ASSERT_EQ(c.Find("a.png"), 0);
  EXPECT_EQ(c.Find("A.png"), -1) << "names are not case-folded";
  EXPECT_EQ(c.Handles[0].size(), 9u);
  EXPECT_EQ(c.Columns[0], 4);
  EXPECT_EQ(c.Rows[0], 2);
  // Cell 5 (row 1, column 1) is the sixth 16 x 16 square: colour index 0.
  EXPECT_EQ(ImagePixelOf(c.Cell(0, 1, 1), 0, 0) & 0xFFFFFF, kRed);
  EXPECT_EQ(ImagePixelOf(c.Cell(0, 3, 0), 15, 15) & 0xFFFFFF, kWhite);
  // Columns run from 0 to 3, so column 4 is one past the end and gives -1.
  EXPECT_EQ(c.Cell(0, 4, 0), -1);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(GraphicCacheTest, LeftoverPixelsBelongToNoCellAndMode1CountsBySize) {
  // 100 / 3 gives cells 33 wide and leaves the pixel column at x 99 over.
  WriteCells("odd.png", 100, 50, 33, 50, {kRed, kGreen, kBlue, kWhite});
  ASSERT_TRUE(LoadGraphic(3, 1, 0, "odd.png"));
  const int e = g_GraphicCache.Find("odd.png");
  EXPECT_EQ(Width(g_GraphicCache.Cell(e, 2, 0)), 33);
  EXPECT_EQ(ImagePixelOf(g_GraphicCache.Cell(e, 2, 0), 0, 0) & 0xFFFFFF, kBlue) << "third cell starts at x 66";

  std::vector<uint32_t> palette;
  // Each colour is ten times its cell's index, so a pixel tells which cell it came from: column 2,
  // row 1 of 8 columns is cell 10, colour 100.
  for (uint32_t i = 0; i < 24; ++i) palette.push_back(i * 10);
  WriteCells("tiles.png", 256, 96, 32, 32, palette);
  // In mode 1 the two numbers are a cell's size in pixels: 256 / 32 = 8 columns and 96 / 32 = 3
  // rows.
  ASSERT_TRUE(LoadGraphic(32, 32, 1, "tiles.png"));
  const int t = g_GraphicCache.Find("tiles.png");
  EXPECT_EQ(t, 1);
  EXPECT_EQ(g_GraphicCache.Columns[t], 8);
  EXPECT_EQ(g_GraphicCache.Rows[t], 3);
  EXPECT_EQ(ImagePixelOf(g_GraphicCache.Cell(t, 2, 1), 5, 5) & 0xFFFFFF, 100u);
}

TEST_F(GraphicCacheTest, FailuresReportLeaveNoEntryAndTryAgain) {
  // Both files exist, so neither can fail as missing. The first is refused for its ending; the
  // second ends in .png and fails only when its content is read.
  WriteBytes("Movie.MP4", "not an image");
  WriteBytes("movie.mp4.png", "not an image");
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"missing.png", "■LoadGraphic error:以下のファイルが見つかりません"},
      {"Movie.MP4", "■LoadGraphic error:動画ファイルは読み込めません"},
      {"movie.mp4.png", "【アクセスエラー】ファイルにアクセスできませんでした。 "},
  };
  for (const Case& k : cases) {
    // The second attempt must report again, which shows that a failure is not remembered.
    for (int attempt = 0; attempt < 2; ++attempt) {
      reports_.clear();
      EXPECT_FALSE(LoadGraphic(1, 1, 0, k.name)) << k.name;
      ASSERT_EQ(reports_.size(), 1u) << k.name << " attempt " << attempt;
      EXPECT_EQ(reports_[0].message, LocalizeMessage(k.message));
    }
    EXPECT_EQ(g_GraphicCache.Find(k.name), -1);
  }
  EXPECT_TRUE(g_GraphicCache.Handles.empty());
  reports_.clear();
  LoadGraphic(1, 1, 0, "missing.png");
  EXPECT_NE(reports_[0].location.find(dataPath_ + "missing.png"), std::string::npos);
  reports_.clear();
  LoadGraphic(1, 1, 0, "movie.mp4.png");
  EXPECT_EQ(reports_[0].detail, "movie.mp4.png");
}

TEST_F(GraphicCacheTest, EmptyNamesLoadNothing) {
  EXPECT_TRUE(LoadGraphic(1, 1, 0, ""));
  EXPECT_TRUE(g_GraphicCache.Index.empty());
  std::vector<int> cells{7};
  // An empty name is a success for LoadGraphic but -1 here, and the caller's list keeps its
  // content.
  EXPECT_EQ(LoadDividedGraphic(2, 2, &cells, false, ""), -1);
  EXPECT_EQ(cells, std::vector<int>{7});
  EXPECT_TRUE(reports_.empty());
}

TEST_F(GraphicCacheTest, DividedLoadsAreUncachedAndFillTheListOnlyWhenDivided) {
  WriteCells("skin.png", 32, 32, 16, 16, {kRed, kGreen});
  for (int testPlay : {0, 1}) {
    testPlay_ = testPlay;
    std::vector<int> cells{7};
    const int whole = LoadDividedGraphic(1, 1, &cells, false, "skin.png");
    EXPECT_GT(whole, 0);
    EXPECT_EQ(cells, std::vector<int>{7});
    const int again = LoadDividedGraphic(2, 2, &cells, false, "skin.png");
    // A 2 x 2 division replaces the old content with the returned handle and four cells, so
    // cells[2] is the second cell.
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0], again);
    EXPECT_EQ(ImagePixelOf(cells[2], 0, 0) & 0xFFFFFF, kGreen);
    EXPECT_TRUE(g_GraphicCache.Index.empty());
  }
  // The list may be null, and the fourth argument set to true holds back the report.
  EXPECT_EQ(LoadDividedGraphic(2, 2, nullptr, true, "gone.png"), -1);
  EXPECT_TRUE(reports_.empty()) << "quiet";
  EXPECT_EQ(LoadDividedGraphic(2, 3, nullptr, false, "gone.png"), -1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message,
            FormatMessageText(LocalizeMessage("■ファイル %s (分割 %d,%d)が見つかりません\n"),
                              (dataPath_ + "gone.png").c_str(), 2, 3));
}

TEST_F(GraphicCacheTest, MovieNames) {
  // The ending must match in full, dot included, in upper or lower case; a name that is only an
  // ending counts too.
  for (const char* yes : {"a.AvI", "b.mPg", "c.MP4", "d.ogv", ".avi"}) EXPECT_TRUE(IsMovieFileName(yes)) << yes;
  for (const char* no : {"a.mp4x", "mp4", "x.mp3", "avi", "a_mp4"}) EXPECT_FALSE(IsMovieFileName(no)) << no;
}

TEST_F(GraphicCacheTest, ReloadKeepsNumbersAndDivisions) {
  WriteCells("a.png", 32, 16, 16, 16, {kRed, kGreen});
  WriteCells("b.png", 16, 16, 16, 16, {kBlue});
  // Loaded first, b.png gets number 0 and a.png number 1.
  ASSERT_TRUE(LoadGraphic(2, 1, 0, "b.png"));
  ASSERT_TRUE(LoadGraphic(2, 1, 0, "a.png"));
  const std::vector<int> before = g_GraphicCache.Handles[1];

  // Mode 0: the same handles show the file's new pixels, cells included.
  WriteCells("a.png", 32, 16, 16, 16, {kWhite, kBlue});
  ASSERT_TRUE(ReLoadGraphic(0));
  EXPECT_EQ(g_GraphicCache.Handles[1], before);
  EXPECT_EQ(ImagePixelOf(g_GraphicCache.Cell(1, 1, 0), 0, 0) & 0xFFFFFF, kBlue);

  // Mode 1: new handles, the old ones gone, numbers and divisions kept.
  ASSERT_TRUE(ReLoadGraphic(1));
  EXPECT_EQ(g_GraphicCache.Find("a.png"), 1);
  EXPECT_EQ(g_GraphicCache.Columns[1], 2);
  ASSERT_EQ(g_GraphicCache.Handles[1].size(), 3u);
  EXPECT_EQ(ImagePixelOf(g_GraphicCache.Cell(1, 0, 0), 0, 0) & 0xFFFFFF, kWhite);
  EXPECT_EQ(Width(before[0]), -1);

  // A missing file stops the walk (byte-wise order: a.png first) and
  // leaves later entries as they were.
  const std::vector<int> b = g_GraphicCache.Handles[0];
  std::filesystem::remove(dir_.Path() / "Data" / "a.png");
  EXPECT_FALSE(ReLoadGraphic(1));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].location, LocalizeMessage("ファイル読み込みエラー"));
  EXPECT_EQ(g_GraphicCache.Handles[0], b);

  ASSERT_TRUE(ClearGraphicCache());
  EXPECT_TRUE(g_GraphicCache.Index.empty());
  EXPECT_TRUE(g_GraphicCache.Handles.empty());
  EXPECT_EQ(Width(b[0]), -1);
  EXPECT_EQ(Width(b[1]), -1);
}

}  // namespace
}  // namespace narv::test
