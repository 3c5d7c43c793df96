// The mask layer in a played frame: the tile layers, the hero and a picture
// drawn through a layer filled to block with a checker of mask cells drawn
// into it, and the same frame again after a hard device reset, which the
// graphics restore brings back by drawing the layer again.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "map/map_state.h"
#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/testing.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "shell/shell_test_support.h"
#include "shell/startup.h"
#include "state/game_state.h"

namespace narv {
namespace {

constexpr uint32_t kHero = 0x2040C0, kGround = 0x808080, kRed = 0xFF0000;

class MaskLayerGameTest : public test::ShellTest {
 protected:
  void StartCase() override {
    ShellTest::StartCase();
    const std::string types = test::MapGameTypes(0, 2, 2, "");
    // The mask: 320 x 240 in cells of 80, bright (blocking) and dark
    // (passing) in a checker, the top-left cell bright.
    const std::string game =
        "gamedat Data/BasicData/Game.dat <<END\noption 0 32\noption 1 4\noption 2 4\noption 3 0\noption 5 1\n"
        "option 7 3\noption 8 1\noption 9 0\nstring 7 CharaChip/hero.png\nEND\n"
        "image Data/CharaChip/hero.png <<END\nsize 96 128\nbox 0 0 96 24 2040C0\nbox 0 32 96 24 2040C0\n"
        "box 0 64 96 24 2040C0\nbox 0 96 96 24 2040C0\nEND\n"
        "image Data/Mask/checker.png <<END\nsize 320 240\ncell 80 80\n"
        "colours FFFFFF 000000 FFFFFF 000000 000000 FFFFFF 000000 FFFFFF FFFFFF 000000 FFFFFF 000000\nEND\n"
        "image Data/MapChip/tiles.png <<END\nsize 256 32\ncell 32 32\ncolours - 808080\nEND\n"
        "tilesets Data/BasicData/TileSetData.dat <<END\nset Plain\nimage 0 MapChip/tiles.png\n" +
        test::TileAttributes(0, 0) + "END\n" +
        "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\nEND\n"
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
  static std::vector<uint32_t> Frame() {
    DxClearDrawScreen();
    g_Shell.scene->drawThisFrame = 1;
    g_Shell.scene->UpdateFrame();
    const platform::Surface s = platform::BackBufferSurface();
    std::vector<uint32_t> out;
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) out.push_back(Pixel(x, y));
    }
    return out;
  }
  // With NARV_CAPTURE_DIR set, the frame is kept there as a PNG to look at.
  static void Keep(const char* name) {
    if (const char* dir = std::getenv("NARV_CAPTURE_DIR")) {
      PlatformTest_SaveBackBufferPng((std::string(dir) + "/" + name).c_str());
    }
  }
};

// A filled box figure of one colour, placed by its top-left corner.
PictureRecord Box(int32_t number, int x, int y, int w, int h, uint32_t rgb, int32_t maskMode) {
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
  p.MaskMode = maskMode;
  return p;
}

TEST_F(MaskLayerGameTest, TilesHeroAndPictureThroughTheMaskAndAfterAHardReset) {
  bool drawn = false;
  duringPlay_ = [&] {
    // Blocked everywhere, the checker centred on (160, 120): cells from
    // (0, 0) to (320, 240), the hero's tile (64, 64) in the dark one at
    // (80, 0) to (160, 80).
    FillMaskLayer(1);
    g_MaskLayer.DrawMaskImage(160, 120, 0, 1, "Mask/checker.png");
    g_SystemState.mapView.mapMaskSwitch = 1;
    g_Player.DrawThroughMask = 1;
    g_PictureList.Records = {Box(5, 200, 20, 200, 100, kRed, 1), Box(6, 420, 20, 100, 40, kRed, 0)};
    g_PictureList.RebuildIndex();

    const std::vector<uint32_t> before = Frame();
    Keep("masked-frame.png");
    EXPECT_EQ(Pixel(100, 40), kGround) << "a dark cell lets the tiles through";
    EXPECT_EQ(Pixel(40, 40), 0u) << "a bright cell blocks them";
    EXPECT_EQ(Pixel(40, 300), 0u) << "the fill blocks beyond the mask image";
    EXPECT_EQ(Pixel(80, 70), kHero) << "the hero in a dark cell";
    EXPECT_EQ(Pixel(260, 40), kRed) << "the masked picture in a dark cell";
    EXPECT_EQ(Pixel(220, 40), 0u) << "and cut in a bright one";
    EXPECT_EQ(Pixel(220, 100), kRed);
    EXPECT_EQ(Pixel(340, 40), 0u) << "beyond the mask image";
    EXPECT_EQ(Pixel(450, 30), kRed) << "a picture outside the mask is whole";

    PlatformTest_RequestDeviceReset(true);
    DxProcessMessages();
    const std::vector<uint32_t> after = Frame();
    Keep("masked-frame-after-reset.png");
    EXPECT_TRUE(before == after) << "the restore draws the same frame";
    EXPECT_EQ(g_MaskLayer.operations, (std::vector<std::array<int32_t, 3>>{{-9999, -1, 1}, {0, 0, 0}}));
    drawn = true;
  };
  const RunResult r = RunGame("", 3);
  EXPECT_TRUE(drawn) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("report:"), std::string::npos) << r.stderrText;
}

}  // namespace
}  // namespace narv
