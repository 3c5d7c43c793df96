/*
 * Runs image shows against picture records and checks the fields they leave behind: start and
 * target values, cells, cut-outs, figures, reports and queued entries. The fixture prepares a
 * temporary data folder with two grey images, a small screen and a reporter that stores messages.
 * A test takes a reset record, passes it through one or more shows with a few arguments changed
 * from plain defaults, and reads the record back. Many cases depend on the show before them, since
 * a second show starts from the place, anchor, corners or tween that the first one left in the
 * same record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/data_report.h"
#include "interpreter/debug_watch.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "queued_picture_checks.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

using test::ExpectQueuedShow;

// As an argument this leaves the record's present value alone. It must not be stored itself: a
// start field takes the kept target instead.
constexpr int32_t K = kPictureKeep;
constexpr int32_t kNeutral = kPictureNeutralColour;

// A game folder with a Data folder, a 64 x 48 screen and recorded reports.
class PictureShowTest : public test::PlatformTest {
 protected:
  // The order matters. The graphics mode is set before the library starts, the global state is
  // cleared before the reporter is installed, and the images come last because writing them draws
  // on a screen image and needs the Data folder.
  void SetUp() override {
    PlatformTest::SetUp();
    std::filesystem::create_directories(dir_.Path() / "Data");
    g_RunSettings = RunSettings();
    g_RunSettings.dataFolderPath = dir_.Str() + "/Data/";
    ASSERT_EQ(DxSetGraphMode(64, 48, 32, 60), 0);
    ASSERT_EQ(DxInit(), 0);
    ResetGameStateGlobals();
    ResetPictureListGlobals();
    g_MapState.displayX = g_MapState.displayY = 0;
    SetErrorReporter(&reporter_);
    WriteImage("a.png", 64, 32);
    WriteImage("b.png", 40, 40);
  }
  // The reporter is a member of the fixture, so its pointer is taken back before the fixture is
  // destroyed.
  void TearDown() override {
    SetErrorReporter(nullptr);
    ResetPictureListGlobals();
    ResetGameStateGlobals();
    g_RunSettings = RunSettings();
    PlatformTest::TearDown();
  }
  // Makes a real PNG by drawing a grey box on an off-screen image and saving it. The earlier draw
  // target is put back before the handle is deleted, so that drawing is not left pointing at a
  // dead image. Only the file is needed afterwards, since a show loads by name.
  void WriteImage(const std::string& name, int w, int h) {
    const int img = DxCreateScreenImage(w, h, 0);
    ASSERT_GT(img, 0);
    const int old = DxGetDrawScreen();
    DxSetDrawScreen(img);
    DxDrawBox(0, 0, w, h, 0x808080, 1);
    DxSetDrawScreen(old);
    const std::filesystem::path file = dir_.Path() / "Data" / name;
    ASSERT_EQ(DxSaveImageToPng(file.string().c_str(), img, 0), 0);
    DxDeleteHandle(img);
  }

  // The first form with everything but the placement, frames and anchor
  // left at the plain values.
  struct Show {
    std::string name = "a.png";
    // Designated initialisers must follow the declaration order, so a test names its changes in
    // the order of these fields.
    int32_t splitX = 1, splitY = 1, x = 0, y = 0, pattern = 1, opacity = 255, blendAndFlags = 0, frames = 0;
    int32_t zoomX = 100, zoomY = 100, angle = 0, anchor = 0, colour = kNeutral, delay = 0;
    uint8_t relative = 0;
    int32_t form = 0;
  };
  // Passes the fields by position, with the name last although Show declares it first.
  // Neighbouring arguments are mostly plain integers, so a swapped pair would still compile; keep
  // this list in step with the argument type.
  static void Run(PictureRecord& r, const Show& s) {
    ShowPictureImage(r, {s.splitX, s.splitY, s.x, s.y, s.pattern, s.opacity, s.blendAndFlags, s.frames, s.zoomX,
                         s.zoomY, s.angle, s.anchor, s.colour, s.delay, s.relative, s.form, s.name});
  }
  // The number is set after the reset so that it holds whatever the reset writes. Tests look for
  // it in reports and in the image cache's record of the last user.
  PictureRecord Fresh(int32_t number = 1) {
    PictureRecord r;
    r.Reset();
    r.Number = number;
    return r;
  }

  test::TempDir dir_;
  std::vector<std::string> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(PictureShowTest& test) : test_(test) {}
    // Keeps only the message text and drops the other arguments, so tests can count reports and
    // search their wording.
    void Report(bool, std::string m, std::string, std::string) override { test_.reports_.push_back(std::move(m)); }
    bool GateOpen() override { return true; }

   private:
    PictureShowTest& test_;
  };
  KeptReports reporter_{*this};
};

TEST_F(PictureShowTest, AFreshPictureFadesInAtItsPlaceAVisibleOneTweensFromWhereItIs) {
  PictureRecord r = Fresh();
  // Angles are in tenths of a degree, so 450 is an eighth of a turn.
  Run(r, {.x = 10, .y = 20, .opacity = 200, .frames = 30, .zoomX = 50, .angle = 450});
  EXPECT_EQ(r.NoImage, 0);
  EXPECT_NE(r.Image, 0);
  EXPECT_EQ(r.CellWidth, 64);
  EXPECT_EQ(r.Name, "a.png");
  EXPECT_EQ(r.HeldImageName, "a.png");
  EXPECT_EQ(r.X, 10);
  EXPECT_EQ(r.XStart, 10) << "no motion on a fresh picture";
  EXPECT_EQ(r.YStart, 20);
  EXPECT_EQ(r.Opacity, 200);
  EXPECT_EQ(r.OpacityStart, 0) << "it fades in from nothing";
  EXPECT_EQ(r.ZoomXStart, 50);
  EXPECT_EQ(r.AngleStart, 450);
  EXPECT_EQ(r.MoveFrames, 30);
  EXPECT_EQ(r.MoveFramesLeft, 30);

  // Frames 0 on an empty record: at once, but still from opacity 0 as its
  // start (the tween has no frames to show it).
  PictureRecord now = Fresh();
  Run(now, {.x = 5});
  EXPECT_EQ(now.MoveFramesLeft, 0);
  EXPECT_EQ(now.Opacity, 255);

  // The same picture shown again while 6 of its 30 frames are left: the new
  // tween starts at the truncated current position; pattern, opacity and
  // blend starts stay as they were.
  r.MoveFramesLeft = 7;  // lowered by the frame step first: 6 left
  // These starts differ from the targets, so the running tween has a distance left to cover. The
  // present value is target + (start - target) x frames left / frames, which the second show takes
  // as its new start.
  r.XStart = 100;
  r.ColorRStart = 100;
  r.ZoomXStart = 100;
  const int shown = r.Image;
  Run(r, {.x = 300, .y = 20, .pattern = 1, .opacity = 100, .frames = 20, .zoomX = 100, .angle = 0});
  EXPECT_EQ(r.PreviousImage, shown);
  EXPECT_EQ(r.XStart, 28) << "10 + (100 - 10) x 6 / 30, truncated";
  EXPECT_EQ(r.X, 300);
  EXPECT_DOUBLE_EQ(r.ZoomXStart, 60) << "50 + (100 - 50) x 6 / 30, not truncated";
  // The old start and target were both 450, so the present angle is 450 at whatever point the
  // tween is.
  EXPECT_EQ(r.AngleStart, 450);
  EXPECT_EQ(r.ColorRStart, 20) << "0 + (100 - 0) x 6 / 30";
  EXPECT_EQ(r.OpacityStart, 0) << "not settled while the old tween runs";
  EXPECT_EQ(r.Opacity, 100);
  EXPECT_EQ(r.MoveFrames, 20);
}

TEST_F(PictureShowTest, AnchorChangeKeepsTheStartPlacementRelativeAndMapLinkedPositions) {
  PictureRecord r = Fresh();
  Run(r, {.x = 100, .y = 100});
  // Anchor 0 is the top-left and anchor 1 the centre. The start moves by half the picture, 100 +
  // 32 = 132 and 100 + 16 = 116, so the picture does not jump; the target stays as given and is
  // now read as a centre.
  Run(r, {.x = 100, .y = 100, .frames = 10, .anchor = 1});
  EXPECT_EQ(r.XStart, 132) << "a 64 x 32 picture: the centre is 32, 16 from the top-left";
  EXPECT_EQ(r.YStart, 116);
  EXPECT_EQ(r.X, 100);
  EXPECT_EQ(r.Anchor, 1);
  EXPECT_EQ(r.AnchorStart, 1);

  // Zoom scales the compensation (the start zoom, 200).
  PictureRecord z = Fresh();
  // Anchor 4 is the bottom-right corner. At zoom 200 the picture covers 128 x 64, so with that
  // corner at 0, 0 its top-left lies at -128, -64.
  Run(z, {.x = 0, .y = 0, .zoomX = 200, .zoomY = 200, .anchor = 4});
  Run(z, {.x = 0, .y = 0, .zoomX = 200, .zoomY = 200, .anchor = 0});
  EXPECT_EQ(z.XStart, -128);
  EXPECT_EQ(z.YStart, -64);

  PictureRecord rel = Fresh();
  Run(rel, {.x = 100, .y = 50});
  // A relative show adds to the stored target: 100 + 10 = 110 and 50 + 0 = 50.
  Run(rel, {.x = 10, .y = 0, .relative = 1});
  EXPECT_EQ(rel.X, 110);
  EXPECT_EQ(rel.Y, 50);

  g_MapState.displayX = 400;  // 100 pixels
  PictureRecord map = Fresh();
  // The display offset counts four units to a pixel. Linking turns a screen position into a map
  // position by adding the 100 pixels once.
  Run(map, {.x = 10, .y = 0, .blendAndFlags = kPictureMapLinked});
  EXPECT_EQ(map.ScrollsWithMap, 1);
  EXPECT_EQ(map.X, 110);
  // Only 5 is added to the stored 110. Adding the map offset a second time would give 215.
  Run(map, {.x = 5, .y = 0, .blendAndFlags = kPictureMapLinked, .relative = 1});
  EXPECT_EQ(map.X, 115) << "a picture that stays map-linked is not converted again";
  // Leaving the map link subtracts the offset: 115 + 0 - 100 = 15.
  Run(map, {.x = 0, .y = 0, .blendAndFlags = 0, .relative = 1});
  EXPECT_EQ(map.ScrollsWithMap, 0);
  EXPECT_EQ(map.X, 15) << "back to the screen: the offset comes off";
}

TEST_F(PictureShowTest, SplitChecksReportAndRefuse) {
  PictureRecord r = Fresh(7);
  // A split of 0 is raised to 1 before the image is cut, which leaves a single cell.
  Run(r, {.splitX = 0, .splitY = 1});
  EXPECT_TRUE(reports_.empty()) << "outside test play the split is raised silently";
  EXPECT_EQ(r.Erased, 0);
  EXPECT_EQ(r.Patterns.size(), 1u);

  g_RunSettings.testPlay = 1;
  PictureRecord t = Fresh(7);
  // In test play the same raise is also reported, and the message carries the picture's number.
  // The show still goes through.
  Run(t, {.splitX = 0, .splitY = 1});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("7"), std::string::npos);
  EXPECT_EQ(t.SplitX, 1);
  EXPECT_EQ(t.CellWidth, 64);

  reports_.clear();
  PictureRecord big = Fresh(8);
  // 10,000 cells are too many: the show is refused before the name is stored or the file loaded,
  // and the record is marked erased.
  Run(big, {.splitX = 100, .splitY = 100});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(big.Erased, 1);
  EXPECT_EQ(big.Image, 0) << "nothing was loaded";
  EXPECT_TRUE(big.Name.empty());
}

TEST_F(PictureShowTest, FigureNames) {
  // The expected figure fields, whether the name is refused, and how many reports it causes. A
  // kind or param of -1 is the reset value.
  struct Case {
    std::string name;
    int32_t kind, param, filled;
    uint8_t erased;
    size_t reports;
  };
  // Triangles take a direction from 1 to 4. Gradients read their two groups of digits as one
  // number, so 999 and 000 give 999,000, while 9x9 and 000 stop at the x and give 9, not 9,000.
  const Case cases[] = {
      {"<SQUARE>", 0, -1, 1, 0, 0},
      {"<SQUARE>FRAME", 0, -1, 0, 0, 0},
      {"<LINE>FRAME", 1, -1, 1, 0, 0},  // no outline for lines
      {"<CIRCLE>_FRAME", 2, -1, 0, 0, 0},
      {"<TRI-DOWN>", 3, 1, 1, 0, 0},
      {"<TRI-LEFT>", 3, 2, 1, 0, 0},
      {"<TRI-RIGHT>FRAME", 3, 3, 0, 0, 0},
      {"<TRI-UP>", 3, 4, 1, 0, 0},
      {"<TRI-NORTH>", 3, -1, 1, 0, 1},  // reported, the previous parameter kept
      {"<GRADX-999-000>", 4, 999'000, 1, 0, 0},
      {"<GRADY-911-119>", 5, 911'119, 1, 0, 0},
      {"<GRADX-99-000>", -1, -1, 1, 1, 1},  // 14 characters: no gradient
      {"<GRADX-9x9-000>", 4, 9, 1, 0, 0},   // a non-digit ends the number
      {"x<SQUARE>", -1, -1, 1, 0, 0},        // not at the start: a window image (missing here)
      {"<STAR>", -1, -1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so the report count belongs to that name alone.
    reports_.clear();
    PictureRecord r = Fresh();
    Run(r, {.name = c.name, .splitX = 120, .splitY = 30, .form = 4});
    // This name is looked up as a file that does not exist, so only the refusal is checked and the
    // figure columns are skipped.
    if (c.name[0] == 'x') {
      EXPECT_EQ(r.Erased, 1) << c.name;
      continue;
    }
    EXPECT_EQ(r.FigureKind, c.kind) << c.name;
    EXPECT_EQ(r.FigureParam, c.param) << c.name;
    EXPECT_EQ(r.FigureFilled, c.filled) << c.name;
    EXPECT_EQ(r.Erased, c.erased) << c.name;
    EXPECT_EQ(reports_.size(), c.reports) << c.name;
    EXPECT_EQ(r.IsWindow, 1) << c.name;
    if (!c.erased) {
      EXPECT_EQ(r.SplitX, 120) << "the second form's width, unchecked";
      EXPECT_EQ(r.SplitY, 30);
      EXPECT_EQ(r.Name, c.name);
      EXPECT_EQ(r.Image, 0) << "a figure loads nothing";
    }
  }
}

TEST_F(PictureShowTest, WindowImageIsCutThreeByThreeAndKeepsItsSize) {
  PictureRecord r = Fresh();
  // In this form the split arguments are the window's size in pixels. The image itself is cut into
  // three by three cells, and 40 / 3 is truncated to 13.
  Run(r, {.name = "b.png", .splitX = 200, .splitY = 90, .blendAndFlags = kPictureTiledEdges, .form = 4});
  EXPECT_EQ(r.Erased, 0);
  EXPECT_EQ(r.IsWindow, 1);
  EXPECT_EQ(r.FigureKind, -1);
  EXPECT_EQ(r.Patterns.size(), 9u);
  EXPECT_EQ(r.CellWidth, 13);
  EXPECT_EQ(r.SplitX, 200);
  EXPECT_EQ(r.SplitY, 90);
  EXPECT_EQ(r.WindowTiledEdges, 1);
}

TEST_F(PictureShowTest, CutOutNamesAreLimitedToTheImage) {
  struct Case {
    std::string name;
    int32_t x, w, y, h;
  };
  // The second number is an end that is not included: X10-50 is 40 wide. The range is then held to
  // the image, so X60-200 keeps 64 - 60 = 4 columns and Y8-99 keeps 32 - 8 = 24 rows.
  const Case cases[] = {
      {"<CUT/X10-50/Y0-20>a.png", 10, 40, 0, 20},
      {"<CUT/X60-200/Y8-99>a.png", 60, 4, 8, 24},     // larger than the 64 x 32 image
      {"<CUT/X90-95/Y40-45>a.png", 63, 1, 31, 1},    // beyond it: one pixel at its edge
      {"<CUT/X20-10/Y5-0>a.png", 20, 1, 5, 1},       // ends before its start: one pixel, not a negative size
  };
  for (const Case& c : cases) {
    PictureRecord r = Fresh();
    Run(r, {.name = c.name});
    EXPECT_EQ(r.Erased, 0) << c.name;
    // The cut-out prefix is taken off, and the stored name is the plain file name.
    EXPECT_EQ(r.Name, "a.png") << c.name;
    EXPECT_EQ(r.CutOut, 1) << c.name;
    EXPECT_EQ(r.CutX, c.x) << c.name;
    EXPECT_EQ(r.CutWidth, c.w) << c.name;
    EXPECT_EQ(r.CutY, c.y) << c.name;
    EXPECT_EQ(r.CutHeight, c.h) << c.name;
    // With a split of 1 by 1 the only cell is the cut-out, not the whole image.
    EXPECT_EQ(r.CellWidth, c.w) << c.name;
    EXPECT_EQ(r.CellHeight, c.h) << c.name;
  }
  // Too short to be a cut-out: the name is taken as it stands.
  PictureRecord r = Fresh();
  Run(r, {.name = "<CUT/X1-2/Y3>"});
  EXPECT_EQ(r.CutOut, 0);
  EXPECT_EQ(r.Name, "<CUT/X1-2/Y3>");
}

TEST_F(PictureShowTest, MissingFileIsReportedOnceAndLeavesTheOldPicture) {
  PictureRecord r = Fresh();
  Run(r, {.x = 3});
  const int image = r.Image;
  Run(r, {.name = "missing.png", .x = 40});
  // A missing file is reported outside test play too, unlike a split that is raised.
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_EQ(r.Erased, 1);
  EXPECT_EQ(r.Name, "a.png") << "a refused show keeps its old name, image and placement";
  EXPECT_EQ(r.Image, image);
  EXPECT_EQ(r.X, 3);
}

TEST_F(PictureShowTest, PatternBeyondTheCellsIsReportedAndSetsNoFrames) {
  PictureRecord r = Fresh(4);
  // Patterns count from 1 and a 2 by 1 split has two cells, so 3 is out of range. The frames are
  // set only after this check, so the 15 never reach the record.
  Run(r, {.splitX = 2, .pattern = 3, .frames = 15});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("(Max2)"), std::string::npos) << reports_[0];
  EXPECT_EQ(r.Pattern, 3) << "the changes before the check stay";
  EXPECT_EQ(r.MoveFrames, 0);
  EXPECT_EQ(r.Erased, 0);
  reports_.clear();
  Run(r, {.splitX = 2, .pattern = 2, .frames = 15});
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(r.MoveFrames, 15);
}

TEST_F(PictureShowTest, DelayedShowOnlyQueuesItsArguments) {
  PictureRecord r = Fresh();
  // The arguments carry mostly different numbers, so two fields mixed up on the way into the queue
  // would show.
  Run(r, {.name = "b.png", .splitX = 2, .splitY = 3, .x = 4, .y = 5, .pattern = 6, .opacity = 7, .blendAndFlags = 8,
          .frames = 9, .zoomX = 10, .zoomY = 11, .angle = 12, .anchor = 13, .colour = 14, .delay = 5, .relative = 1,
          .form = 4});
  ASSERT_EQ(r.DelayedCommands.size(), 1u);
  // The delay becomes the entry's own countdown of 5 and is not listed among the queued arguments.
  ExpectQueuedShow(r.DelayedCommands[0], 5,
                   {.splitX = 2,
                    .splitY = 3,
                    .x = 4,
                    .y = 5,
                    .pattern = 6,
                    .opacity = 7,
                    .blendAndFlags = 8,
                    .frames = 9,
                    .zoomX = 10,
                    .zoomY = 11,
                    .angle = 12,
                    .anchor = 13,
                    .colour = 14,
                    .relative = 1,
                    .form = 4,
                    .name = "b.png"});
  EXPECT_EQ(r.DelayedCommands[0].watchLine, "");
  EXPECT_EQ(r.NoImage, 1) << "nothing else changes";
  EXPECT_TRUE(r.Name.empty());

  // In test play with the debug window open the entry carries a watch line.
  g_RunSettings.testPlay = 1;
  struct OpenDebugWindow : InterpreterShellHost {
    bool DebugWindowOpen() override { return true; }
  };
  // The host is installed by address, so the object is static and outlives the block.
  static OpenDebugWindow s_open;
  SetInterpreterShellHost(&s_open);
  g_WatchedPictures = {r.Number};
  Run(r, {.delay = 1});
  // The watch list and the host are restored before the next ASSERT, which would leave the test at
  // once and let them leak into later tests.
  g_WatchedPictures.clear();
  ResetInterpreterHost();
  // No update has run in between, so the first entry is still waiting in front of this one.
  ASSERT_EQ(r.DelayedCommands.size(), 2u);
  EXPECT_NE(r.DelayedCommands[1].watchLine.find("<New/"), std::string::npos) << r.DelayedCommands[1].watchLine;
}

TEST_F(PictureShowTest, ScreenshotTakesACaptureAndShowsIt) {
  PictureRecord r = Fresh();
  Run(r, {.name = "<SCREENSHOT>", .x = 2});
  EXPECT_EQ(r.Erased, 0);
  EXPECT_EQ(r.CaptureKind, 2);
  EXPECT_NE(g_SystemState.effects.screenCaptureImage, -1) << "the show asked for a capture";
  EXPECT_EQ(r.Image, g_SystemState.effects.screenCaptureImage);
  EXPECT_EQ(r.CellWidth, g_RunSettings.screenWidth) << "the size of the drawn screen";
  EXPECT_EQ(r.X, 2);
  // The second show loads an ordinary file into the same record, which must clear the capture
  // mark.
  Run(r, {});
  EXPECT_EQ(r.CaptureKind, -1) << "every show starts as no capture";
}

TEST_F(PictureShowTest, ColourConversionAndKeepValues) {
  struct Case {
    int32_t colour;
    std::array<int32_t, 3> rgb;
  };
  // Each byte of the colour, red highest, becomes (value - 100) x 2.55 truncated towards zero. So
  // 150 gives 127.5 and then 127, 50 gives -127, and 101 gives 2.
  const Case cases[] = {
      {0x646464, {0, 0, 0}},
      // 100 x 2.55 in double precision is just below 255.
      {0, {-254, -254, -254}},
      {(200 << 16) | (200 << 8) | 200, {254, 254, 254}},
      {(150 << 16) | (50 << 8) | 101, {127, -127, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertPictureColour(c.colour), c.rgb) << c.colour;

  PictureRecord r = Fresh();
  Run(r, {.pattern = 1, .opacity = 90, .blendAndFlags = 3, .zoomX = 40, .zoomY = 60, .angle = 30, .colour = 0});
  // Blend shares its argument with flag bits, so its keep value is 15 instead of K, and the colour
  // has a keep value of its own.
  Run(r, {.pattern = K, .opacity = K, .blendAndFlags = 15, .zoomX = K, .zoomY = K, .angle = K,
          .colour = kPictureKeepColour});
  EXPECT_EQ(r.Opacity, 90);
  EXPECT_EQ(r.Blend, 3);
  EXPECT_EQ(r.ZoomX, 40);
  EXPECT_EQ(r.ZoomY, 60);
  EXPECT_EQ(r.Angle, 30);
  EXPECT_EQ(r.ColorR, -254);

  // Keep values on a fresh picture leave its defaults, starts included.
  PictureRecord f = Fresh();
  Run(f, {.pattern = K, .blendAndFlags = 15, .zoomX = K, .angle = K});
  EXPECT_EQ(f.Pattern, 1);
  EXPECT_EQ(f.PatternStart, 1) << "not the keep value itself";
  EXPECT_EQ(f.Blend, 0);
  EXPECT_EQ(f.BlendStart, 0);
  EXPECT_EQ(f.ZoomXStart, 100);
  EXPECT_EQ(f.AngleStart, 0);
}

TEST_F(PictureShowTest, NameChangeHandsTheOldImageToTheReleaseBookkeeping) {
  PictureRecord r = Fresh(12);
  Run(r, {});
  // The old name waits for release with picture 12 noted as its last user. The new name must not
  // be on the waiting list while it is shown.
  Run(r, {.name = "b.png"});
  EXPECT_EQ(g_PictureImageCache.PendingRelease.count("a.png"), 1u);
  EXPECT_EQ(g_PictureImageCache.LastUser["a.png"], 12);
  EXPECT_EQ(g_PictureImageCache.PendingRelease.count("b.png"), 0u);
  Run(r, {});
  EXPECT_EQ(g_PictureImageCache.PendingRelease.count("a.png"), 0u) << "taking a name again removes it";
}

TEST_F(PictureShowTest, FreeCornerPictureShownAgainOrReplaced) {
  PictureRecord r = Fresh();
  Run(r, {});
  r.FreeCorners = 1;
  // The corners run top-left, top-right, bottom-left, bottom-right. They span 40 x 20 with their
  // centre at 20, 10.
  r.CornerX = {0, 40, 0, 40};
  r.CornerY = {0, 0, 20, 20};
  // The corners move as a whole until their centre is at 100, 100, so x runs from 80 to 120 and y
  // from 90 to 110. The 40 x 20 shape stays, not the 64 x 32 of the image.
  Run(r, {.x = 100, .y = 100});
  EXPECT_EQ(r.FreeCorners, 1) << "the same file keeps the corners";
  EXPECT_EQ(r.CornerX, (std::array<double, 4>{80, 120, 80, 120})) << "centred on 100, 100";
  EXPECT_EQ(r.CornerY, (std::array<double, 4>{90, 90, 110, 110}));
  // The offsets are 0 and relative, so the resulting position is the base itself, taken from the
  // corners.
  Run(r, {.name = "b.png", .x = 0, .y = 0, .relative = 1});
  EXPECT_EQ(r.FreeCorners, 0);
  EXPECT_EQ(r.X, 100) << "another file: a normal picture at the centre of the corners";
  EXPECT_EQ(r.Y, 100);
}

}  // namespace
}  // namespace narv
