// The effect command on pictures, on one character and on the map view's
// zoom. Every command line is laid out by hand from the command's argument
// table: int 1 the target in bits 0-3 and the effect in bits 4-11, int 2
// the frames, int 3 and 4 the range or the character, int 5-7 the
// parameters, text 0 a file name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/families.h"
#include "data/basic_data.h"
#include "data/save_stream.h"
#include "interpreter/debug_watch.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "map/game_player.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "pictures/picture_place.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

using test::Var;

constexpr int32_t kEvent = 3;

std::string Line(const std::vector<int32_t>& ints, const std::string& text = "") {
  std::string line;
  for (int32_t v : ints) line += (line.empty() ? "" : " ") + std::to_string(v);
  if (!text.empty()) line += " : " + text;
  return line;
}
constexpr int32_t Word(int target, int code) { return target | code << 4; }

std::vector<uint8_t> SaveBytes(const Game_Character& c) {
  SaveWriter out;
  c.WriteSave(out);
  return out.TakeBytes();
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

// The map's hooks, with no event refresh asked for.
class QuietMapHooks : public commands::MapHooks {
 public:
  void MarkEventRefresh() override {}
};

class EffectCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterEffectCommands();
    commands::ConnectMapHooks();
    SetInterpreterMapHost(&mapHooks_);
    g_Log = &log_;
    SetInterpreterShellHost(&shell_);
    g_BasicData = BasicDataRecord();
    g_BasicData.optionBytes.assign(40, 0);
    g_BasicData.optionBytes[kOptionTileSize] = 32;
    g_BasicData.optionBytes[kOptionMoveDirections] = 4;
    g_BasicData.settings.assign(20, 0);
    g_BasicData.settings[15] = 250;
    ResetMapGlobals();
    ResetPictureListGlobals();
    g_GameStateBlock = GameStateBlock();
    g_GameStateBlock.RunState = 1;
    g_SystemState = SystemState();
    SetMapHost(nullptr);
    g_RunSettings = RunSettings();
    g_MapState.map.info.width = 30;
    g_MapState.map.info.height = 20;
    g_MapState.map.ResetLayers(30, 20);
    for (auto& column : g_MapState.map.layers[0]) column.assign(20, 0);
    g_MapState.currentMapId = 1;
    g_MapState.tileAttributes.assign(kAutotileSlots + 2, 0);
    MapEvent def;
    def.id = kEvent;
    def.x = 5;
    def.y = 5;
    def.pages.resize(1);
    def.pages[0].graphicFile = "npc.png";
    def.pages[0].commands.resize(2);
    g_MapState.map.events = {def};
    g_MapState.events.emplace_back(1, def);
    g_Player.X = 40;
    g_Player.Y = 30;
  }
  void TearDown() override {
    g_Log = nullptr;
    g_WatchedPictures.clear();
    ResetPictureListGlobals();
    ResetMapGlobals();
    SetMapHost(nullptr);
    g_RunSettings = RunSettings();
    g_GameStateBlock = GameStateBlock();
    g_SystemState = SystemState();
    g_BasicData = BasicDataRecord();
    CommandTest::TearDown();
  }
  static Game_Event& Event() { return g_MapState.events[0]; }
  // Runs `lines` as the page of map event 3.
  void RunAsEvent(const std::string& lines) {
    AddCommonEvent(0, lines);
    main_.isMain = 1;
    main_.StartOwnCommands(g_CommonEvents[0].commands);
    main_.mapEventId = kEvent;
    main_.selfMapId = 1;
    for (int f = 0; f < 10 && main_.Running(); ++f) Frame(main_);
  }
  static void ShowPictures(const std::vector<int32_t>& numbers) {
    for (int32_t n : numbers) {
      PictureRecord p;
      p.Number = n;
      g_PictureList.Records.push_back(p);
    }
    g_PictureList.RebuildIndex();
  }
  static const PictureRecord& Picture(int32_t number) {
    for (const PictureRecord& r : g_PictureList.Records) {
      if (r.Number == number) return r;
    }
    static const PictureRecord none;
    return none;
  }
  DebugLog log_;
  LoggingShell shell_{gameJustLoaded_};
  QuietMapHooks mapHooks_;
};

