#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/families.h"
#include "interpreter/debug_watch.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "message/message_resources.h"
#include "pictures/picture_draw.h"
#include "pictures/picture_list.h"
#include "pictures/picture_images.h"
#include "pictures/picture_queue.h"
#include "pictures/queued_picture_checks.h"
#include "state/game_state.h"
#include "data/basic_data.h"
#include "platform/dx.h"

namespace narv {
namespace {

using test::CommandTest;
using test::Var;
using test::ExpectQueuedFreeShow;
using test::ExpectQueuedMove;

// A command line from its int arguments as the editor lays them out (index 0
// the code) and an optional text.
std::string Line(const std::vector<int32_t>& ints, const std::string& text = "") {
  std::string line;
  for (int32_t v : ints) line += (line.empty() ? "" : " ") + std::to_string(v);
  if (!text.empty()) line += " : " + text;
  return line;
}

struct DebugLog {
  bool open = false;
  std::string text;
};
DebugLog* g_Log = nullptr;

// The debug window is the test's log.
class LoggingShell : public test::TestShellHost {
 public:
  using TestShellHost::TestShellHost;
  bool DebugWindowOpen() override { return g_Log->open; }
  void AppendDebugText(const char* utf8) override { g_Log->text += utf8; }
};

class PictureCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetGameStateGlobals();
    g_GameStateBlock.RunState = 1;
    ResetPictureListGlobals();
    g_MapState.displayX = g_MapState.displayY = 0;
    commands::RegisterPictureCommands();
    g_Log = &log_;
    SetInterpreterShellHost(&shell_);
  }
  void TearDown() override {
    g_Log = nullptr;
    g_WatchedPictures.clear();
    ResetPictureListGlobals();
    ResetGameStateGlobals();
    CommandTest::TearDown();
  }
  static PictureRecord* Find(int32_t number) {
    for (PictureRecord& r : g_PictureList.Records) {
      if (r.Number == number) return &r;
    }
    return nullptr;
  }
  // A 320 x 240 screen of 16-pixel tiles with the default fonts, where
  // string pictures are drawn.
  static void StartSmallScreenWithFonts() {
    DxSetGraphMode(320, 240, 32, 60);
    ASSERT_EQ(DxInit(), 0);
    g_BasicData.optionBytes.resize(std::max<size_t>(g_BasicData.optionBytes.size(), 20), 0);
    g_BasicData.optionBytes[kOptionTileSize] = 16;
    g_BasicData.settings.resize(std::max<size_t>(g_BasicData.settings.size(), 16), 0);
    g_BasicData.settings[kSettingDataVersion] = 320;
    g_RunSettings.screenWidth = 320, g_RunSettings.screenHeight = 240, g_RunSettings.tileSize = 16;
    g_SystemState.defaultFontSize = 20;
    SelectDefaultFonts();
  }
  static std::vector<int32_t> Numbers() {
    std::vector<int32_t> out;
    for (const PictureRecord& r : g_PictureList.Records) out.push_back(r.Number);
    return out;
  }
  DebugLog log_;
  LoggingShell shell_{gameJustLoaded_};
};

// The option word of the picture command from its fields.
int32_t Word(int operation, int source, int bits8, int bits12, int relative = 0, int zoomMode = 0,
             int32_t flags = 0) {
  return operation | (source << 4) | (bits8 << 8) | (bits12 << 12) | (relative << 16) | (zoomMode << 20) | flags;
}
constexpr int32_t kRange = 1 << 24, kMapLinked = 1 << 25, kTiled = 1 << 27;

