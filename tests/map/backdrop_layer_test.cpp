// The panorama and the fog: chosen by list row or by file name, scrolled by
// speed and parallax, drawn wrapped; images written as PNG files into a
// scratch data folder and drawn into a 160 x 120 headless screen. Reports
// come in the catalogue's English.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/database.h"
#include "fixture/image_writer.h"
#include "map/backdrop_layer.h"
#include "map/cached_map_graphics.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "screen/graphic_cache.h"
#include "screen/mask_layer.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class BackdropTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_EQ(DxSetGraphMode(160, 120, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
    g_RunSettings = RunSettings();
    g_RunSettings.dataFolderPath = dir_.Str() + "/";
    g_RunSettings.screenWidth = 160;
    g_RunSettings.screenHeight = 120;
    g_RunSettings.tileSize = 16;
    SetMapGraphics(&CachedMapImages());
    ClearGraphicCache();
    g_MapState = MapState();
    g_SystemState = SystemState();
    g_GameStateBlock = GameStateBlock();
    g_SystemDb = Database();
    SetMapHost(nullptr);
    SetErrorReporter(&reporter_);
    // Four columns of 40 pixels: red, green, blue, white.
    WriteImage("pano.png", 160, 120, 40, {kRed, kGreen, kBlue, kWhite});
    WriteImage("small.png", 80, 60, 80, {kGreen});
  }
  void TearDown() override {
    SetErrorReporter(nullptr);
    ClearGraphicCache();
    SetMapGraphics(nullptr);
    g_RunSettings = RunSettings();
    g_MapState = MapState();
    g_SystemState = SystemState();
    g_GameStateBlock = GameStateBlock();
    g_SystemDb = Database();
    PlatformTest::TearDown();
  }
  void WriteImage(const std::string& name, int w, int h, int cellW, std::vector<std::optional<uint32_t>> colours) {
    fixture::CellImage image;
    image.width = w;
    image.height = h;
    image.cellWidth = cellW;
    image.cellHeight = h;
    image.colours = std::move(colours);
    ASSERT_TRUE(fixture::WriteCellImage(image, (dir_.Path() / name).string()));
  }
  // Backdrop list row `row`: file, scroll x, scroll y and, with four
  // fields, the divisor.
  static void ListRow(int row, const std::string& file, int32_t sx, int32_t sy, int32_t q, bool divisor = true) {
    g_SystemDb.tables.resize(14);
    g_SystemDb.types.resize(14);
    DbTable& t = g_SystemDb.tables[13];
    t.slots = divisor ? std::vector<int32_t>{2000, 1000, 1001, 1002} : std::vector<int32_t>{2000, 1000, 1001};
    if (t.rows.size() <= static_cast<size_t>(row)) t.rows.resize(static_cast<size_t>(row) + 1, DbRow{{0, 0, 0}, {""}});
    t.rows[static_cast<size_t>(row)] = DbRow{{sx, sy, q}, {file}};
  }
  static uint32_t Pixel(int x, int y) {
    const platform::Surface s = platform::BackBufferSurface();
    return s.buffer->Row(s.y + y)[s.x + x] & 0xFFFFFF;
  }
  static void Clear() {
    DxSetDrawScreen(-2);
    DxClearDrawScreen();
  }

  test::TempDir dir_;
  std::vector<std::string> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(BackdropTest& test) : test_(test) {}
    void Report(bool, std::string m, std::string l, std::string) override { test_.reports_.push_back(m + "|" + l); }
    bool GateOpen() override { return true; }

   private:
    BackdropTest& test_;
  };
  KeptReports reporter_{*this};
  BackdropLayer layer_;
  MapView& view_ = g_SystemState.mapView;
};

