// A headless game that asks the player for a text: the typed letters and
// what the input method composes show where the system values put them, in
// the colours of the system database, until Enter confirms the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

using narv::test::FramePixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

constexpr uint32_t kTextRgb = 0xFAC814;   // colour row 10
constexpr uint32_t kCaretRgb = 0x00C85A;  // colour row 11, its red given as -30
constexpr int kTextX = 120, kTextY = 300;

// Started by itself while V[0] is 0: the input's place and plain glyphs
// through system values 40 to 42, a string input into S[3], then S[3]
// written to "typed.txt".
const std::string kGame = R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event ask
start 1 2
condition 2000000 0
cmd 121 9000040 120 0 0
cmd 121 9000041 300 0 0
cmd 121 9000042 0 0 0
cmd 122 3000003 3 20
cmd 122 3000002 0 : \s[3]
cmd 122 3000002 1536 : typed.txt
cmd 121 2000000 1 0 0
END
)GAME";

// Typed letters, a composition, its commit (the Enter that commits it is
// the input method's), then the Enter that confirms.
const std::string kInput = R"(20 text Hello
40 compose kana
60 text KANA
60 compose
60 tap ENTER
80 tap ENTER
)";

struct Ink {
  int count = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  int longestRun = 0;  // the longest horizontal run of the colour
};
Ink InkOf(const FramePixels& f, uint32_t rgb) {
  Ink ink;
  for (int y = 0; y < f.height; ++y) {
    int run = 0;
    for (int x = 0; x < f.width; ++x) {
      if (f.At(x, y) != rgb) {
        run = 0;
        continue;
      }
      ink.longestRun = std::max(ink.longestRun, ++run);
      ++ink.count;
      ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
    }
  }
  return ink;
}

TEST(KeyInputGame, TheTypedTextAndTheCompositionShowAtTheirPlaceUntilEnterConfirms) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  narv::fixture::DatabaseFile system = narv::fixture::MinimalSystemDatabase();
  system.types[12].fields = {{"red", false, 0, {}}, {"green", false, 0, {}}, {"blue", false, 0, {}}};
  system.types[12].rows.assign(13, {"255", "255", "255"});
  system.types[12].rows[10] = {"250", "200", "20"};
  system.types[12].rows[11] = {"-30", "200", "90"};
  system.types[12].rows[12] = {"16", "32", "48"};
  ASSERT_TRUE(narv::fixture::WriteDatabase(game, "Data/BasicData/SysDataBase", system));
  ASSERT_TRUE(narv::fixture::WriteDescription(kGame, game, &error)) << error;
  ASSERT_TRUE(game.Text("input.txt", kInput));
  const std::vector<int> shots = {10, 30, 50, 70, 90};
  std::string captures;
  for (int f : shots) captures += " --capture " + std::to_string(f) + ":" + (dir.Path() / (std::to_string(f) + ".png")).string();
  const RunResult r = RunHeadless("--frames 100 --input " + game.PathOf("input.txt").string() + captures + " " +
                                      game.Root().string(),
                                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("typed.txt")), "HelloKANA");

  std::vector<FramePixels> frames;
  for (int f : shots) {
    frames.push_back(narv::test::ReadPngPixels(dir.Path() / (std::to_string(f) + ".png")));
    ASSERT_FALSE(frames.back().Empty()) << f;
  }
  const FramePixels &empty = frames[0], &typed = frames[1], &composing = frames[2], &committed = frames[3],
                    &closed = frames[4];

  // Open but empty: only the caret, at the place.
  EXPECT_EQ(InkOf(empty, kTextRgb).count, 0);
  const Ink emptyCaret = InkOf(empty, kCaretRgb);
  ASSERT_GT(emptyCaret.count, 0) << "the caret shows while the input is open";
  EXPECT_GE(emptyCaret.x0, kTextX);
  EXPECT_LE(emptyCaret.x0, kTextX + 2);
  EXPECT_GE(emptyCaret.y0, kTextY);

  // "Hello" in row 10's colour from the place on, the caret after it.
  const Ink text = InkOf(typed, kTextRgb);
  ASSERT_GT(text.count, 30);
  EXPECT_GE(text.x0, kTextX);
  EXPECT_LT(text.x0, kTextX + 8);
  EXPECT_GE(text.y0, kTextY);
  EXPECT_LT(text.y1, kTextY + 40);
  const Ink caret = InkOf(typed, kCaretRgb);
  EXPECT_GT(caret.x0, text.x1);

  // The composition follows the text, underlined, and the caret moves
  // with it.
  const Ink compose = InkOf(composing, kTextRgb);
  EXPECT_GT(compose.x1, text.x1 + 20);
  EXPECT_GE(compose.longestRun, compose.x1 - text.x1 - 4) << "the underline spans the composition";
  EXPECT_GT(InkOf(composing, kCaretRgb).x0, compose.x1 - 3);
  EXPECT_LT(text.longestRun, compose.longestRun);

  // Committed: the text goes on, no underline, and the input still waits.
  const Ink after = InkOf(committed, kTextRgb);
  EXPECT_GT(after.x1, text.x1 + 20);
  EXPECT_LT(after.longestRun, compose.longestRun);
  EXPECT_GT(InkOf(committed, kCaretRgb).count, 0) << "the input method's Enter did not confirm";

  // Confirmed: the input is gone from the screen.
  EXPECT_EQ(InkOf(closed, kTextRgb).count, 0);
  EXPECT_EQ(InkOf(closed, kCaretRgb).count, 0);
}

// Started by itself while V[0] is 0: after 10 frames and again 20 frames
// later, fingers 0, 1 and 2 of the touch screen (x, y, id of the first; x,
// y of the second; x of the third) go into a file.
const std::string kTouchGame = R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event touch
start 1 2
condition 2000000 0
cmd 180 10
cmd 123 2000001 1537 0
cmd 123 2000002 1538 0
cmd 123 2000003 1539 0
cmd 123 2000004 1537 1
cmd 123 2000005 1538 1
cmd 123 2000006 1537 2
cmd 122 3000002 0 : \v[1] \v[2] \v[3] \v[4] \v[5] \v[6]
cmd 122 3000002 1536 : first.txt
cmd 180 20
cmd 123 2000001 1537 0
cmd 123 2000002 1538 0
cmd 123 2000003 1539 0
cmd 123 2000004 1537 1
cmd 123 2000005 1538 1
cmd 123 2000006 1537 2
cmd 122 3000002 0 : \v[1] \v[2] \v[3] \v[4] \v[5] \v[6]
cmd 122 3000002 1536 : second.txt
cmd 121 2000000 1 0 0
END
)GAME";

TEST(KeyInputGame, ScriptedFingersAreWhatTheTouchInputReads) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  ASSERT_TRUE(narv::fixture::WriteDescription(kTouchGame, game, &error)) << error;
  // The second finger is off the screen's right and top edges; the first
  // one lifts between the two reads.
  ASSERT_TRUE(game.Text("input.txt", "3 touch 7 100 50\n3 touch 9 700 -20\n20 touch 7 up\n"));
  const RunResult r =
      RunHeadless("--frames 60 --input " + game.PathOf("input.txt").string() + " " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("first.txt")), "100 50 7 640 0 -1");
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("second.txt")), "640 0 9 -1 -1 -1");
}

}  // namespace
