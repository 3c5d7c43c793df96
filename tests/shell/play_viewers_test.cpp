// The two test-play viewers in a running headless game: the pictures'
// entries, paging and leaving by scripted keys, the page kept between
// openings, the mouse mode, and the variable listing's columns and pages.
#include "shell/play_viewers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/database.h"
#include "fixture/small_game.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "platform/input/input_script.h"
#include "shell/input_state.h"
#include "shell/play_viewer_layout.h"
#include "shell/shell_globals.h"
#include "shell/shell_test_support.h"
#include "state/game_state.h"

namespace narv {
namespace {

constexpr uint32_t kSeparator = 0x7F7FFF;

// One presented frame, copied when it was presented, with the clock then.
struct Shown {
  int frame = 0;
  int ms = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
  // Entries on a picture page: the rows of their separator lines.
  int Separators() const {
    int n = 0;
    for (int y = 0; y < height; ++y) n += At(300, y) == kSeparator ? 1 : 0;
    return n;
  }
  // The last row of the picture viewer's scroll thumb (blue, unlike the
  // frame around it), -1 when none.
  int ThumbBottom() const {
    int last = -1;
    for (int y = 6; y < 474; ++y) {
      const uint32_t c = At(628, y);
      if ((c & 0xFF) > 150 && (c >> 16) < 140) last = y;
    }
    return last;
  }
};

class TestPlayViewers : public test::ShellTest {
 protected:
  void StartCase() override {
    ShellTest::StartCase();
    WriteGame("");
    PlatformTest_SetPresentHook([this](int frame) {
      if (!recording_) return;
      const auto& front = *platform::State().front;
      Shown s;
      s.frame = frame;
      s.ms = DxGetTickMs();
      s.width = front.Width(), s.height = front.Height();
      for (int y = 0; y < s.height; ++y) s.rgb.insert(s.rgb.end(), front.Row(y), front.Row(y) + s.width);
      shown_.push_back(std::move(s));
    });
  }

  // The map may carry events.
  void WriteGame(const std::string& mapEvents) {
    // Names for two string variables, two system values and one system
    // string, so the listing has rows in every section.
    fixture::SmallGameTail tail;
    tail.types[4] = "type Strings\nfield int value\ndata Hero\ndata Town\nrows 2\n";
    tail.types[5] = "type System strings\nfield int value\ndata Title\nrows 1\n";
    tail.types[6] = "type System values\nfield int value\ndata Gold\ndata Keys\nrows 2\n";
    tail.types[14] = "type Normal variables\nfield int value\ndata Apples\ndata Pears\nrows 100\n";
    const std::string game = fixture::SmallGameHeadText("Viewers") + R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
fill 0 1
fill 1 100000
fill 2 100000
)GAME" + mapEvents + R"GAME(END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
image Data/Picture/Card.png <<END
size 40 20
colours 3A2A1A
END
image Data/Picture/Mark.png <<END
size 20 20
colours C04040
END
)GAME" + fixture::SmallGameTailText(tail);
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(game, game_, &error)) << error;
  }
  void TearDown() override {
    PlatformTest_SetPresentHook({});
    ShellTest::TearDown();
  }

  // Runs the viewers at a pass of a test-play run (the third unless said);
  // the pictures are put in place at the pass before, so they have been
  // laid out once.
  void RunInTestPlay(std::function<void()> before, std::function<void()> viewers, int atPass = 3) {
    eachPass_ = [&](int pass) {
      if (pass == atPass - 1 && before) before();
      if (pass == atPass) {
        recording_ = true;
        viewers();
        recording_ = false;
      }
    };
    const RunResult r = RunGame("Test_Of_Main", atPass + 1);
    ASSERT_EQ(r.startUpResult, 0) << r.stderrText;
  }