TEST_F(BackdropTest, AListRowGivesTheImageItsSpeedsAndDivisor) {
  ListRow(2, "pano.png", 8, -4, 3);
  view_.panoramaNumber = 2;
  SelectPanorama(layer_);
  EXPECT_EQ(layer_.Number, 2);
  EXPECT_EQ(layer_.Width, 160);
  EXPECT_EQ(layer_.Height, 120);
  EXPECT_EQ(view_.panoramaScrollX, 8);
  EXPECT_EQ(view_.panoramaScrollY, -4);
  EXPECT_EQ(view_.panoramaParallax, 3);
  EXPECT_EQ(view_.panoramaFileName, "pano.png");
  EXPECT_EQ(layer_.OffsetX, 8) << "one scroll step at once";

  // A list of three fields leaves the divisor as it was.
  view_.panoramaParallax = 7;
  ListRow(2, "pano.png", 8, 0, 3, false);
  SelectPanorama(layer_);
  EXPECT_EQ(view_.panoramaParallax, 7);

  // -1 clears the name and the image.
  view_.panoramaNumber = -1;
  SelectPanorama(layer_);
  EXPECT_EQ(layer_.ImageEntry, -1);
  EXPECT_EQ(layer_.Number, -1);
  EXPECT_TRUE(view_.panoramaFileName.empty());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(BackdropTest, AMissingImageIsReportedAndDrawsNothing) {
  ListRow(1, "none.png", 0, 0, 0);
  view_.fogNumber = 1;
  Clear();
  DrawFog(layer_);
  // The graphic cache reports the file it could not load, then the fog
  // its number.
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_NE(reports_[1].find("fog image No. 1,"), std::string::npos);
  EXPECT_NE(reports_[1].find("|none.png"), std::string::npos);
  EXPECT_EQ(layer_.Number, 1);
  EXPECT_EQ(layer_.ImageEntry, -1);
  EXPECT_TRUE(view_.fogFileName.empty());
  DrawFog(layer_);
  EXPECT_EQ(reports_.size(), 2u) << "chosen once: the number did not change";
  EXPECT_EQ(Pixel(10, 10), 0u);
}

TEST_F(BackdropTest, ThePanoramaScrollsBySpeedAndFollowsTheViewThroughTheDivisor) {
  ListRow(0, "pano.png", 8, 0, 0);
  view_.panoramaNumber = 0;
  SelectPanorama(layer_);
  for (int f = 1; f < 40; ++f) layer_.UpdatePanoramaScroll();
  EXPECT_EQ(layer_.OffsetX, 40 * 8) << "one pixel a frame";
  for (int f = 0; f < 120; ++f) layer_.UpdatePanoramaScroll();
  EXPECT_EQ(layer_.OffsetX, 0) << "wrapped after the image's width";

  // With the divisor 2, the map scrolled 100 pixels right moves it 50 left.
  view_.panoramaScrollX = 0;
  view_.panoramaParallax = 2;
  layer_.UpdatePanoramaScroll();
  const int32_t before = layer_.OffsetX;
  g_MapState.displayX = 400;
  layer_.UpdatePanoramaScroll();
  EXPECT_EQ((layer_.OffsetX - before + 8 * 160) % (8 * 160), 8 * 110);

  // The speed counts game frames: a frame step of 2 doubles it, and halves the fog's.
  g_RunSettings.frameStep = 2;
  g_MapState.displayX = 0;
  view_.panoramaParallax = 0;
  view_.panoramaScrollX = 8;
  layer_.UpdatePanoramaScroll();
  const int32_t p0 = layer_.OffsetX;
  layer_.UpdatePanoramaScroll();
  EXPECT_EQ(layer_.OffsetX - p0, 16);
  BackdropLayer fog;
  view_.fogNumber = 0;
  view_.fogScrollX = 8;
  SelectFog(fog);
  view_.fogScrollX = 8;
  const int32_t f0 = fog.OffsetX;
  fog.UpdateFogScroll();
  EXPECT_EQ(fog.OffsetX - f0, 4);
}

TEST_F(BackdropTest, TheImageIsDrawnWrappedFromItsOffset) {
  ListRow(0, "pano.png", 0, 0, 0);
  view_.panoramaNumber = 0;
  Clear();
  DrawPanorama(layer_);
  EXPECT_EQ(Pixel(5, 60), kRed);
  EXPECT_EQ(Pixel(45, 60), kGreen);
  EXPECT_EQ(Pixel(155, 119), kWhite);

  // Shifted 50 pixels right: the image's right end wraps round to the left.
  layer_.OffsetX = 50 * 8;
  layer_.OffsetY = 30 * 8;
  Clear();
  DrawPanorama(layer_);
  EXPECT_EQ(Pixel(55, 60), kRed);
  EXPECT_EQ(Pixel(95, 60), kGreen);
  EXPECT_EQ(Pixel(5, 60), kBlue) << "x 120-159 of the image";
  EXPECT_EQ(Pixel(15, 60), kWhite);
  EXPECT_EQ(Pixel(55, 10), kRed) << "the bottom wraps to the top";
  EXPECT_EQ(Pixel(5, 10), kBlue);
}

TEST_F(BackdropTest, TheFogBlendsOverTheMap) {
  ListRow(0, "pano.png", 0, 0, 0);
  view_.fogNumber = 0;
  view_.fogOpacity = 128;
  view_.fogBlendMode = 0;
  Clear();
  DrawFog(layer_);
  const uint32_t half = Pixel(5, 60);
  EXPECT_GT(half >> 16, 100u);
  EXPECT_LT(half >> 16, 160u) << "half of the red over black";
  view_.fogBlendMode = 1;  // additive
  view_.fogOpacity = 255;
  DxSetDrawBlendMode(0, 255);
  DxDrawBox(0, 0, 160, 120, 0x0000FF, 1);
  DrawFog(layer_);
  EXPECT_EQ(Pixel(5, 60), kRed | kBlue);
}

TEST_F(BackdropTest, AByNameTextGivesTheFileAndItsSettings) {
  view_.panoramaFileName = "pano.png\r\n4\r\n0\r\n5000";
  g_GameStateBlock.mapDraw.PanoramaByName = 1;
  DrawPanorama(layer_);
  EXPECT_EQ(g_GameStateBlock.mapDraw.PanoramaByName, 0);
  EXPECT_EQ(view_.panoramaFileName, "pano.png");
  EXPECT_EQ(view_.panoramaScrollX, 4);
  EXPECT_EQ(view_.panoramaScrollY, 0);
  EXPECT_EQ(view_.panoramaParallax, 999);
  EXPECT_EQ(view_.panoramaNumber, -2);
  EXPECT_EQ(layer_.Number, -2);
  EXPECT_EQ(Pixel(5, 5), kRed);
  EXPECT_TRUE(reports_.empty());

  // Two lines: the second runs to the end, the later settings stay.
  view_.panoramaFileName = "pano.png\n-8";
  g_GameStateBlock.mapDraw.PanoramaByName = 1;
  view_.panoramaScrollY = 3;
  DrawPanorama(layer_);
  EXPECT_EQ(view_.panoramaScrollX, -8);
  EXPECT_EQ(view_.panoramaScrollY, 3);

  // One line is the whole name, a carriage return included.
  view_.panoramaFileName = "pano.png\r";
  g_GameStateBlock.mapDraw.PanoramaByName = 1;
  DrawPanorama(layer_);
  ASSERT_EQ(reports_.size(), 2u) << "the cache's report, then the panorama's";
  EXPECT_NE(reports_[1].find("panorama image was changed"), std::string::npos);
  EXPECT_EQ(view_.panoramaScrollX, -8);

  // A small image is used, with a warning.
  view_.fogFileName = "small.png";
  g_GameStateBlock.mapDraw.FogByName = 1;
  BackdropLayer fog;
  DrawFog(fog);
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_NE(reports_[2].find("W80 H60 (needs at least 160x120)"), std::string::npos);
  EXPECT_EQ(fog.Width, 80);
  EXPECT_EQ(view_.fogNumber, -2);

  // An empty name is no image and no report.
  view_.fogFileName.clear();
  g_GameStateBlock.mapDraw.FogByName = 1;
  DrawFog(fog);
  EXPECT_EQ(view_.fogNumber, -1);
  EXPECT_EQ(reports_.size(), 3u);
}

// A map whose panorama is named by file after another such map: the scene's
// layer is fresh, the number is still -2 and the new text waits.
TEST_F(BackdropTest, AWaitingByNameTextIsNotTakenWholeForAFileName) {
  view_.panoramaNumber = -2;
  view_.panoramaFileName = "pano.png\n4\n0\n1";
  g_GameStateBlock.mapDraw.PanoramaByName = 1;
  DrawPanorama(layer_);
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(view_.panoramaFileName, "pano.png");
  EXPECT_EQ(view_.panoramaScrollX, 4);
  EXPECT_EQ(layer_.Number, -2);
  EXPECT_EQ(Pixel(5, 5), kRed);

  // A missing file is reported once, not again by the number next frame.
  view_.panoramaFileName = "none.png\n4";
  g_GameStateBlock.mapDraw.PanoramaByName = 1;
  DrawPanorama(layer_);
  const size_t after = reports_.size();
  DrawPanorama(layer_);
  EXPECT_EQ(reports_.size(), after);
}

TEST_F(BackdropTest, AZoomedMapStretchesTheParts) {
  ListRow(0, "pano.png", 0, 0, 0);
  view_.panoramaNumber = 0;
  g_MapState.zoom = 200;
  Clear();
  DrawPanorama(layer_);
  EXPECT_EQ(Pixel(70, 60), kRed) << "red covers 0-79 at zoom 200 around the corner";
  EXPECT_EQ(Pixel(90, 60), kGreen);
  layer_.OffsetX = 5;  // under one pixel: raised to one
  DrawPanorama(layer_);
  EXPECT_EQ(layer_.OffsetX, 8);
}

}  // namespace
}  // namespace narv