// A window-form figure loads no image, so every argument can be followed
// into the record without a game folder.
TEST_F(PictureCommandTest, ShowPassesEveryArgumentFromItsPlace) {
  SetV(0, 21);  // x read through a variable
  SetV(1, 250);
  SetV(2, -5);
  //                    code word                              num fr  w   h  pat op  x       y   zoom ang sv colour
  RunCommon(Line({150, Word(0, 3, 2, 1, 0, 0, kRange | kTiled), 4, 30, 80, 40, 1, 200, Var(0), 7, 150, 900, 0,
                  (1 << 25), 0, 3, 2000001, 2000002, 120},
                 "<SQUARE>"));
  ASSERT_EQ(Numbers(), (std::vector<int32_t>{3, 4})) << "the range runs from the smaller number";
  const PictureRecord& r = *Find(3);
  EXPECT_EQ(r.IsWindow, 1);
  EXPECT_EQ(r.FigureKind, 0);
  EXPECT_EQ(r.SplitX, 80);
  EXPECT_EQ(r.SplitY, 40);
  EXPECT_EQ(r.X, 21);
  EXPECT_EQ(r.Y, 7);
  EXPECT_EQ(r.Opacity, 200);
  EXPECT_EQ(r.Blend, 2) << "bits 8-11 are the blend";
  EXPECT_EQ(r.Anchor, 1) << "bits 12-15 are the anchor";
  EXPECT_EQ(r.WindowTiledEdges, 1);
  EXPECT_EQ(r.ScrollsWithMap, 0) << "the tiled-edges bit wins over the map bit";
  EXPECT_EQ(r.ZoomX, 150);
  EXPECT_EQ(r.ZoomY, 150);
  EXPECT_EQ(r.Angle, 900);
  EXPECT_EQ(r.MoveFrames, 30);
  // Channels from variables, limited to 0..200: (200, 0, 120).
  EXPECT_EQ(r.ColorR, 254);
  EXPECT_EQ(r.ColorG, -254);
  EXPECT_EQ(r.ColorB, 51);
}

TEST_F(PictureCommandTest, ZoomModesColourDefaultAndDelay) {
  struct Case {
    int zoomMode;
    double zoomX, zoomY;
  };
  const Case cases[] = {{0, 50, 50}, {1, 100, 50}, {2, 50, 100}, {3, 50, 70}, {4, 100, 100}, {7, 100, 100}};
  for (const Case& c : cases) {
    ResetPictureListGlobals();
    std::vector<int32_t> ints{150, Word(0, 3, 0, 0, 0, c.zoomMode), 1, 0, 10, 10, 1, 255, 0, 0, 50, 0, 0,
                              0x646464, 0, 0, 0, 0, 0, 70};
    RunCommon(Line(ints, "<CIRCLE>"));
    ASSERT_NE(Find(1), nullptr);
    EXPECT_EQ(Find(1)->ZoomX, c.zoomX) << c.zoomMode;
    EXPECT_EQ(Find(1)->ZoomY, c.zoomY) << c.zoomMode;
  }
  // Thirteen ints: no colour word (neutral) and no delay.
  ResetPictureListGlobals();
  RunCommon(Line({150, Word(0, 3, 0, 0), 2, 0, 10, 10, 1, 255, 5, 6, 100, 0, 0}, "<LINE>"));
  ASSERT_NE(Find(2), nullptr);
  EXPECT_EQ(Find(2)->ColorR, 0);
  EXPECT_EQ(Find(2)->FigureKind, 1);
  // Int 14 is the delay: the show only queues itself.
  RunCommon(Line({150, Word(0, 3, 0, 0), 2, 0, 10, 10, 1, 255, 50, 60, 100, 0, 0, 0x646464, 4}, "<SQUARE>"));
  ASSERT_EQ(Find(2)->DelayedCommands.size(), 1u);
  EXPECT_EQ(Find(2)->DelayedCommands[0].delay, 4);
  ASSERT_TRUE(std::holds_alternative<PictureShow>(Find(2)->DelayedCommands[0].command));
  EXPECT_EQ(std::get<PictureShow>(Find(2)->DelayedCommands[0].command).x, 50);
  EXPECT_EQ(Find(2)->FigureKind, 1) << "nothing changes before the delay ends";
}

TEST_F(PictureCommandTest, WindowNameFromAStringVariableAndMapLinkedRelativeShows) {
  g_VariableStore.WriteString(3'000'000, nullptr, "<TRI-UP>");
  g_MapState.displayX = 400;  // 100 pixels
  RunCommon(Line({150, Word(0, 4, 0, 0, 0, 0, kMapLinked), 9, 0, 30, 30, 1, 255, 10, 5, 100, 0, 3'000'000},
                 "ignored"));
  ASSERT_NE(Find(9), nullptr);
  EXPECT_EQ(Find(9)->FigureKind, 3);
  EXPECT_EQ(Find(9)->FigureParam, 4);
  EXPECT_EQ(Find(9)->ScrollsWithMap, 1);
  EXPECT_EQ(Find(9)->X, 110);
  // Relative (bits 16-19 = 1) on a picture that stays map-linked.
  RunCommon(Line({150, Word(0, 3, 0, 0, 1, 0, kMapLinked), 9, 0, 30, 30, 1, 255, 10, 5, 100, 0, 0}, "<TRI-UP>"));
  EXPECT_EQ(Find(9)->X, 120);
  EXPECT_EQ(Find(9)->Y, 10);
}

