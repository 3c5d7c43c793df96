#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/basic_data.h"
#include "data/data_report.h"
#include "fixture/game_folder_writer.h"
#include "map/map_state.h"
#include "map/tile_layer_drawer.h"
#include "screen/graphic_cache.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "shell/startup.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

constexpr int kTile = 16;
constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                   kCyan = 0x00FFFF, kMagenta = 0xFF00FF, kGrey = 0x808080;

// The base sheet: tile 0 transparent, then flat colours. The autotile
// sheet has three frames of five pattern rows; tile (frame f, row k) is
// AutoColour.
constexpr const char* kImages = R"(
image Data/tiles.png <<END
size 128 32
cell 16 16
colours - FF0000 00FF00 0000FF FFFF00 00FFFF FF00FF 808080 101010 202020 303030 404040 505050 606060 707070 909090
END
image Data/water.png <<END
size 32 24
cell 16 24
colours 0A0A0A 0B0B0B
END
image Data/sea.png <<END
size 32 24
cell 16 24
colours 0C0C0C 0D0D0D
END
image Data/auto.png <<END
size 48 80
cell 16 16
colours 100000 104000 108000 200000 204000 208000 300000 304000 308000 400000 404000 408000 500000 504000 508000
END
)";

uint32_t AutoColour(int frame, int row) { return static_cast<uint32_t>((row + 1) * 0x100000 + frame * 0x4000); }

enum Tile : int32_t { kEmpty = 0, kR = 1, kG = 2, kB = 3, kY = 4, kC = 5, kM = 6, kGreyTile = 7 };

class TileDrawTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    ResetAllSubsystems();
    ConnectShellGraphics();
    fixture::GameFolderWriter game(dir_.Path());
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(kImages, game, &error)) << error;
    g_RunSettings.dataFolderPath = dir_.Str() + "/Data/";
    g_RunSettings.tileSize = kTile;
    g_BasicData.optionBytes.assign(35, 0);
    g_BasicData.optionBytes[kOptionTileSize] = kTile;
    SetErrorReporter(&reporter_);
    StartScreen(64, 48, 1);
    // Tiles 4 and 6 lie level with their row, tile 5 over the characters.
    MapState& m = g_MapState;
    m.currentMapId = 1;
    m.tileAttributes.assign(48, 0);
    m.tileAttributes[32 + kY] = kTilePriority;
    m.tileAttributes[32 + kM] = kTilePriority;
    m.tileAttributes[32 + kC] = kTileAbove;
    m.baseTileImageName = "tiles.png";
    m.autotileImageNames[0] = "auto.png";
    SetMap(4, 3);
  }
  void TearDown() override {
    scene_.reset();
    SetErrorReporter(nullptr);
    ResetAllSubsystems();
    test::PlatformTest::TearDown();
  }

  void StartScreen(int w, int h, int scale) {
    scene_.reset();
    DxEnd();
    g_RunSettings.screenWidth = w;
    g_RunSettings.screenHeight = h;
    g_RunSettings.screenScale = scale;
    ASSERT_EQ(DxSetGraphMode(w, h, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
    ClearGraphicCache();
    scene_ = std::make_unique<GameScene>();
  }

  // Every cell of every layer empty.
  void SetMap(int w, int h) {
    g_MapState.map.info.width = w;
    g_MapState.map.info.height = h;
    g_MapState.map.ResetLayers(w, h);
    for (auto& layer : g_MapState.map.layers) {
      for (auto& column : layer) std::fill(column.begin(), column.end(), kEmpty);
    }
  }
  void Put(int layer, int x, int y, int32_t v) { g_MapState.map.layers[layer][x][y] = v; }
  // Layer 0 holds tile 1 + x + 4y, a colour of its own per cell.
  void NumberCells() {
    for (int x = 0; x < g_MapState.Width(); ++x) {
      for (int y = 0; y < g_MapState.Height(); ++y) Put(0, x, y, 1 + x + 4 * y);
    }
  }

  // The passes of one frame, as the scene calls them.
  TileLayerDrawer& Drawer() { return scene_->tileDrawer; }
  void StartFrame() {
    DxSetDrawScreen(kDxBackScreen);
    DxClearDrawScreen();
    Drawer().originX = g_MapState.displayX / 4;
    Drawer().originY = g_MapState.displayY / 4;
    g_GameStateBlock.mapDraw.VisibleTileRange[0] = kVisibleRangeStale;
  }
  void DrawScene() {
    DxSetDrawScreen(kDxBackScreen);
    DxClearDrawScreen();
    scene_->Draw();
  }
  // A whole frame through the frame update.
  void UpdateAndDrawFrame() {
    scene_->drawThisFrame = 1;
    scene_->UpdateFrame();
  }

  static uint32_t Back(int x, int y) { return platform::BackBufferSurface().buffer->Row(y)[x] & 0xFFFFFF; }
  static uint32_t CellCentre(int x, int y) { return Back(x * kTile + kTile / 2, y * kTile + kTile / 2); }

  test::TempDir dir_;
  std::unique_ptr<GameScene> scene_;
  std::vector<std::string> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(TileDrawTest& test) : test_(test) {}
    void Report(bool, std::string m, std::string l, std::string d) override {
      test_.reports_.push_back(m + "|" + l + "|" + d);
    }
    bool GateOpen() override { return true; }

   private:
    TileDrawTest& test_;
  };
  KeptReports reporter_{*this};
};

