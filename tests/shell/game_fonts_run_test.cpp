// A font the game's archive holds, over a whole run: it is decoded once,
// at its registration, and read from what that decoding gave through the
// start, a live load, the return to the title and every clear of the
// message fonts, each followed by text drawn in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/archive_reader.h"
#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "interpreter/variable_store.h"
#include "message/message_resources.h"
#include "platform/dx_text.h"
#include "platform/testing.h"
#include "platform/text/fonts.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"
#include "state/game_state.h"

namespace narv {
namespace {

constexpr int32_t kRequest = 2'000'000;  // V[0]: 2 saves to slot 1, 1 loads it

// Font slot 0 names the packed font's face; the start map shows a string
// picture in it.
const std::string kGame =
    fixture::SmallGameHeadText("Packed font", "string 3 DejaVu Sans\n",
                               "event Save slot 1\nstart 1 2\ncondition 2000000 2\n"
                               "cmd 121 2000000 0 0 0\ncmd 220 0 1\n"
                               "event Load slot 1\nstart 1 2\ncondition 2000000 1\n"
                               "cmd 121 2000000 0 0 0\ncmd 220 1 1\n") +
    R"GAME(map Data/MapData/Start.mps <<END
name Start
size 20 15
event 1 12 7 Painter
trigger 0
page
trigger 1
cmd 150 16416 1 0 1 1 1 255 300 200 100 0 0 6579300 0 : \f[40]Hg
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + fixture::SmallGameTailText() +
    // A save holds the variable database only when it has a type.
    "database Data/BasicData/CDataBase <<END\ntype Stock\nfield int count\nrow 5\nEND\n";

class PackedGameFont : public test::ShellTest {
 protected:
  // The game in Data.narv, the font alone coded: every whole decode the run
  // counts is the font's.
  void WriteGame() {
    const std::string font = test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(kGame, game_, &error)) << error;
    ASSERT_TRUE(game_.Bytes("Data/Font.ttf", std::vector<uint8_t>(font.begin(), font.end())));
    ASSERT_TRUE(fixture::WriteDescription(
        "archive Data.narv <<END\nfrom Data\nremove\ncompress none\ncompress both *.ttf\nEND\n", game_, &error))
        << error;
    ASSERT_FALSE(std::filesystem::exists(game_.PathOf("Data/Font.ttf")));
  }
  void Script(const std::string& text) {
    const auto path = dir_.Path() / "input.txt";
    std::ofstream(path) << text;
    std::string error;
    ASSERT_TRUE(PlatformTest_LoadInputScript(path.c_str(), &error)) << error;
  }
};

// Makes the message font of slot 0 as the message texts do and draws with
// it: the font must come from the packed file. False when it does not.
bool DrawInTheGameFont() {
  const int handle = g_MessageResources.GetFontHandle(0, 24, 5, 0, 0);
  const platform::Font* font = platform::FontOf(handle);
  if (!font || std::filesystem::path(font->FilePath()).filename() != "Font.ttf") return false;
  // Characters not drawn before in this size, so their outlines are read.
  static int next = 0;
  const std::string text = std::string(1, static_cast<char>('A' + next++ % 26)) + "bcdefgh";
  return DxDrawStringWithFont(0, 0, text.c_str(), 0xFFFFFF, handle, 0, 0) == 0;
}

TEST_F(PackedGameFont, IsDecodedOnceForTheWholeRun) {
  WriteGame();
  Script("60 tap F12\n");
  const uint64_t before = ArchiveStream::WholeDecodes().load();
  std::vector<std::string> steps;
  int stage = 0, at = 0;
  auto step = [&](const char* what) {
    steps.push_back(std::string(what) + ": " + std::to_string(ArchiveStream::WholeDecodes().load() - before) +
                    (DrawInTheGameFont() ? "" : " (not drawn in the game's font)"));
  };
  eachPass_ = [&](int pass) {
    switch (stage) {
      case 0:
        if (pass < 10) return;
        step("start");
        g_VariableStore.WriteInt(kRequest, 2);
        stage = 1, at = pass;
        return;
      case 1:
        if (pass < at + 5) return;
        g_SystemState.saveLoadResult = 0;
        g_VariableStore.WriteInt(kRequest, 1);
        stage = 2, at = pass;
        return;
      case 2:
        if (pass < at + 5) return;
        steps.push_back(g_SystemState.saveLoadResult == 1 ? "loaded" : "not loaded");
        step("live load");
        stage = 3;
        return;
      case 3:
        if (g_Shell.resetHistory != 1) return;
        stage = 4, at = pass;
        return;
      case 4:
        if (pass < at + 5) return;
        step("title");
        for (int i = 0; i < 3; ++i) {
          g_MessageResources.ClearFontHandles();
          step("cleared");
        }
        stage = 5;
        PlatformTest_CloseWindow();
        return;
      default:
        return;
    }
  };
  const RunResult r = RunGame("", 400);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_EQ(steps, (std::vector<std::string>{"start: 1", "loaded", "live load: 1", "title: 1", "cleared: 1",
                                             "cleared: 1", "cleared: 1"}))
      << r.stderrText;
}

}  // namespace
}  // namespace narv