// The text source expands the command's string for the running event when
// the command runs, so a delayed show keeps the values of that moment.
TEST_F(PictureCommandTest, ATextShowExpandsItsStringAndShowsStringPicturesOverTheRange) {
  SetV(1, 42);
  //                    code word                                   num fr  w  h  pat op   x   y  zoom ang sv colour  delay last
  RunCommon(Line({150, Word(0, 2, 1, 1, 0, 0, kRange | kMapLinked), 6, 12, 0, 0, 1, 180, 30, 40, 90, 0, 0, 0x646464, 0, 5},
                 "n=\\v[1]"));
  ASSERT_EQ(Numbers(), (std::vector<int32_t>{5, 6}));
  for (int32_t n : {5, 6}) {
    const PictureRecord& r = *Find(n);
    EXPECT_EQ(r.IsText, 1);
    EXPECT_EQ(r.Text.SourceText, "n=42");
    EXPECT_EQ(r.X, 30);
    EXPECT_EQ(r.Y, 40);
    EXPECT_EQ(r.Opacity, 180);
    EXPECT_EQ(r.OpacityStart, 0);
    EXPECT_EQ(r.Blend, 1);
    EXPECT_EQ(r.Anchor, 1);
    EXPECT_EQ(r.ZoomX, 90);
    EXPECT_EQ(r.MoveFrames, 12);
    EXPECT_EQ(r.ScrollsWithMap, 1);
  }
  // With a delay the entry holds the text as it was expanded.
  RunCommon(Line({150, Word(0, 2, 0, 0), 7, 0, 0, 0, 1, 255, 0, 0, 100, 0, 0, 0x646464, 3}, "n=\\v[1]"));
  SetV(1, 7);
  ASSERT_NE(Find(7), nullptr);
  ASSERT_EQ(Find(7)->DelayedCommands.size(), 1u);
  const PictureTextShow* queued = std::get_if<PictureTextShow>(&Find(7)->DelayedCommands[0].command);
  ASSERT_NE(queued, nullptr) << "the text kind of the queue";
  EXPECT_EQ(queued->show.name, "n=42");
  EXPECT_EQ(Find(7)->IsText, 0);
}

TEST_F(PictureCommandTest, EraseAndDelayResetWorkOnTheShownNumbersOfARange) {
  for (int32_t n : {5, 7, 10}) {
    RunCommon(Line({150, Word(0, 3, 0, 0), n, 0, 10, 10, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0}, "<SQUARE>"));
    RunCommon(Line({150, Word(0, 3, 0, 0), n, 0, 10, 10, 1, 255, 0, 0, 100, 0, 0, 0x646464, 9}, "<SQUARE>"));
  }
  // Delay reset over 9..6 (int 3 is the range's end).
  RunCommon(Line({150, Word(3, 0, 0, 0, 0, 0, kRange), 9, 6}));
  EXPECT_EQ(Find(5)->DelayedCommands.size(), 1u);
  EXPECT_TRUE(Find(7)->DelayedCommands.empty());
  EXPECT_EQ(Find(10)->DelayedCommands.size(), 1u);
  // Erase 4..7 at once (int 6 is the range's end).
  RunCommon(Line({150, Word(2, 0, 0, 0, 0, 0, kRange), 4, 0, 0, 0, 7}));
  EXPECT_EQ(Find(5)->Erased, 1);
  EXPECT_EQ(Find(7)->Erased, 1);
  EXPECT_EQ(Find(10)->Erased, 0);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 7, 10})) << "numbers without a picture are skipped";
}

