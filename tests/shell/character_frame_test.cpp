// A map frame with the hero and event sprites drawn among each other by
// depth, with a shadow, an additive sprite, a tinted sprite and a sprite in
// a bush.
#include <gtest/gtest.h>

#include <string>

#include "map/map_state.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "shell/shell_test_support.h"

namespace narv {
namespace {

constexpr uint32_t kHero = 0x2040C0, kGreen = 0x20C040, kDarkRed = 0x800000, kGrey = 0x404040, kPale = 0x808080,
                   kRed = 0xC02020, kShadow = 0x503000;

// A 96 x 128 chip of 32 x 32 cells, each solid in its top 24 rows.
std::string Chip(const std::string& file, uint32_t rgb) {
  char colour[7];
  std::snprintf(colour, sizeof colour, "%06X", rgb);
  std::string s = "image Data/CharaChip/" + file + " <<END\nsize 96 128\n";
  for (int r = 0; r < 4; ++r) s += "box 0 " + std::to_string(32 * r) + " 96 24 " + colour + "\n";
  return s + "END\n";
}

std::string Event(int id, int x, int y, const std::string& file) {
  return "event " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " E" +
         std::to_string(id) + "\npage\ngraphic CharaChip/" + file + "\n";
}

class CharacterFrameTest : public test::ShellTest {
 protected:
  void StartCase() override {
    ShellTest::StartCase();
    const std::string types = test::MapGameTypes(0, 2, 2, "CharaChip/shadow.png");
    const std::string attributes = test::TileAttributes(0, 0x40);  // tile 0 ground, tile 1 a bush
    std::string shadow = "image Data/CharaChip/shadow.png <<END\nsize 96 128\n";
    for (int r = 0; r < 4; ++r) shadow += "box 0 " + std::to_string(32 * r + 24) + " 96 8 503000\n";
    shadow += "END\n";
    const std::string game =
        "gamedat Data/BasicData/Game.dat <<END\noption 0 32\noption 1 4\noption 2 4\noption 3 0\noption 5 1\n"
        "option 7 3\noption 8 1\noption 9 0\nstring 7 CharaChip/hero.png\nEND\n" +
        Chip("hero.png", kHero) + Chip("green.png", kGreen) + Chip("darkred.png", kDarkRed) +
        Chip("grey.png", kGrey) + Chip("pale.png", kPale) + Chip("red.png", kRed) + shadow +
        "tilesets Data/BasicData/TileSetData.dat <<END\nset Plain\n" + attributes + "END\n" +
        "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\ntile 0 11 2 1\n" + Event(1, 5, 2, "green.png") +
        Event(2, 5, 2, "darkred.png") + Event(3, 5, 3, "grey.png") + Event(4, 8, 2, "pale.png") +
        Event(5, 11, 2, "red.png") + "END\n" +
        "database Data/BasicData/SysDataBase <<END\ntype Maps\nfield string file\nfield int bgm\nfield int bgs\n"
        "field int loop\ndata Start\nrow MapData/Start.mps | -2 | -2 | 0\n" + types + "END\n"
        "database Data/BasicData/DataBase <<END\nEND\ndatabase Data/BasicData/CDataBase <<END\nEND\n";
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(game, game_, &error)) << error;
  }

  static uint32_t Pixel(int x, int y) {
    const platform::Surface s = platform::BackBufferSurface();
    return s.buffer->Row(s.y + y)[s.x + x] & 0xFFFFFF;
  }
};

Game_Event* EventById(int id) {
  for (Game_Event& e : g_MapState.events) {
    if (e.Id == id) return &e;
  }
  return nullptr;
}

TEST_F(CharacterFrameTest, SpritesAreDrawnByDepthWithTheirEffects) {
  bool drawn = false;
  duringPlay_ = [&] {
    for (int id = 1; id <= 5; ++id) {
      Game_Event* e = EventById(id);
      ASSERT_NE(e, nullptr) << "event " << id;
      e->ExtraBytes.assign(1, 255);  // only the hero casts a shadow here
    }
    // Event 2 half a tile below event 1, event 3 half a tile below that and
    // additive; event 4 tinted full red.
    EventById(2)->SetPosition(10, 5, 1);
    EventById(3)->SetPosition(10, 6, 1);
    EventById(3)->BlendMode = 1;
    Game_Event& tinted = *EventById(4);
    tinted.TintColor = (200 << 16) | (100 << 8) | 100;
    tinted.TintFrames = tinted.TintFramesLeft = 1;
    DxClearDrawScreen();
    g_Shell.scene->Draw();
    drawn = true;

    // The hero at tile (2, 2): its cell is pixels 64..95, its chip the top
    // 24 rows, the shadow in the cell's bottom 8 rows under its feet.
    EXPECT_EQ(Pixel(80, 70), kHero);
    EXPECT_EQ(Pixel(80, 92), kShadow) << "the hero's shadow";
    EXPECT_EQ(Pixel(70, 100), 0u);
    // Column 160..191: three events half a tile apart, the lower drawn later.
    EXPECT_EQ(Pixel(170, 70), kGreen);
    EXPECT_EQ(Pixel(170, 84), kDarkRed) << "the lower event covers the upper one";
    EXPECT_EQ(Pixel(170, 100), kDarkRed + kGrey) << "the additive event adds to what is below it";
    EXPECT_EQ(Pixel(170, 110), kGrey) << "added onto the black background";
    EXPECT_EQ(Pixel(170, 92), kDarkRed) << "events here cast no shadow";
    // The tinted event: grey 128 plus the full red tint.
    EXPECT_EQ(Pixel(272, 70), 0xFF8080u);
    // The event in the bush at tile (11, 2): the top of its cell whole, the
    // bottom half tile at a third of its opacity.
    EXPECT_EQ(Pixel(368, 70), kRed);
    const uint32_t faded = Pixel(368, 84);
    EXPECT_NEAR(static_cast<int>(faded >> 16), 0xC0 / 3, 2);
    EXPECT_NEAR(static_cast<int>((faded >> 8) & 0xFF), 0x20 / 3, 2);
  };
  const RunResult r = RunGame("", 3);
  EXPECT_TRUE(drawn) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("report:"), std::string::npos) << r.stderrText;
}

}  // namespace
}  // namespace narv