  // Scripted input for the viewers opened next: each line's frame is
  // given as an offset from the first page they will present.
  static void Script(const std::vector<std::string>& lines) {
    const int first = PlatformTest_FrameCount() + 1;
    std::string text;
    for (const std::string& line : lines) {
      const size_t plus = line.find('+');
      text += std::to_string(first + std::stoi(line.substr(0, plus))) + line.substr(plus) + "\n";
    }
    std::string error;
    ASSERT_TRUE(platform::ActiveInputScript().Parse(text, &error)) << error;
  }

  // A filled box figure placed by its top-left corner.
  static PictureRecord Box(int32_t number, int x, int y, int w, int h) {
    PictureRecord p;
    p.Number = number;
    p.NoImage = 0;
    p.IsWindow = 1;
    p.FigureKind = 0;
    p.SplitX = w, p.SplitY = h;
    p.X = p.XStart = x, p.Y = p.YStart = y;
    p.Opacity = p.OpacityStart = 255;
    p.MoveFrames = 1;
    p.Name = "<SQUARE>";
    return p;
  }

  static void PutBoxes(int count) {
    g_PictureList.Records.clear();
    for (int i = 0; i < count; ++i) g_PictureList.Records.push_back(Box(i + 1, 10 * i, 5 * i, 20, 20));
    g_PictureList.RebuildIndex();
  }

  std::vector<Shown> shown_;  // the frames the viewers presented
  bool recording_ = false;
};

TEST_F(TestPlayViewers, APicturesEntryShowsItsPlacementSourceTweenAndEvents) {
  g_MapState.displayX = 40;  // 10 pixels
  g_MapState.displayY = 0;
  PictureRecord p;
  p.Number = 3;
  p.Name = "Picture/Card.png";
  p.X = 100, p.XStart = 0, p.Y = 50, p.YStart = 50;
  p.MoveFrames = 10, p.MoveFramesLeft = 5;
  p.ScrollsWithMap = 1, p.WrapOffsetX = 3;
  p.Opacity = 255, p.OpacityStart = 0;
  p.Angle = 900, p.AngleStart = 0;
  p.ZoomX = 200, p.ZoomXStart = 100, p.ZoomY = 100, p.ZoomYStart = 100;
  p.CellWidth = 40, p.CellHeight = 20;
  p.Anchor = 1;
  p.DelayedCommands = {{7, PictureTextShow{}, ""}};
  p.ShownMapId = 1, p.ShownMapEventId = 2, p.ShownLine = 3;
  p.MovedCommonEventId = 5, p.MovedLine = 0;
  PictureEntryText t = DescribePictureEntry(p);
  EXPECT_EQ(t.line1, "■ID: 3 / X:43 Y:50 [Center] Size=X:40 Y:20 / File:Picture/Card.png");
  EXPECT_EQ(t.line2, "  Opacity:128 / Angle:450 / Zoom (percent) W150 H100 / Frames left:5 (Delay:7)");
  EXPECT_EQ(t.line3, "  Last [shown] by Ev [ Map1 Ev2 / 3line ] /  Last [moved] by Ev [ Common5 / 0line ]");

  // A window picture's size is its set size at the target zoom; an anchor
  // past the names has none; nothing set leaves the locations empty.
  PictureRecord w;
  w.Number = 8, w.IsWindow = 1, w.Name = "SystemFile/Window.png";
  w.SplitX = 100, w.SplitY = 40, w.ZoomX = 150, w.ZoomY = 50, w.Anchor = 9;
  w.MoveFramesLeft = -4;
  t = DescribePictureEntry(w);
  EXPECT_EQ(t.line1, "■ID: 8 / X:0 Y:0 [] Size=X:150 Y:20 / Window:SystemFile/Window.png");
  EXPECT_EQ(t.line2, "  Opacity:0 / Angle:0 / Zoom (percent) W150 H50 / Frames left:0 (Delay:0)");
  EXPECT_EQ(t.line3, "  Last [shown] by Ev [] /  Last [moved] by Ev []");

  PictureRecord f;
  f.Number = 12, f.FreeCorners = 1, f.Name = "Picture/Card.png";
  f.CornerX = {0, 100, 0, 100}, f.CornerY = {0, 0, 80, 80};
  f.CornerXStart = {20, 120, 20, 120}, f.CornerYStart = {10, 10, 90, 90};
  f.MoveFrames = 4, f.MoveFramesLeft = 2;
  EXPECT_EQ(DescribePictureEntry(f).line1,
            "■ID: 12 / TopLeft[10,5] TopRight[110,5] BottomLeft[10,85] BottomRight[110,85] / "
            "Free transform:Picture/Card.png");
}

