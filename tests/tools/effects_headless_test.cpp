// Headless games whose event starts effects with the effect command: a
// tinted and a flashing picture beside an untouched one, the map view
// zoomed about a point, and a map event tinted and shaken. The captured
// frames show each effect on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"
#include "tools/director_game.h"

namespace {

using narv::test::FramePixels;
using narv::test::RunHeadless;
using narv::test::RunResult;

// A 20 x 15 map of grass with one grey tile at (12, 9), a grey statue
// without a shadow (event 2) at tile (10, 7), and event 1 running `commands` as the game
// starts.
std::string Game(const std::string& commands) {
  return narv::test::DirectorGameHead("Effects") + commands + R"GAME(cmd 173 -1 0
event 2 10 7 Statue
graphic CharaChip/Statue.png
pagebytes 255 0 0
END
)GAME" R"GAME(image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Card.png <<END
size 40 40
colours 808080
END
image Data/CharaChip/Statue.png <<END
size 96 128
colours 808080
END
)GAME" + narv::fixture::SmallGameTailText();
}

constexpr uint32_t kGrass = 0x4CA040, kGrey = 0x808080, kTile = 0xA0A0A0;

// Runs the game for `frames` frames and reads every captured frame (index
// n is frame n; 0 stays empty).
std::vector<FramePixels> Play(const std::string& commands, int frames) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  EXPECT_TRUE(narv::fixture::WriteDescription(Game(commands), game, &error)) << error;
  std::string args = "--frames " + std::to_string(frames + 1);
  for (int n = 1; n <= frames; ++n) {
    args += " --capture " + std::to_string(n) + ":" + (dir.Path() / (std::to_string(n) + ".png")).string();
  }
  const RunResult r = RunHeadless(args + " " + game.Root().string(), dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  std::vector<FramePixels> out(static_cast<size_t>(frames) + 1);
  for (int n = 1; n <= frames; ++n) {
    out[static_cast<size_t>(n)] = narv::test::ReadPngPixels(dir.Path() / (std::to_string(n) + ".png"));
    EXPECT_FALSE(out[static_cast<size_t>(n)].Empty()) << n;
  }
  return out;
}

int Red(uint32_t c) { return static_cast<int>(c >> 16 & 255); }
int Green(uint32_t c) { return static_cast<int>(c >> 8 & 255); }

// Three grey cards at (40, 40), (120, 40) and (200, 40): the first takes a
// red tone at once, the second a white flash over 30 frames, the third
// nothing.
TEST(EffectsGame, ATintedAndAFlashingPictureBesideAnUntouchedOne) {
  const std::string show = " 0 1 1 1 255 %X 40 100 0 0 6579300 0 : Picture/Card.png\n";
  std::string commands;
  for (int n = 1; n <= 3; ++n) {
    std::string line = "cmd 150 0 " + std::to_string(n) + show;
    line.replace(line.find("%X"), 2, std::to_string(40 + 80 * (n - 1)));
    commands += line;
  }
  commands += "cmd 290 16 0 1 1 0 -60 -60\n";     // picture 1: tone (100, 70, 70)
  commands += "cmd 290 0 30 2 2 200 200 200\n";   // picture 2: flash (200, 200, 200) over 30 frames
  const std::vector<FramePixels> f = Play(commands, 45);
  int f0 = -1;
  for (int n = 1; n < 10 && f0 < 0; ++n) {
    if (f[static_cast<size_t>(n)].At(220, 60) == kGrey) f0 = n;
  }
  ASSERT_GE(f0, 1) << "the untouched card shows within the first frames";

  // The tone keeps red and lowers green and blue: 128 x 102 / 255.
  for (int k : {0, 20, 40}) {
    if (f0 + k > 45) continue;
    SCOPED_TRACE(f0 + k);
    const uint32_t tinted = f[static_cast<size_t>(f0 + k)].At(60, 60);
    EXPECT_EQ(Red(tinted), 0x80);
    EXPECT_NEAR(Green(tinted), 51, 2);
    EXPECT_EQ(tinted & 255, static_cast<uint32_t>(Green(tinted)));
  }
  // The flash starts white, stays white while the light it adds is half
  // of it or more, and fades back to the card's grey as it runs out.
  EXPECT_EQ(f[static_cast<size_t>(f0)].At(140, 60), 0xFFFFFFu);
  EXPECT_EQ(f[static_cast<size_t>(f0 + 12)].At(140, 60), 0xFFFFFFu);
  int previous = 256;
  for (int k = 16; k <= 28; k += 4) {
    const int level = Red(f[static_cast<size_t>(f0 + k)].At(140, 60));
    EXPECT_LT(level, previous) << "frame " << f0 + k;
    previous = level;
  }
  EXPECT_EQ(f[static_cast<size_t>(f0 + 30)].At(140, 60), kGrey);
  EXPECT_EQ(f[static_cast<size_t>(f0 + 10)].At(220, 60), kGrey) << "the third card is untouched";
}

// A zoom to 200 % about (320, 240): the grey tile at pixels (384..415,
// 288..319) lands on (448..511, 336..399).
TEST(EffectsGame, TheEffectCommandZoomsTheMapView) {
  const std::vector<FramePixels> f = Play("cmd 180 10\ncmd 290 2 0 0 0 320 240 200\n", 20);
  EXPECT_EQ(f[5].At(400, 300), kTile);
  EXPECT_EQ(f[5].At(480, 370), kGrass);
  EXPECT_EQ(f[20].At(400, 300), kGrass);
  EXPECT_EQ(f[20].At(450, 338), kTile);
  EXPECT_EQ(f[20].At(509, 397), kTile);
  EXPECT_EQ(f[20].At(514, 370), kGrass);
}

// The statue's leftmost column on the row through its middle, -1 when none
// of its pixels is there; `match` tells its colour.
template <typename Match>
int StatueLeft(const FramePixels& f, Match match) {
  for (int x = 250; x < 420; ++x) {
    if (match(f.At(x, 230))) return x;
  }
  return -1;
}

// The statue is tinted red over 60 frames and shaken 8 pixels sideways
// without end, a swing every 4 frames.
TEST(EffectsGame, ACharacterIsTintedAndShaken) {
  const std::vector<FramePixels> f = Play("cmd 180 5\ncmd 290 1 60 2 0 100 -100 -100\ncmd 290 17 4 2 0 8 0 100000\n", 40);
  const auto grey = [](uint32_t c) { return c == kGrey; };
  const auto reddish = [](uint32_t c) { return Red(c) > Green(c) + 40 && (c & 255) == static_cast<uint32_t>(Green(c)); };
  const int still = StatueLeft(f[3], grey);
  ASSERT_GE(still, 0) << "the statue stands grey before the effects";
  int minLeft = 1000, maxLeft = -1000, tinted = 0;
  for (int n = 12; n <= 40; ++n) {
    const int left = StatueLeft(f[static_cast<size_t>(n)], reddish);
    if (left < 0) continue;
    ++tinted;
    minLeft = std::min(minLeft, left);
    maxLeft = std::max(maxLeft, left);
  }
  EXPECT_EQ(tinted, 29) << "red on every frame while the tint lasts";
  EXPECT_EQ(maxLeft - still, 8) << "it swings out to the amplitude on one side";
  EXPECT_EQ(still - minLeft, 8) << "and on the other";
}

}  // namespace