TEST_F(EffectCommandTest, APictureEffectReachesEveryPictureOfTheRangeInEitherOrder) {
  ShowPictures({5, 10, 15, 20, 25});
  SetV(0, 30);
  SetV(1, 10);
  // A flash of (200, -200, 0) over 30 frames, the frames and the first
  // number read through variables, the range given backwards.
  RunCommon(Line({290, Word(0, 0), Var(0), 20, Var(1), 200, -200, 0}) + "\n" + test::VarOp(Var(2), 1, 0, 0, 0));
  for (int32_t n : {10, 15, 20}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Picture(n).FlashColor, 200 << 16 | 0 << 8 | 100);
    EXPECT_EQ(Picture(n).FlashLeft, 30);
  }
  EXPECT_EQ(Picture(5).FlashLeft, 0);
  EXPECT_EQ(Picture(25).FlashLeft, 0);
  EXPECT_EQ(V(2), 1) << "the command is done at once";

  // Code 15 copies picture int 5 onto the range.
  g_PictureList.Records[0].X = 77;  // picture 5
  RunCommon(Line({290, Word(0, 15), 0, 30, 30, 5, 0, 0}));
  EXPECT_EQ(Picture(30).X, 77);
  // A tone over 20 frames at 30 frames a second runs 10 updates.
  g_RunSettings.frameStep = 2;
  RunCommon(Line({290, Word(0, 1), 20, 25, 25, 100, 100, 100}));
  EXPECT_EQ(Picture(25).ToneLeft, 10);
}

// A focus and a pivot read from variables may be any int32: a text, an
// image, a window and a figure picture take them and are placed without
// overflow, the text's origin pushed away from the focus point.
TEST_F(EffectCommandTest, AFocusAndAPivotFromVariablesOfAnyInt32PlaceEveryKindOfPicture) {
  g_RunSettings.screenWidth = 640;
  g_RunSettings.screenHeight = 480;
  for (const int32_t v : {INT32_MIN, -1, INT32_MAX}) {
    SCOPED_TRACE(v);
    ResetPictureListGlobals();
    ShowPictures({1, 2, 3, 4});
    for (PictureRecord& r : g_PictureList.Records) {
      r.NoImage = 0;
      r.Patterns = {1};
      r.CellWidth = r.PreviousCellWidth = 40;
      r.CellHeight = r.PreviousCellHeight = 20;
      r.X = r.XStart = 2.0e9;
      r.Y = r.YStart = -2.0e9;
      r.Opacity = r.OpacityStart = 255;
      r.MoveFrames = 1;
    }
    g_PictureList.Records[0].IsText = 1;
    g_PictureList.Records[2].IsWindow = 1;
    g_PictureList.Records[3].IsWindow = 1;
    g_PictureList.Records[3].FigureKind = 4;
    SetV(0, v);
    // The focus about (v, v) at zoom v, then a pivot of (v, v), at once.
    RunCommon(Line({290, Word(0, 4), 0, 1, 4, Var(0), Var(0), Var(0)}) + "\n" +
              Line({290, Word(0, 11), 0, 1, 4, Var(0), Var(0), 0}));
    for (const PictureRecord& r : g_PictureList.Records) {
      SCOPED_TRACE(r.Number);
      EXPECT_EQ(r.FocusZoom, v);
      EXPECT_EQ(r.PivotX, v);
      const PicturePlacement pl = PlacePicture(r);
      if (r.IsText && v == INT32_MIN) {
        EXPECT_LT(pl.originX, -1.0e9f);
      }
    }
  }
}

TEST_F(EffectCommandTest, ThePictureWatchTracesEveryWatchedPictureOfTheRange) {
  ShowPictures({1, 2, 3});
  g_WatchedPictures = {2, 9};
  RunCommon(Line({290, Word(0, 17), 10, 1, 3, 10, 10, 10}));
  EXPECT_EQ(log_.text, "") << "the debug window is closed";
  log_.open = true;
  RunCommon(Line({290, Word(0, 17), 10, 1, 3, 10, 10, 10}));
  EXPECT_EQ(log_.text, "# PictureWatch=> 2 <Effect>\r\n     -->[ｺﾓﾝ0/0行]\r\n");
  log_.text.clear();
  RunCommon(Line({290, Word(0, 17), 10, 5, 8, 10, 10, 10}));
  EXPECT_EQ(log_.text, "") << "no watched number in 5..8";
}