TEST_F(TestPlayViewers, AStringPicturesTextIsCutAndShowsItsLineFeeds) {
  EXPECT_EQ(PictureViewerText("Hello\nworld"), "Hello\\nworld");
  // Cut to 150 bytes first: the line feed at byte 149 stays, what follows
  // the next byte goes.
  EXPECT_EQ(PictureViewerText(std::string(148, 'a') + "\nbcdef"), std::string(148, 'a') + "\\nb");
  PictureRecord s;
  s.Number = 4, s.IsText = 1;
  s.Text.SourceText = "Two\nlines";
  EXPECT_EQ(DescribePictureEntry(s).line1, "■ID: 4 / X:0 Y:0 [Top left] Size=X:0 Y:0 / String:Two\\nlines");
}

TEST_F(TestPlayViewers, PicturePagesTurnAndTheViewerKeepsItsPageWhenLeftWithCtrl) {
  RunInTestPlay([] { PutBoxes(25); },
                [&] {
                  // 11 pictures a page on a 480-line screen: pages of 11, 11
                  // and 3. Each opening presents a page first; the script
                  // counts pages from the first opening's first.
                  Script({"0+100 tap DOWN", "1+100 wheel -1", "2+100 tap DOWN", "2+200 tap DOWN", "2+300 tap CTRL",
                          "3+100 tap UP", "4+100 tap CTRL",  // opens on the third page, leaves on the second
                          "5+100 tap DOWN", "6+100 tap Z",   // from the second to the last, and out by decide
                          "7+100 tap CTRL"});                // which started the next opening at the first page
                  for (int opening = 0; opening < 4; ++opening) ShowPictureViewer();
                });
  ASSERT_EQ(shown_.size(), 8u);
  const int entries[] = {11, 11, 3, 3, 11, 11, 3, 11};
  const int thumbs[] = {210, 417, -2, -2, 417, 417, -2, 210};
  for (size_t k = 0; k < shown_.size(); ++k) {
    EXPECT_EQ(shown_[k].Separators(), entries[k]) << "page " << k;
    if (thumbs[k] != -2) {
      EXPECT_EQ(shown_[k].ThumbBottom(), thumbs[k]) << "page " << k;
    }
  }
}

TEST_F(TestPlayViewers, HoldingDownTurnsAPageEveryThirteenPollsAndStopsOnTheLast) {
  RunInTestPlay([] { PutBoxes(25); },
                [&] {
                  Script({"0+100 key DOWN down", "2+500 key DOWN up", "2+600 tap X"});
                  ShowPictureViewer();
                });
  ASSERT_EQ(shown_.size(), 3u) << "held on the last page, down neither turns nor leaves";
  // The press turns the first page; holding on turns the next 12 wait
  // steps of 16 ms later.
  const int gap = shown_[2].ms - shown_[1].ms;
  EXPECT_GE(gap, 12 * 16);
  EXPECT_LT(gap, 13 * 16);
  EXPECT_EQ(shown_[2].Separators(), 3);
}

TEST_F(TestPlayViewers, WithShiftHeldOnlyThePicturesUnderThePointerAreListed) {
  RunInTestPlay([] { PutBoxes(25); },
                [&] {
                  // Boxes 2 and 3 cover (25, 15); none covers (600, 20).
                  Script({"0+100 tap CTRL", "1+100 tap CTRL"});
                  g_Input.shiftHeld = 1;
                  g_Input.mouseX = 25, g_Input.mouseY = 15;
                  ShowPictureViewer();
                  g_Input.shiftHeld = 1;
                  g_Input.mouseX = 600, g_Input.mouseY = 20;
                  ShowPictureViewer();
                });
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].Separators(), 2);
  EXPECT_EQ(shown_[1].Separators(), 0);
}