// Each cell's layers in bottom-to-top order, stopped by a priority above
// the pass and resumed in the later passes of the frame.
TEST_F(TileDrawTest, PassesDrawEachCellsLayersInOrderOfPriority) {
  struct Cell {
    int x, y;
    std::array<int32_t, 3> layers;
    std::array<uint32_t, 4> seen;  // after the lower pass, row 0, row 1, the upper pass
    const char* why;
  };
  const Cell cells[] = {
      {0, 0, {kR, kG, kEmpty}, {kGreen, kGreen, kGreen, kGreen}, "two low tiles, the upper one on top"},
      {1, 0, {kC, kG, kEmpty}, {kBlack, kBlack, kBlack, kGreen}, "a high tile holds back the layer above it"},
      {2, 0, {kR, kY, kEmpty}, {kRed, kYellow, kYellow, kYellow}, "a row tile comes with its own row"},
      {2, 1, {kR, kM, kEmpty}, {kRed, kRed, kMagenta, kMagenta}, "and not with the row before"},
      {3, 0, {kY, kB, kEmpty}, {kBlack, kBlue, kBlue, kBlue}, "a row tile under a low one: both in the row"},
      {3, 1, {kR, kC, kEmpty}, {kRed, kRed, kRed, kCyan}, "a high tile on a low one"},
  };
  for (const Cell& c : cells) {
    for (int l = 0; l < 3; ++l) Put(l, c.x, c.y, c.layers[l]);
  }
  StartFrame();
  std::vector<std::array<uint32_t, 4>> seen(std::size(cells));
  const auto look = [&](int step) {
    for (size_t i = 0; i < std::size(cells); ++i) seen[i][step] = CellCentre(cells[i].x, cells[i].y);
  };
  Drawer().DrawLayers(0, -1);
  look(0);
  Drawer().DrawLayers(1, 0);
  look(1);
  Drawer().DrawLayers(1, 1);
  look(2);
  Drawer().DrawLayers(2, -1);
  look(3);
  for (size_t i = 0; i < std::size(cells); ++i) EXPECT_EQ(seen[i], cells[i].seen) << cells[i].why;
  EXPECT_EQ(g_GameStateBlock.mapDraw.ActiveTileDrawer, &Drawer());
  EXPECT_TRUE(reports_.empty());
}

// The scene hands the row passes out in depth order: its frame shows what
// the passes above end with.
TEST_F(TileDrawTest, TheSceneDrawsAllThreePasses) {
  Put(0, 0, 0, kR);
  Put(1, 0, 0, kC);
  Put(0, 1, 2, kR);
  Put(1, 1, 2, kM);
  Put(2, 1, 2, kG);
  DrawScene();
  EXPECT_EQ(CellCentre(0, 0), kCyan);
  EXPECT_EQ(CellCentre(1, 2), kGreen);
  EXPECT_EQ(CellCentre(3, 2), kBlack);
}