TEST_F(PictureCommandTest, MoveGivesTheShownPicturesOfARangeTheirNewTargets) {
  for (int32_t n : {3, 5}) {
    RunCommon(Line({150, Word(0, 3, 0, 0), n, 0, 10, 10, 1, 255, 0, 0, 100, 0, 0, 0x646464, 0}, "<SQUARE>"));
  }
  SetV(0, 40);  // y read through a variable
  SetV(1, 250);
  // Move 6..2 (int 15 the range's end) with blend 3, the map bit (a show's,
  // not passed), channels from variables and zoom mode 3.
  //              code word                                          num fr  w  h  pat op   x   y       zoom ang sv
  RunCommon(Line({150, Word(1, 0, 3, 0, 0, 3, kRange | kMapLinked), 6, 20, 0, 0, 1, 128, 30, Var(0), 150, 450, 0,
                  // colour dl end r       g    b  zoomY
                  1 << 25, 0, 2, Var(1), 100, 0, 80}));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{3, 5})) << "numbers without a picture are not made";
  for (int32_t n : {3, 5}) {
    const PictureRecord& r = *Find(n);
    SCOPED_TRACE(n);
    EXPECT_EQ(r.X, 30);
    EXPECT_EQ(r.Y, 40);
    EXPECT_EQ(r.XStart, 0) << "the tween starts where the picture stands";
    EXPECT_EQ(r.Opacity, 128);
    EXPECT_EQ(r.Blend, 3);
    EXPECT_EQ(r.ScrollsWithMap, 0) << "a move keeps the map link as it is";
    EXPECT_EQ(r.ZoomX, 150);
    EXPECT_EQ(r.ZoomY, 80);
    EXPECT_EQ(r.Angle, 450);
    EXPECT_EQ(r.ColorR, 254) << "a channel variable of 250 counts as 200";
    EXPECT_EQ(r.ColorG, 0);
    EXPECT_EQ(r.ColorB, -254) << "0 % of blue";
    EXPECT_EQ(r.MoveFrames, 20);
    EXPECT_EQ(r.MoveFramesLeft, 20);
    EXPECT_EQ(r.MovedCommonEventId, 0) << "the move records where it ran";
    EXPECT_EQ(r.MovedLine, 0);
  }
  // Relative (bits 16-19 = 1) with a delay (int 14): only queued, as kind 2.
  //              code word                  num fr w  h  pat       op        x  y  zoom ang       sv colour     dl
  RunCommon(Line({150, Word(1, 0, 15, 0, 1, 4), 5, 0, 0, 0, -1000000, -1000000, 7, 8, 100, -1000000, 0, 0x1000000, 3}));
  const PictureRecord& r = *Find(5);
  ASSERT_EQ(r.DelayedCommands.size(), 1u);
  ExpectQueuedMove(r.DelayedCommands[0], 3,
                   {.x = 7, .y = 8, .relative = 1});
  EXPECT_EQ(r.DelayedCommands[0].watchLine, "");
  EXPECT_EQ(r.X, 30) << "nothing moves before the delay ends";
}

TEST_F(PictureCommandTest, FreeCornerShowsAndMovesTakeTheirFourPointsFromTheirPlaces) {
  constexpr int32_t kFree = 1 << 26, K = -1000000;
  SetV(0, 77);  // a corner read through a variable
  // A delayed free show of 2..3 queues on each number exactly what the show
  // will get: the split, the four corners (ints 8-9 and 20-25), the
  // blend-and-flags word (blend 2 and the map bit), kept zooms and angle,
  // anchor 4.
  //              code word                                           num fr  w  h  pat op   x0 y0 zoom ang sv
  RunCommon(Line({150, Word(0, 0, 2, 4, 0, 0, kRange | kMapLinked | kFree), 2, 12, 2, 1, 2, 200, 1, 2, 150, 450, 0,
                  // colour dl  end r  g  b  zoomY x1      y1 x2 y2 x3 y3
                  0x646464, 5, 3, 0, 0, 0, 0, Var(0), 4, 5, 6, 7, 8},
                 "a.png"));
  ASSERT_EQ(Numbers(), (std::vector<int32_t>{2, 3}));
  for (int32_t n : {2, 3}) {
    const PictureRecord& r = *Find(n);
    SCOPED_TRACE(n);
    ASSERT_EQ(r.DelayedCommands.size(), 1u);
    ExpectQueuedFreeShow(r.DelayedCommands[0], 5,
                         {{{1, 77, 5, 7}, {2, 4, 6, 8}}, {.splitX = 2, .splitY = 1, .pattern = 2, .opacity = 200,
                                                         .blendAndFlags = 2 + 256, .frames = 12, .zoomX = K, .zoomY = K,
                                                         .angle = K, .anchor = 4, .colour = 0x646464, .name = "a.png"}});
    EXPECT_EQ(r.DelayedCommands[0].watchLine, "");
  }

  // A free move on a shown image picture: the corners from the same places,
  // the blend from bits 8-11, zooms and angle kept.
  PictureRecord& shown = *Find(2);
  shown.Image = 9;
  shown.NoImage = 0;
  shown.ZoomX = shown.ZoomXStart = shown.ZoomY = shown.ZoomYStart = 120;
  //              code word                     num fr  w  h  pat op   x0  y0  zoom ang sv colour    dl
  RunCommon(Line({150, Word(1, 0, 1, 0, 0, 0, kFree), 2, 6, 0, 0, 1, 90, 10, 20, 300, 900, 0, 0x646464, 0,
                  // end r  g  b  zoomY x1  y1  x2  y2  x3  y3
                  0, 0, 0, 0, 0, 30, 20, 10, 40, 30, 40}));
  EXPECT_EQ(shown.FreeCorners, 1);
  EXPECT_EQ(shown.CornerX, (std::array<double, 4>{10, 30, 10, 30}));
  EXPECT_EQ(shown.CornerY, (std::array<double, 4>{20, 20, 40, 40}));
  EXPECT_EQ(shown.Opacity, 90);
  EXPECT_EQ(shown.Blend, 1);
  EXPECT_EQ(shown.ZoomX, 120) << "the command keeps the zoom";
  EXPECT_EQ(shown.Angle, 0) << "and the angle";
  EXPECT_EQ(shown.MoveFrames, 6);
  EXPECT_EQ(shown.MovedLine, 0) << "the move records where it ran";
  EXPECT_EQ(Find(3)->FreeCorners, 0) << "only the numbers of the range";
}