TEST_F(TestPlayViewers, AClosedWindowEndsBothViewersAndTheGame) {
  for (bool pictures : {true, false}) {
    StartCase();
    shown_.clear();
    RunInTestPlay([] { PutBoxes(3); },
                  [&] {
                    Script({"0+100 close"});
                    if (pictures) {
                      ShowPictureViewer();
                    } else {
                      ShowVariableViewer(true);
                    }
                    EXPECT_EQ(g_GameStateBlock.RunState, -1);
                    EXPECT_EQ(shown_.size(), 1u);
                  });
  }
}

TEST_F(TestPlayViewers, OutsideTestPlayNeitherViewerShowsAnything) {
  eachPass_ = [&](int pass) {
    if (pass != 2) return;
    recording_ = true;
    ShowPictureViewer();
    ShowVariableViewer(true);
    recording_ = false;
    EXPECT_TRUE(shown_.empty());
  };
  ASSERT_EQ(RunGame("", 3).startUpResult, 0);
}

TEST_F(TestPlayViewers, TheVariableListingRunsInColumnsOverPages) {
  VariableViewerLayout layout;
  eachPass_ = [&](int pass) {
    if (pass != 2) return;
    g_MessageLanguage = 1;  // the catalogue's English
    g_VariableStore.WriteInt(2'000'000, 7);
    g_VariableStore.WriteInt(2'000'000 + 99, -12345);
    g_VariableStore.WriteString(3'000'001, nullptr, std::string(40, 'x'));
    layout = LayOutVariableViewer();
  };
  ASSERT_EQ(RunGame("Test_Of_Main", 3).startUpResult, 0);

  // Rows of the sets 0 to 9 (only set 0 has any), two strings, two system
  // values and one system string.
  EXPECT_EQ(layout.total, 100 + 2 + 2 + 1);
  EXPECT_EQ(layout.pageWidth, 640);
  std::vector<const VariableViewerItem*> entries, ends, headings;
  for (const VariableViewerItem& item : layout.items) {
    (item.kind == VariableViewerItem::kEntry ? entries : item.kind == VariableViewerItem::kPageEnd ? ends : headings)
        .push_back(&item);
  }
  ASSERT_EQ(entries.size(), 105u);
  ASSERT_EQ(headings.size(), 4u);
  EXPECT_EQ(headings[0]->text, "■Variables-----");
  EXPECT_EQ(headings[0]->y, 10);
  EXPECT_EQ(entries[0]->text, "■V0-00:    7(Apples)");
  EXPECT_EQ(entries[1]->text, "■V0-01:    0(Pears)");
  EXPECT_EQ(entries[99]->text, "■V0-99:-12345(×NoData)");
  // A column holds the lines above 452: 44 under the heading, then 46 from
  // the top; the third column would start at 640, so a page ends there.
  EXPECT_EQ(entries[43]->x, 0);
  EXPECT_EQ(entries[43]->y, 450);
  EXPECT_EQ(entries[44]->x, 320);
  EXPECT_EQ(entries[44]->y, 0);
  EXPECT_EQ(entries[89]->y, 450);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0]->entriesBefore, 0);
  EXPECT_EQ(ends[0]->entriesSoFar, 90);
  EXPECT_EQ(entries[90]->x, 0);
  EXPECT_EQ(entries[90]->y, 0) << "a new page goes on at the line the old one reached";
  EXPECT_EQ(ends[1]->entriesBefore, 90);
  EXPECT_EQ(ends[1]->entriesSoFar, 105);
  // The later sections, each with its heading.
  EXPECT_EQ(entries[100]->text, "●S00:(Hero)");
  EXPECT_EQ(entries[101]->text, "●S01:" + std::string(32, 'x') + "(Town)") << "a string is cut to 32 bytes";
  EXPECT_EQ(entries[102]->text.rfind("★Sys00:", 0), 0u);
  EXPECT_NE(entries[103]->text.find("(Keys)"), std::string::npos);
  EXPECT_EQ(entries[104]->text.rfind("※SysS00:", 0), 0u);
  EXPECT_EQ(entries[104]->section, 4);
  EXPECT_EQ(layout.items.back().kind, VariableViewerItem::kPageEnd);
}