// Autotile 2 (the first autotile image, three frames): each quarter from
// the pattern row of its digit, all in the frame of the map's counter.
TEST_F(TileDrawTest, AutotileQuartersShowTheirPatternRowsInTheCurrentFrame) {
  struct Case {
    int32_t value;
    int32_t frameCounter;
    std::array<int, 4> rows;  // -1: not drawn
    int frame;
  };
  const Case cases[] = {
      {201230, 140, {1, 2, 3, 0}, 1},  // 140 / 20 = 7, 7 mod 3 = 1
      {201230, 59, {1, 2, 3, 0}, 2},
      {204444, 60, {4, 4, 4, 4}, 0},
      {207000, 0, {-1, 0, 0, 0}, 0},  // pattern row 7 lies beyond the image
  };
  for (const Case& c : cases) {
    Put(0, 1, 1, c.value);
    g_MapState.frameCounter = c.frameCounter;
    StartFrame();
    Drawer().DrawLayers(0, -1);
    const int x0 = kTile, y0 = kTile;
    for (int q = 0; q < 4; ++q) {
      const uint32_t want = c.rows[q] < 0 ? kBlack : AutoColour(c.frame, c.rows[q]);
      EXPECT_EQ(Back(x0 + (q % 2) * 8 + 4, y0 + (q / 2) * 8 + 4), want) << c.value << " quarter " << q;
    }
  }
  EXPECT_EQ(Drawer().autotileFrameCounts[0], 3);
}

TEST_F(TileDrawTest, TileQueriesAnswerTheCellsPatternsAndAnimation) {
  Put(1, 2, 1, 201230);
  g_MapState.frameCounter = 140;
  StartFrame();
  Drawer().DrawLayers(0, -1);
  struct Case {
    int kind, x, y, quarterFlag;
    int32_t answer;
  };
  const Case cases[] = {
      {0, 4, 2, 0, 2341},  // the four digits, each plus 1
      {0, 5, 2, 1, 3},     // top-right quarter: hundreds
      {0, 4, 3, 1, 4},     // bottom-left: tens
      {0, 5, 3, 1, 1},     // bottom-right: units
      {1, 4, 2, 0, 2},     // frame 1, counted from 1
      {2, 4, 2, 0, 3},
      {3, 4, 2, 0, -1},
      {3, 4, 2, 1, 2 * (1 + 2 * 1 * 3) + 1},  // top-left quarter of frame 1, row 1
      {4, 4, 2, 0, 60},
      {5, 4, 2, 0, 77},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Drawer().QueryTile(c.kind, 77, c.x, c.y, 1, c.quarterFlag), c.answer) << "kind " << c.kind;
  }
}

// A scrolled-out view shows the last column and row before the first on a
// looping map, and nothing there on one that does not loop.
TEST_F(TileDrawTest, LoopingMapsWrapPastTheirEdges) {
  NumberCells();
  struct Case {
    bool loopX, loopY;
    int displayX, displayY;  // pixels
    int px, py;
    uint32_t want;
  };
  // Tiles: (3, 2) is 12 (505050), (3, 0) 4 (yellow), (0, 2) 9 (202020).
  // The camera keeps a map that does not loop vertically at y 0 or below.
  const Case cases[] = {
      {true, true, -8, -8, 2, 2, 0x505050},   // column -1, row -1
      {true, true, -8, -8, 2, 12, kYellow},   // column -1, row 0
      {true, true, -8, -8, 12, 2, 0x202020},  // column 0, row -1
      {true, true, 56, 40, 12, 12, kRed},     // past the far corner: column 4 and row 3 are 0
      {false, false, -8, 0, 2, 2, kBlack},
      {false, false, -8, 0, 12, 2, kRed},
      {false, true, -8, -8, 2, 2, kBlack},
      {false, true, -8, -8, 12, 2, 0x202020},
      {true, false, -8, 0, 2, 2, kYellow},
  };
  for (const Case& c : cases) {
    g_MapState.loopX = c.loopX;
    g_MapState.loopY = c.loopY;
    g_MapState.displayX = c.displayX * 4;
    g_MapState.displayY = c.displayY * 4;
    DrawScene();
    EXPECT_EQ(Back(c.px, c.py), c.want) << c.loopX << c.loopY << " at " << c.px << "," << c.py;
  }
}

