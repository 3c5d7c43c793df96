// The picture layers in a played frame: the pictures at -100,000 and below
// under the map's tiles, -99,999 to -1 over the lower tiles and under the
// characters, 0 and above over the characters; and a hard device reset
// that the graphics restore brings back.
#include <gtest/gtest.h>

#include <string>

#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "pictures/picture_show.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/testing.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "shell/shell_test_support.h"
#include "shell/startup.h"

namespace narv {
namespace {

constexpr uint32_t kHero = 0x2040C0, kGround = 0x808080, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                   kYellow = 0xFFFF00;

class PictureLayersTest : public test::ShellTest {
 protected:
  void StartCase() override {
    ShellTest::StartCase();
    // The hero at tile (2, 2); every map cell grey but (0, 0), which is
    // empty, so what lies under the map shows through there.
    const std::string types = test::MapGameTypes(0, 2, 2, "");
    const std::string game =
        "gamedat Data/BasicData/Game.dat <<END\noption 0 32\noption 1 4\noption 2 4\noption 3 0\noption 5 1\n"
        "option 7 3\noption 8 1\noption 9 0\nstring 7 CharaChip/hero.png\nEND\n"
        "image Data/CharaChip/hero.png <<END\nsize 96 128\nbox 0 0 96 24 2040C0\nbox 0 32 96 24 2040C0\n"
        "box 0 64 96 24 2040C0\nbox 0 96 96 24 2040C0\nEND\n"
        "image Data/Picture/sign.png <<END\nsize 40 20\ncolours C08040\nEND\n"
        "image Data/MapChip/tiles.png <<END\nsize 256 32\ncell 32 32\ncolours - 808080\nEND\n"
        "tilesets Data/BasicData/TileSetData.dat <<END\nset Plain\nimage 0 MapChip/tiles.png\n" +
        test::TileAttributes(0, 0) + "END\n" +
        "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\ntile 0 0 0 0\nEND\n"
        "database Data/BasicData/SysDataBase <<END\ntype Maps\nfield string file\nfield int bgm\nfield int bgs\n"
        "field int loop\ndata Start\nrow MapData/Start.mps | -2 | -2 | 0\n" +
        types + "END\n" +
        "database Data/BasicData/DataBase <<END\nEND\ndatabase Data/BasicData/CDataBase <<END\nEND\n";
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(game, game_, &error)) << error;
  }

  static uint32_t Pixel(int x, int y) {
    const platform::Surface s = platform::BackBufferSurface();
    return s.buffer->Row(s.y + y)[s.x + x] & 0xFFFFFF;
  }

  // A filled box figure of one colour, placed by its top-left corner.
  static PictureRecord Box(int32_t number, int x, int y, int w, int h, uint32_t rgb) {
    PictureRecord p;
    p.Number = number;
    p.NoImage = 0;
    p.IsWindow = 1;
    p.FigureKind = 0;
    p.SplitX = w, p.SplitY = h;
    p.X = p.XStart = x, p.Y = p.YStart = y;
    p.Opacity = p.OpacityStart = 255;
    p.MoveFrames = 1;
    const auto offset = [](uint32_t channel) { return static_cast<int32_t>(channel) - 255; };
    p.ColorR = p.ColorRStart = offset(rgb >> 16 & 0xFF);
    p.ColorG = p.ColorGStart = offset(rgb >> 8 & 0xFF);
    p.ColorB = p.ColorBStart = offset(rgb & 0xFF);
    return p;
  }
};

TEST_F(PictureLayersTest, LayersLieWhereTheDrawOrderPutsThem) {
  bool drawn = false;
  duringPlay_ = [&] {
    std::vector<PictureRecord>& list = g_PictureList.Records;
    list.clear();
    list.push_back(Box(-200000, 0, 0, 64, 32, kRed));     // under the map: seen only in the empty cell
    list.push_back(Box(-5, 64, 64, 32, 32, kGreen));      // over the ground, under the hero
    list.push_back(Box(5, 88, 60, 12, 12, kBlue));        // over the hero
    list.push_back(Box(100000, 96, 60, 12, 12, kYellow));  // the top layer
    DxClearDrawScreen();
    g_Shell.scene->drawThisFrame = 1;
    g_Shell.scene->UpdateFrame();
    drawn = true;

    EXPECT_EQ(Pixel(16, 16), kRed) << "the lowest layer shows through the empty cell";
    EXPECT_EQ(Pixel(48, 16), kGround) << "and lies under the tiles";
    EXPECT_EQ(Pixel(80, 70), kHero) << "the hero stands over layer -1";
    EXPECT_EQ(Pixel(80, 92), kGreen) << "layer -1 covers the tiles";
    EXPECT_EQ(Pixel(92, 66), kBlue) << "layer 0 covers the hero";
    EXPECT_EQ(Pixel(98, 66), kYellow);
    EXPECT_EQ(Pixel(120, 66), kGround);
  };
  const RunResult r = RunGame("", 3);
  EXPECT_TRUE(drawn) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("report:"), std::string::npos) << r.stderrText;
}

// A hard device reset spoils the picture's image; the graphics restore
// loads it again into its handle, and the next frame is the old one.
TEST_F(PictureLayersTest, ADeviceResetIsRestoredInTheNextFrame) {
  bool drawn = false;
  duringPlay_ = [&] {
    constexpr int32_t kNeutral = (100 << 16) | (100 << 8) | 100;
    std::vector<PictureRecord>& list = g_PictureList.Records;
    list.clear();
    list.emplace_back();
    list.back().Reset();
    list.back().Number = 10;
    ShowPictureImage(list.back(),
                     {1, 1, 200, 200, 1, 255, 0, 0, 100, 100, 0, 0, kNeutral, 0, 0, 0, "Picture/sign.png"});
    const auto frame = [] {
      DxClearDrawScreen();
      g_Shell.scene->drawThisFrame = 1;
      g_Shell.scene->UpdateFrame();
      return Pixel(210, 210);
    };
    EXPECT_EQ(frame(), 0xC08040u);

    DxSetGraphicsRestoreCallback(nullptr);
    PlatformTest_RequestDeviceReset(true);
    DxProcessMessages();
    EXPECT_NE(frame(), 0xC08040u) << "the reset spoils the picture's image";

    DxSetGraphicsRestoreCallback(&RestoreGraphicsCallback);
    PlatformTest_RequestDeviceReset(true);
    DxProcessMessages();
    EXPECT_EQ(frame(), 0xC08040u);
    drawn = true;
  };
  const RunResult r = RunGame("", 3);
  EXPECT_TRUE(drawn) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("report:"), std::string::npos) << r.stderrText;
}

}  // namespace
}  // namespace narv