// A game's own pictures, shown and moved by its event: an image, a string
// picture and a second image half way through a move.
TEST_F(TestPlayViewers, TheViewersShowAGamesPicturesAndVariables) {
  WriteGame(R"GAME(event 1 12 7 Painter
trigger 0
page
trigger 1
cmd 150 0 1 0 1 1 1 255 100 120 100 0 0 6579300 0 : Picture/Card.png
cmd 150 16416 2 0 1 1 1 255 300 200 100 0 0 6579300 0 : Hello\nworld
cmd 150 0 3 0 1 1 1 255 400 300 100 0 0 6579300 0 : Picture/Mark.png
cmd 150 1 3 40 0 0 1 128 500 360 150 0 0 6579300 0
cmd 173 -1 0
)GAME");
  // The pictures at pass 20, the variables over a later frame of the game.
  eachPass_ = [&](int pass) {
    if (pass == 19) {
      g_MessageLanguage = 1;  // the catalogue's English
      g_VariableStore.WriteInt(2'000'000, 120);
      g_VariableStore.WriteInt(2'000'001, -3);
      g_VariableStore.WriteString(3'000'000, nullptr, "Alice");
    }
    recording_ = pass == 20 || pass == 26;
    if (pass == 20) {
      Script({"0+200 tap CTRL"});
      ShowPictureViewer();
    }
    if (pass == 26) {
      Script({"0+200 tap Z", "1+200 tap Z"});
      ShowVariableViewer(true);
    }
    recording_ = false;
  };
  ASSERT_EQ(RunGame("Test_Of_Main", 27).startUpResult, 0);
  ASSERT_EQ(shown_.size(), 3u) << "one page of pictures, two of variables";
  EXPECT_EQ(shown_[0].Separators(), 3);
  // Picture 1 was drawn over (100, 120)-(140, 140): its mini-map box, at
  // a sixteenth beside the first entry (line 20), is outlined in red.
  EXPECT_EQ(shown_[0].At(506, 27), 0xFF6969u);
  EXPECT_EQ(shown_[0].At(508, 28), 0xFF6969u);
  EXPECT_NE(shown_[0].At(509, 29), 0xFF6969u);
  // The variable pages end with a thumb over the share each has shown.
  const auto thumbAt = [](const Shown& f, int x) { return (f.At(x, 475) & 0xFF) > 150 && (f.At(x, 475) >> 16) < 140; };
  EXPECT_TRUE(thumbAt(shown_[1], 100));
  EXPECT_FALSE(thumbAt(shown_[1], 600));
  EXPECT_TRUE(thumbAt(shown_[2], 600));
  EXPECT_FALSE(thumbAt(shown_[2], 100));
}

TEST_F(TestPlayViewers, TheVariableViewerTurnsOnDecideAndOnAHoldOfMoreThanThirtyPolls) {
  int endedMs = 0;
  RunInTestPlay(nullptr, [&] {
    // The press turns the first page; kept down, it turns the second (the
    // last) on the 31st poll that sees it held, counting the press.
    Script({"0+100 key Z down", "1+1000 key Z up"});
    ShowVariableViewer(true);
    endedMs = DxGetTickMs();
  });
  ASSERT_EQ(shown_.size(), 2u) << "two pages";
  EXPECT_LT(shown_[1].ms - shown_[0].ms, 100 + 2 * 17);
  const int held = endedMs - shown_[1].ms;
  EXPECT_GE(held, 29 * 16);
  EXPECT_LT(held, 30 * 16);
}

}  // namespace
}  // namespace narv