TEST_F(TileDrawTest, ZoomAndScaleStretchTilesAboutTheZoomCentre) {
  NumberCells();
  struct Case {
    int scale, zoom, cx, cy, px, py;
    uint32_t want;
  };
  const Case cases[] = {
      {1, 200, 32, 24, 40, 20, kGrey},     // tile (2, 1) covers [32, 64) x [8, 40)
      {1, 200, 32, 24, 10, 20, kMagenta},  // tile (1, 1) covers [0, 32) x [8, 40)
      {1, 200, 32, 24, 40, 4, kBlue},      // tile (2, 0) ends at y 8
      {1, 200, 0, 0, 31, 31, kRed},        // about the corner tile (0, 0) covers [0, 32)
      {1, 0, 32, 24, 40, 20, kBlack},      // zoom 0 draws nothing
      {2, 100, 0, 0, 40, 10, kGreen},      // a 32 x 24 game: tile (1, 0) covers [32, 64) x [0, 32)
      {2, 100, 0, 0, 10, 40, kCyan},       // tile (0, 1) covers [0, 32) x [32, 64)
      // The largest zoom throws the far columns past the plain reach: tile
      // (1, 1) ends at x 32 and tile (2, 1) starts there, both reaching
      // far beyond the screen; about a centre far to the left every edge
      // lies past the int range and is held there, beside the screen.
      {1, std::numeric_limits<int32_t>::max(), 32, 24, 10, 30, kMagenta},
      {1, std::numeric_limits<int32_t>::max(), 32, 24, 40, 10, kGrey},
      {1, std::numeric_limits<int32_t>::max(), -100000, 24, 40, 20, kBlack},
  };
  for (const Case& c : cases) {
    if (g_RunSettings.screenScale != c.scale) StartScreen(64, 48, c.scale);
    g_SystemState.mapView.tileSampling = 0;
    g_MapState.zoom = c.zoom;
    g_MapState.zoomCenterX = c.cx;
    g_MapState.zoomCenterY = c.cy;
    DrawScene();
    EXPECT_EQ(Back(c.px, c.py), c.want) << "scale " << c.scale << " zoom " << c.zoom << " at " << c.px << ","
                                        << c.py;
  }

  // Smooth drawing lowers each tile's bottom edge by half a zoomed pixel,
  // so no seam shows between rows; only the map's last row shows it.
  StartScreen(64, 48, 1);
  SetMap(1, 1);
  Put(0, 0, 0, kR);
  g_MapState.zoom = 200;
  g_MapState.zoomCenterX = g_MapState.zoomCenterY = 0;
  for (int smooth : {0, 1}) {
    g_SystemState.mapView.tileSampling = static_cast<uint8_t>(smooth);
    DrawScene();
    EXPECT_EQ(Back(16, 16), kRed);
    EXPECT_EQ(Back(16, 32), smooth ? kRed : kBlack) << "smooth " << smooth;
    EXPECT_EQ(Back(33, 16), kBlack);
  }
}

// Within its plain reach a tile edge is drawn unheld: at the reach itself,
// on both sides, the edge as the drawer works it out stays inside the int
// range, for every zoom, centre and scale that stretches tiles; a place
// far beyond the reach lands outside, so the reach is not needlessly
// short either.
TEST(PlainTileReach, EdgesWithinTheReachStayInsideTheIntRange) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(PlainTileReach(0, 0, 200), -1) << "no scale";
  EXPECT_EQ(PlainTileReach(0, 65, 200), -1) << "a scale beyond 64";
  EXPECT_EQ(PlainTileReach(0, 1, 0), -1) << "a zoom that draws nothing";
  EXPECT_EQ(PlainTileReach(kMax, 1, kMax), -1) << "a centre whose own move passes the range";
  EXPECT_GT(PlainTileReach(320, 1, 130), 1'000'000'000) << "an everyday zoom";
  for (const int scale : {1, 2, 3, 64}) {
    for (const int32_t centre : {kMin, -100000, -1, 0, 240, 100000, kMax}) {
      for (const int zoom : {1, 2, 50, 99, 100, 101, 130, 1000, 1 << 20, kMax}) {
        const int64_t reach = PlainTileReach(centre, scale, zoom);
        if (reach < 0) continue;
        SCOPED_TRACE(::testing::Message() << "scale " << scale << " centre " << centre << " zoom " << zoom);
        EXPECT_LE(reach, kMax);
        const double s = scale, k = (zoom - 100) / 100.0;
        const auto edge = [&](int64_t place) {
          const double p = static_cast<double>(place) * s;
          return p + (p - centre * s) * k;
        };
        for (const int64_t place : {reach, -reach}) {
          EXPECT_LT(edge(place), 2147483647.0) << place;
          EXPECT_GT(edge(place), -2147483648.0) << place;
        }
        if (reach < kMax) {
          const int64_t beyond = reach + static_cast<int64_t>(4096 / (s * (1 + k))) + 2;
          EXPECT_GE(std::max(std::abs(edge(beyond)), std::abs(edge(-beyond))), 2147483000.0) << beyond;
        }
      }
    }
  }
}