TEST_F(EffectCommandTest, CharacterEffectsWriteTheCharactersFields) {
  struct Case {
    const char* what;
    std::vector<int32_t> ints;  // from int 1 on, the reference being the hero
    std::function<std::vector<int32_t>(const Game_Character&)> fields;
    std::vector<int32_t> expected;
  };
  const auto tint = [](const Game_Character& c) {
    return std::vector<int32_t>{(c.TintColor >> 16) & 255, (c.TintColor >> 8) & 255, c.TintColor & 255, c.TintFrames,
                                c.TintFramesLeft};
  };
  const auto shake = [](const Game_Character& c) {
    return std::vector<int32_t>{c.ShakeAmplitudeX, c.ShakeAmplitudeY, c.ShakeCount, c.ShakeHalfPeriod, c.ShakePhase};
  };
  const auto cycle = [](const Game_Character& c) {
    return std::vector<int32_t>{c.FlashColor, c.FlashPeriod, c.FlashPhase, c.FlashMode};
  };
  const std::vector<Case> cases = {
      {"tint: red 150 is held to 100, -130 to -100", {Word(1, 0), 12, -2, 0, 150, -130, 20}, tint,
       {200, 0, 120, 12, 12}},
      {"shake", {Word(1, 1), 6, -2, 0, 8, 3, 5}, shake, {8, 3, 5, 6, 12}},
      {"shake with 0 frames swings a frame each way", {Word(1, 1), 0, -2, 0, 8, 3, 100'000}, shake,
       {8, 3, 100'000, 1, 2}},
      {"colour cycle, mode 0", {Word(1, 2), 16, -2, 0, -50, 0, 50}, cycle, {50 << 16 | 100 << 8 | 150, 16, 0, 0}},
      {"colour cycle, mode 1", {Word(1, 3), 16, -2, 0, 0, 0, 0}, cycle, {100 << 16 | 100 << 8 | 100, 16, 0, 1}},
      {"fixed cell", {Word(1, 5), 0, -2, 0, 7}, [](const Game_Character& c) { return std::vector<int32_t>{c.FixedCell}; },
       {7}},
      {"height", {Word(1, 6), 0, -2, 0, 24}, [](const Game_Character& c) { return std::vector<int32_t>{c.Height}; },
       {24}},
      {"stepping while standing: 5 is 1", {Word(1, 8), 0, -2, 0, 5},
       [](const Game_Character& c) { return std::vector<int32_t>{c.AnimateInPlace}; }, {1}},
      {"stepping while standing: -3 is 0", {Word(1, 8), 0, -2, 0, -3},
       [](const Game_Character& c) { return std::vector<int32_t>{c.AnimateInPlace}; }, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Player.AnimateInPlace = 1;
    std::vector<int32_t> ints{290};
    ints.insert(ints.end(), c.ints.begin(), c.ints.end());
    RunCommon(Line(ints));
    EXPECT_EQ(c.fields(g_Player), c.expected);
  }
}

TEST_F(EffectCommandTest, AnOpacityChangeStartsFromTheOffsetShownNow) {
  RunCommon(Line({290, Word(1, 4), 10, -2, 0, -100}));
  EXPECT_EQ(g_Player.OpacityShiftStart, 0);
  EXPECT_EQ(g_Player.OpacityShiftTarget, -100);
  EXPECT_EQ(g_Player.OpacityShiftFrames, 10);
  EXPECT_EQ(g_Player.OpacityShiftFramesLeft, 10);
  g_Player.OpacityShiftFramesLeft = 4;
  RunCommon(Line({290, Word(1, 4), 5, -2, 0, 0}));
  EXPECT_EQ(g_Player.OpacityShiftStart, -60) << "-100 - (-100 - 0) x 4 / 10";
  EXPECT_EQ(g_Player.OpacityShiftTarget, 0);
  EXPECT_EQ(g_Player.OpacityShiftFramesLeft, 5);
}

TEST_F(EffectCommandTest, TheCharacterIsFoundByItsReference) {
  SetV(0, kEvent);
  RunCommon(Line({290, Word(1, 6), 0, Var(0), 0, 16}));
  EXPECT_EQ(Event().Height, 16) << "a reference read through a variable";
  RunCommon(Line({290, Word(1, 6), 0, -1, 0, 5}) + "\n" + Line({290, Word(1, 6), 0, 99, 0, 5}) + "\n" +
            test::VarOp(Var(2), 1, 0, 0, 0));
  EXPECT_EQ(Event().Height, 16) << "a common event has no map event of its own";
  EXPECT_EQ(V(2), 1) << "a missing character ends only the command";
  RunAsEvent(Line({290, Word(1, 6), 0, -1, 0, 9}));
  EXPECT_EQ(Event().Height, 9) << "-1 is the running map event";
}

TEST_F(EffectCommandTest, GraphicsAreExpandedForTheEventAndPixelMovesShiftTheCharacter) {
  SetV(0, 7);
  RunCommon(Line({290, Word(1, 50), 0, -2, 0}, "CharaChip/chip\\v[0].png"));
  EXPECT_EQ(g_Player.ChipFileName, "CharaChip/chip7.png");
  RunCommon(Line({290, Word(1, 51), 0, -2, 0, 2}, "CharaChip/hat\\v[0].png"));
  EXPECT_EQ(g_Player.OverlayChipFileNames, (std::vector<std::string>{"", "CharaChip/hat7.png"}));

  const int32_t x = g_Player.X, offset = g_Player.PixelOffsetX;
  RunCommon(Line({290, Word(1, 7), 0, -2, 0, 5, 0}));
  EXPECT_NE(std::make_pair(g_Player.X, g_Player.PixelOffsetX), std::make_pair(x, offset))
      << "the hero moved five pixels to the right";
}

TEST_F(EffectCommandTest, CodesWithoutACharacterEffectChangeNothing) {
  const std::vector<uint8_t> before = SaveBytes(g_Player);
  for (int code : {9, 30, 49, 52, 255}) {
    SCOPED_TRACE(code);
    RunCommon(Line({290, Word(1, code), 10, -2, 0, 20, 20, 20}, "x.png"));
    EXPECT_EQ(SaveBytes(g_Player), before);
  }
}

TEST_F(EffectCommandTest, TheMapZoomStartsFromTheZoomShownNow) {
  // A zoom to 0 percent zooms to 1 percent; from no zoom the centre does
  // not glide.
  RunCommon(Line({290, Word(2, 0), 10, 0, 0, 320, 240, 0}));
  MapState& m = g_MapState;
  EXPECT_EQ(m.zoomTarget, 1);
  EXPECT_EQ(m.zoomStart, 100);
  EXPECT_EQ(m.zoomCenterXStart, 320);
  EXPECT_EQ(m.zoomCenterYStart, 240);
  EXPECT_EQ(m.zoomCenterXTarget, 320);
  EXPECT_EQ(m.zoomFrames, 10);
  EXPECT_EQ(m.zoomFramesLeft, 10);

  RunCommon(Line({290, Word(2, 0), 10, 0, 0, 100, 100, 200}));
  m.zoomFramesLeft = 5;  // half-way from 100 to 200 about (100, 100)
  SetV(0, 300);
  RunCommon(Line({290, Word(2, 0), Var(0), 0, 0, 300, 0, 100}));
  EXPECT_EQ(m.zoomStart, 150);
  EXPECT_EQ(m.zoomCenterXStart, 100) << "the centre glides from where it stands";
  EXPECT_EQ(m.zoomCenterYStart, 100);
  EXPECT_EQ(m.zoomCenterXTarget, 300);
  EXPECT_EQ(m.zoomCenterYTarget, 0);
  EXPECT_EQ(m.zoomTarget, 100);
  EXPECT_EQ(m.zoomFrames, 300);
  m.zoomFramesLeft = 150;
  RunCommon(Line({290, Word(2, 0), 0, 0, 0, 0, 0, 100}));
  EXPECT_EQ(m.zoomStart, 125);
  EXPECT_EQ(m.zoomCenterXStart, 200);
  EXPECT_EQ(m.zoomCenterYStart, 50);

  // A zoom runs frame by frame in the map's update.
  RunCommon(Line({290, Word(2, 0), 10, 0, 0, 0, 0, 200}));
  m.zoomStart = 100;
  for (int i = 0; i < 5; ++i) m.Update();
  EXPECT_EQ(m.zoom, 150);

  const int32_t target = m.zoomTarget;
  RunCommon(Line({290, Word(2, 1), 10, 0, 0, 0, 0, 300}));
  EXPECT_EQ(m.zoomTarget, target) << "only code 0 zooms";
}

TEST_F(EffectCommandTest, OtherTargetsDoNothingAndTheCommandGoesOn) {
  ShowPictures({1});
  for (int target : {3, 4, 15}) {
    SCOPED_TRACE(target);
    SetV(2, 0);
    RunCommon(Line({290, Word(target, 0), 10, 1, 1, 200, 200, 200}) + "\n" + test::VarOp(Var(2), 1, 0, 0, 0));
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(Picture(1).FlashLeft, 0);
    EXPECT_EQ(g_Player.TintFramesLeft, 0);
    EXPECT_EQ(g_MapState.zoomFramesLeft, 0);
  }
}

}  // namespace
}  // namespace narv
