// A game that talks to the player, played to its end with scripted keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture/database_writer.h"
#include "fixture/game_folder_writer.h"
#include "platform/gfx/image_decoders.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

using narv::test::RunHeadless;
using narv::test::RunResult;

constexpr int32_t kVar = 2'000'000, kStr = 3'000'000;

std::string Id(int32_t id) { return std::to_string(id); }
// The option word of a choice: row count, cancel code, side-key bits.
std::string ChoiceWord(int count, int cancel, int flags = 0) {
  return std::to_string(count | (cancel << 4) | (flags << 8));
}
// V[n] := value (a literal, or a variable ID from 1,000,000 on).
std::string SetVar(int n, int32_t value, int indent = 0) {
  return "cmd 121 " + Id(kVar + n) + " " + Id(value) + " 0 0 @" + std::to_string(indent) + "\n";
}
std::string AddVar(int n, int32_t value) { return "cmd 121 " + Id(kVar + n) + " " + Id(value) + " 0 256\n"; }
// S[n] := text, or with `op` another string operation on it.
std::string Str(int n, const std::string& text, int op = 0, int indent = 0) {
  return "cmd 122 " + Id(kStr + n) + " " + std::to_string(op << 8) + " @" + std::to_string(indent) + " : " + text +
         "\n";
}

// The one event of the game, started by itself while V[0] is 0: a message,
// a choice shown with a message and chosen by keys, a choice cancelled, a
// choice left by a side key, a key read while waiting, a name typed, then
// two choices answered with the mouse, then the answers worked into a text
// and written to "result.txt".
std::string Game() {
  std::string e = "event talk\nstart 1 2\ncondition " + Id(kVar) + " 0\n";
  e += SetVar(5, 7);
  e += "cmd 101 : Hello, traveller \\v[5]! The road north is long and the night is cold.\n";
  e += "cmd 101 : Pick a colour\ncmd 102 " + ChoiceWord(3, 4) + " : Red|Green|Blue\n";
  e += "cmd 402 2 @0\n" + Str(0, "red", 0, 1) + "cmd 402 3 @0\n" + Str(0, "green", 0, 1) + "cmd 402 4 @0\n" +
       Str(0, "blue", 0, 1) + "cmd 421 4 @0\n" + Str(0, "none", 0, 1) + "cmd 499 @0\n";
  e += "cmd 102 " + ChoiceWord(2, 4) + " : Yes|No\n";
  e += "cmd 402 2 @0\n" + Str(1, "yes", 0, 1) + "cmd 402 3 @0\n" + Str(1, "no", 0, 1) + "cmd 421 4 @0\n" +
       Str(1, "cancelled", 0, 1) + "cmd 499 @0\n";
  e += "cmd 102 " + ChoiceWord(2, 1, 3) + " : Stay|Go\n";
  e += "cmd 402 2 @0\n" + SetVar(4, 1, 1) + "cmd 402 100 @0\n" + SetVar(4, 98, 1) + "cmd 402 101 @0\n" +
       SetVar(4, 99, 1) + "cmd 499 @0\n";
  e += "cmd 123 " + Id(kVar + 2) + " " + std::to_string(0x80 | 0x100) + "\n";
  e += SetVar(3, kVar + 2) + AddVar(3, 1);
  e += "cmd 101 : Your name?\ncmd 122 " + Id(kStr + 3) + " 3 20\n";
  // Mouse input on, the choice window centred on x 320.
  e += "cmd 121 9000073 1 0 0\ncmd 121 9000003 320 0 0\n";
  e += "cmd 102 " + ChoiceWord(3, 1) + " : One|Two|Three\n";
  e += "cmd 402 2 @0\n" + SetVar(6, 1, 1) + "cmd 402 3 @0\n" + SetVar(6, 2, 1) + "cmd 402 4 @0\n" + SetVar(6, 3, 1) +
       "cmd 499 @0\n";
  e += "cmd 102 " + ChoiceWord(2, 5) + " : Keep|Drop\n";
  e += "cmd 402 2 @0\n" + SetVar(7, 1, 1) + "cmd 421 5 @0\n" + SetVar(7, 5, 1) + "cmd 499 @0\n";
  e += Str(2, "\\s[0] \\s[1] \\v[4] \\v[2] \\v[3] \\s[3] \\v[6] \\v[7]");
  e += Str(2, "result.txt", 6);
  e += SetVar(0, 1);
  return "commonevents Data/BasicData/CommonEvent.dat <<END\n" + e + "END\n";
}

// Each key comes well after the window it answers is ready for it.
std::string Input() {
  std::string sweep;
  for (int i = 0; i <= 50; ++i) sweep += std::to_string(310 + i) + " mouse 320 " + std::to_string(100 + 4 * i) + " 0\n";
  return std::string() +
    "# the greeting closes; Red -> Green, chosen; the second choice cancelled;\n"
    "# the third left by the right key; the key the event waits for\n"
    "40 tap Z\n"
    "80 tap DOWN\n"
    "100 tap Z\n"
    "140 tap X\n"
    "180 tap RIGHT\n"
    "220 tap A\n"
    "# the name asked with a message and typed\n"
    "260 tap Z\n"
    "280 text Ada\n"
    "290 tap ENTER\n"
    "# the mouse passes down over the rows, the last it left is chosen with a\n"
    "# click beside the window; the next choice is cancelled by a right click\n" +
    sweep +
    "365 mouse 0 0 1\n366 mouse 0 0 0\n"
    "390 mouse 0 0 2\n391 mouse 0 0 0\n";
}

// Lit pixels in the lower part of a captured frame, where the message shows.
int MessageInk(const fs::path& png) {
  const std::string bytes = narv::test::ReadFile(png);
  auto image = narv::platform::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!image) return -1;
  int n = 0;
  for (int y = image->Height() / 2; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x)
      if ((image->Row(y)[x] & 0xFFFFFF) != 0) ++n;
  return n;
}

TEST(MessageGame, PlaysToTheEndWithScriptedKeysAndWritesItsAnswers) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  // Text colour 0 of the colour list is white.
  narv::fixture::DatabaseFile system = narv::fixture::MinimalSystemDatabase();
  system.types[12].fields = {{"red", false, 0, {}}, {"green", false, 0, {}}, {"blue", false, 0, {}}};
  system.types[12].rows = {{"255", "255", "255"}};
  ASSERT_TRUE(narv::fixture::WriteDatabase(game, "Data/BasicData/SysDataBase", system));
  ASSERT_TRUE(narv::fixture::WriteDescription(Game(), game, &error)) << error;
  ASSERT_TRUE(game.Text("input.txt", Input()));
  std::string captures;
  const std::vector<int> typing = {4, 8, 12, 16};
  for (int f : typing) captures += " --capture " + std::to_string(f) + ":" + (dir.Path() / (std::to_string(f) + ".png")).string();
  const RunResult r = RunHeadless("--frames 420 --input " + game.PathOf("input.txt").string() + captures + " " +
                                      game.Root().string(),
                                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("result.txt")), "green cancelled 99 130 131 Ada 3 5") << r.err;

  // The greeting is typed out: each captured frame shows more of it.
  int before = 0;
  for (int f : typing) {
    const int ink = MessageInk(dir.Path() / (std::to_string(f) + ".png"));
    EXPECT_GT(ink, before) << "frame " << f;
    before = ink;
  }
}

}  // namespace