TEST_F(PictureCommandTest, WatchedPicturesGetATraceLineWhileTheDebugWindowIsOpen) {
  log_.open = true;
  g_WatchedPictures = {2, 4, 40};
  RunCommon(Line({150, Word(1, 0, 0, 0, 0, 0, kRange), 1, 0, 0, 0, 1, 255, 0, 0, 100, 0, 0, 0x646464, 3, 5}));
  // Four blanks, then the event's place from its own leading blank.
  const std::string tail = "\r\n     -->[ｺﾓﾝ0/0行]\r\n";
  EXPECT_EQ(log_.text, "# PictureWatch=> 2 <Move(D3)>" + tail + "# PictureWatch=> 4 <Move(D3)>" + tail);
  log_.text.clear();
  RunCommon(Line({150, Word(2, 0, 0, 0), 40, 0}));
  EXPECT_EQ(log_.text, "# PictureWatch=> 40 <Delete>" + tail);
  log_.open = false;
  log_.text.clear();
  RunCommon(Line({150, Word(3, 0, 0, 0), 40}));
  EXPECT_EQ(log_.text, "");
}

// A string picture shown and moved by the commands with places, zooms,
// angles and frame counts of any int, typed at a string-picture speed of
// any int, is stepped and drawn frame after frame: its text keeps its
// layout, and nothing overflows on the way from the command to the glyphs.
TEST_F(PictureCommandTest, AStringPictureShownAndMovedWithValuesOfAnyIntIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(StartSmallScreenWithFonts());
  int32_t penX = -1;
  for (const int32_t v : {INT32_MAX, INT32_MIN, 0x40000000, -0x40000000, -1, 0, 100}) {
    SCOPED_TRACE(v);
    g_SystemState.message.PictureTextSpeed = v;
    g_SystemState.message.ShadowOffset = v;
    //                    code word           num fr  w  h  pat op   x  y  zoom ang sv colour
    RunCommon(Line({150, Word(0, 2, 0, 0), 1, 0, 0, 0, 1, 255, v, v, v, v, 0, 0x646464, 0}, "AB"));
    ASSERT_NE(Find(1), nullptr);
    for (int i = 0; i < 3; ++i) {
      UpdatePictures();
      DrawPicture(*Find(1), 1);
    }
    //              code word              num fr  w  h  pat op  x  y  zoom ang sv colour dl end r    g    b   zoomY
    RunCommon(Line({150, Word(1, 0, 0, 0), 1, 5, 0, 0, 1, 255, v, v, v, v, 0, 0, 0, 0, 100, 100, 100, v}));
    for (int i = 0; i < 8; ++i) {
      UpdatePictures();
      DrawPicture(*Find(1), 1);
    }
    PictureRecord& r = *Find(1);
    EXPECT_EQ(r.IsText, 1);
    r.Text.TypePos = 1e6;  // typed out, whatever the speed did
    DrawPicture(r, 1);
    if (penX == -1) penX = r.Text.PenX;
    EXPECT_GT(penX, 0);
    EXPECT_EQ(r.Text.PenX, penX) << "the text's layout does not depend on the picture's values";
  }
  g_SystemState.message.ShadowOffset = 0;
}