// The screen tone and the flash act on the drawn map: a flat grey map
// loses its red to a tone of (-255, 0, 0), and a white flash at 2 of 4
// frames lifts every channel halfway to white.
TEST_F(TileDrawTest, ToneAndFlashChangeTheDrawnMap) {
  for (auto& column : g_MapState.map.layers[0]) std::fill(column.begin(), column.end(), kGreyTile);
  UpdateAndDrawFrame();
  EXPECT_EQ(CellCentre(1, 1), kGrey);

  g_SystemState.effects.tone = {-255, 0, 0};
  UpdateAndDrawFrame();
  EXPECT_EQ(CellCentre(1, 1), 0x008080u);
  EXPECT_EQ(CellCentre(3, 2), 0x008080u);

  g_SystemState.effects.tone = {0, 0, 0};
  g_SystemState.effects.flash = {{255, 255, 255}, 3, 4};  // one step before the draw: 2 of 4
  UpdateAndDrawFrame();
  const uint32_t px = CellCentre(2, 1);
  for (int shift : {0, 8, 16}) {
    const int channel = static_cast<int>((px >> shift) & 0xFF);
    EXPECT_NEAR(channel, 0x80 + (0xFF - 0x80) * 127 / 255, 2) << shift;
  }
}

// A device reset spoils every loaded image; the graphics restore reloads
// the tile images into their handles and remakes the map capture from its
// soft copy, and the next frame is the old one.
TEST_F(TileDrawTest, ADeviceResetIsRestoredInTheNextFrame) {
  NumberCells();
  Put(1, 1, 1, 201230);
  const auto frame = [&] {
    UpdateAndDrawFrame();
    std::vector<uint32_t> now;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) now.push_back(Back(x, y));
    }
    return now;
  };
  const auto capture = [] {
    const auto* rec = platform::Images().Get(g_SystemState.effects.mapCaptureImage);
    std::vector<uint32_t> px;
    if (!rec) return px;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) px.push_back(rec->buffer->Row(rec->y + y)[rec->x + x] & 0xFFFFFF);
    }
    return px;
  };
  const std::vector<uint32_t> before = frame();
  const std::vector<uint32_t> captured = capture();
  ASSERT_EQ(captured, before) << "the first frame takes the map capture";

  DxSetGraphicsRestoreCallback(nullptr);
  PlatformTest_RequestDeviceReset(true);
  DxProcessMessages();
  EXPECT_NE(capture(), before) << "the reset spoils the capture image";
  EXPECT_NE(frame(), before) << "and the tile images";

  DxSetGraphicsRestoreCallback(&RestoreGraphicsCallback);
  PlatformTest_RequestDeviceReset(true);
  DxProcessMessages();
  EXPECT_EQ(capture(), before);
  EXPECT_EQ(frame(), before);
}

// A negative tile value in view is reported with its cell and ends the
// program; tile images of the wrong size are reported and still drawn.
// In tile-image mode a tile whose attribute index has a filled slot of the
// map-setting list (slot = index + 1) is drawn with that slot's image: its
// current frame, moved by the slot's offsets. The list takes effect at the
// frame that acts on the tile-refresh request.
TEST_F(TileDrawTest, TileImageModeDrawsTheMapSettingImagesInPlaceOfTheirTiles) {
  const uint32_t kFrame0 = 0x0A0A0A, kFrame1 = 0x0B0B0B;
  Put(0, 0, 0, kR);
  Put(0, 1, 0, kG);
  Put(0, 0, 2, kB);
  Put(0, 3, 2, kY);
  MapView::MapSettingList& list = g_SystemState.mapView.mapSettingList;
  const auto fill = [&](int32_t tile, const char* image, int32_t x, int32_t y, int32_t frames, int32_t wait) {
    const size_t slot = static_cast<size_t>(tile) + 32 + 1;
    list.images.resize(std::max(list.Size(), slot + 1));
    list.offsetsX.resize(list.Size());
    list.offsetsY.resize(list.Size());
    list.frameCounts.resize(list.Size(), 1);
    list.frameWaits.resize(list.Size(), 1);
    list.images[slot] = image;
    list.offsetsX[slot] = x;
    list.offsetsY[slot] = y;
    list.frameCounts[slot] = frames;
    list.frameWaits[slot] = wait;
  };
  fill(kR, "water.png", 0, 0, 2, 4);
  fill(kB, "sea.png", kTile, -8, 1, 1);  // one frame: the whole image, 32 wide
  g_SystemState.mapView.tileImageMode = 1;
  g_GameStateBlock.tileRefresh = 1;
  g_SystemState.frameCounter = 2;  // the update counts it on to 3: frame 0
  UpdateAndDrawFrame();
  EXPECT_EQ(g_GameStateBlock.tileRefresh, 0);
  EXPECT_EQ(CellCentre(0, 0), kFrame0) << "frame (counter / wait) mod count";
  EXPECT_EQ(Back(8, 18), kFrame0) << "a frame taller than a tile reaches below it";
  EXPECT_EQ(CellCentre(1, 0), kGreen) << "a tile without a slot keeps its own image";
  EXPECT_EQ(Back(kTile + 4, 2 * kTile - 6), 0x0C0C0Cu) << "moved a tile across and half a tile up";
  EXPECT_EQ(Back(2 * kTile + 4, 2 * kTile - 6), 0x0D0D0Du) << "the second half of the one-frame image";
  EXPECT_EQ(CellCentre(3, 2), kYellow);

  g_SystemState.frameCounter = 6;  // 7 / 4 = 1
  UpdateAndDrawFrame();
  EXPECT_EQ(CellCentre(0, 0), kFrame1);
  // A counter below 0 (a game or a save may set any int32) goes round the
  // frames as one above 0 does: -1 lies in the step before 0's.
  for (const auto& [counter, shown] : std::vector<std::pair<int32_t, uint32_t>>{
           {-2, kFrame1}, {-6, kFrame0}, {-10, kFrame1}, {std::numeric_limits<int32_t>::min(), kFrame0},
           // the top of the range counts on to 7,483,648, in 64 bits
           {std::numeric_limits<int32_t>::max(), kFrame0}}) {
    g_SystemState.frameCounter = counter;
    UpdateAndDrawFrame();
    EXPECT_EQ(CellCentre(0, 0), shown) << "counted on from " << counter;
  }

  // Outside tile-image mode the list is not drawn.
  g_SystemState.mapView.tileImageMode = 0;
  g_GameStateBlock.tileRefresh = 1;
  UpdateAndDrawFrame();
  EXPECT_EQ(CellCentre(0, 0), kRed);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TileDrawTest, BadTilesAndImagesAreReported) {
  test::InstallThrowingExitHook();
  Put(2, 3, 1, -5);
  StartFrame();
  try {
    Drawer().DrawLayers(0, -1);
    ADD_FAILURE() << "no exit";
  } catch (const test::ExitCalled& e) {
    EXPECT_EQ(e.code, 1);
  }
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("-5"), std::string::npos) << reports_[0];
  PlatformTest_SetExitHook(nullptr);

  reports_.clear();
  Put(2, 3, 1, kEmpty);
  g_RunSettings.tileSize = 8;  // the sheets are now 16 tiles wide and the autotiles 10 rows tall
  g_MapState.baseTileImageName = "tiles.png";
  ClearGraphicCache();
  scene_->tileDrawer = TileLayerDrawer();
  ASSERT_EQ(reports_.size(), 1u) << "the base sheet is not 8 tiles wide";
  EXPECT_EQ(Drawer().autotileFrameCounts[0], 6);
}

}  // namespace
}  // namespace narv