// The same with one field of the picture's record at a value of any int, as
// a save read over it leaves it: the fields of its place, its move and its
// effects, which the placement hands the text walk as origin, scales and
// angle. Typed out or typing, the text keeps its layout.
TEST_F(PictureCommandTest, AStringPictureWithAFieldOfAnyIntIsSteppedAndDrawn) {
  ASSERT_NO_FATAL_FAILURE(StartSmallScreenWithFonts());
  struct Field {
    const char* name;
    int32_t PictureRecord::*field;
  };
  const Field fields[] = {
      {"MoveFramesLeft", &PictureRecord::MoveFramesLeft},
      {"MoveFrames", &PictureRecord::MoveFrames},
      {"Angle", &PictureRecord::Angle},
      {"AngleStart", &PictureRecord::AngleStart},
      {"ShiftX", &PictureRecord::ShiftX},
      {"ShiftXStart", &PictureRecord::ShiftXStart},
      {"ShiftY", &PictureRecord::ShiftY},
      {"ShiftYStart", &PictureRecord::ShiftYStart},
      {"ShiftFrames", &PictureRecord::ShiftFrames},
      {"ShiftLeft", &PictureRecord::ShiftLeft},
      {"ShakeX", &PictureRecord::ShakeX},
      {"ShakeY", &PictureRecord::ShakeY},
      {"FocusX", &PictureRecord::FocusX},
      {"FocusXStart", &PictureRecord::FocusXStart},
      {"FocusY", &PictureRecord::FocusY},
      {"FocusYStart", &PictureRecord::FocusYStart},
      {"FocusZoom", &PictureRecord::FocusZoom},
      {"FocusZoomStart", &PictureRecord::FocusZoomStart},
      {"FocusFrames", &PictureRecord::FocusFrames},
      {"FocusLeft", &PictureRecord::FocusLeft},
      {"PivotX", &PictureRecord::PivotX},
      {"PivotY", &PictureRecord::PivotY},
      {"ScaleX", &PictureRecord::ScaleX},
      {"ScaleXStart", &PictureRecord::ScaleXStart},
      {"ScaleY", &PictureRecord::ScaleY},
      {"ScaleYStart", &PictureRecord::ScaleYStart},
      {"ScaleFrames", &PictureRecord::ScaleFrames},
      {"ScaleLeft", &PictureRecord::ScaleLeft},
      {"TurnAngle", &PictureRecord::TurnAngle},
      {"TurnAngleStart", &PictureRecord::TurnAngleStart},
      {"TurnFrames", &PictureRecord::TurnFrames},
      {"TurnLeft", &PictureRecord::TurnLeft},
      {"SwellZoomX", &PictureRecord::SwellZoomX},
      {"SwellZoomY", &PictureRecord::SwellZoomY},
      {"SwellPeriod", &PictureRecord::SwellPeriod},
  };
  g_SystemState.message.PictureTextSpeed = 30;
  int32_t penX = -1;
  for (const Field& f : fields) {
    for (const int32_t v : {INT32_MAX, INT32_MIN, 0x40000000, -1}) {
      SCOPED_TRACE(testing::Message() << f.name << " " << v);
      //                    code word           num fr  w  h  pat op   x   y  zoom ang sv colour
      RunCommon(Line({150, Word(0, 2, 0, 0), 1, 0, 0, 0, 1, 255, 40, 30, 100, 0, 0, 0x646464, 0}, "AB"));
      PictureRecord& r = *Find(1);
      r.*f.field = v;
      r.ScaleActive = r.TurnFadeActive = r.PivotActive = 1;
      for (int i = 0; i < 4; ++i) {
        UpdatePictures();
        DrawPicture(*Find(1), 1);
      }
      Find(1)->Text.TypePos = 1e6;
      DrawPicture(*Find(1), 1);
      if (penX == -1) penX = Find(1)->Text.PenX;
      EXPECT_EQ(Find(1)->Text.PenX, penX);
      RunCommon(Line({150, Word(2, 0, 0, 0), 1}));
      UpdatePictures();
    }
  }
  EXPECT_GT(penX, 0);
}

}  // namespace
}  // namespace narv
