// Headless games that end while they hold things the program must let go
// of at exit: music, background sound and sound effects played by file
// name (one of them a file that holds no sound), and an open text input.
// Each ends as cleanly as a game that holds nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"
#include "tools/director_game.h"

namespace {

// The sound command by file name: play (operation 0) of kind 0 BGM, 1 BGS
// or 2 SE, no fade, from the start, volume and tempo 100.
std::string PlayByName(int kind, const std::string& name) {
  const int32_t option = (2 << 24) | (kind << 4);
  return "cmd 140 " + std::to_string(option) + " 0 0 0 100 100 0 : " + name + "\n";
}

std::string Game(const std::string& commands) {
  return narv::test::DirectorGameHead("Sounds by name") + commands + R"GAME(cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
sound Data/Sound/rain.wav wav frames=44100 hz=220
bytes Data/Sound/broken.wav 52 49 46 46 00 00 00 00 4E 4F 50 45
)GAME" + narv::fixture::SmallGameTailText();
}

// Whether a 16-bit WAV holds any sample that is not silence.
bool HasSound(const std::string& wav) {
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    if (wav[i] != 0 || wav[i + 1] != 0) return true;
  }
  return false;
}

TEST(GameExit, EndsWithCodeZeroWhileSoundsByNamePlay) {
  struct Case {
    std::string commands;
    const char* what;
  } cases[] = {
      {PlayByName(0, "Sound/tune.wav") + PlayByName(1, "Sound/rain.wav") + PlayByName(2, "Sound/broken.wav"),
       "music and background sound by name still playing, a sound effect whose file holds no sound"},
      {PlayByName(2, "Sound/tune.wav") + PlayByName(2, "Sound/tune.wav") + PlayByName(0, "Sound/tune.wav") +
           PlayByName(1, "Sound/tune.wav"),
       "one file on two spare rows of the sound effects, and as music and background sound at once"},
  };
  for (const auto& c : cases) {
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteDescription(Game(c.commands), game, &error)) << error;
    const std::filesystem::path audio = dir.Path() / "mixed.wav";
    const narv::test::RunResult r =
        narv::test::RunHeadless("--frames 30 --audio " + audio.string() + " " + game.Root().string(), dir);
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.err;
    EXPECT_TRUE(HasSound(narv::test::ReadFile(audio))) << c.what << ": the sounds did play";
    EXPECT_TRUE(std::filesystem::exists(game.PathOf("Game.ini"))) << c.what;
  }
}

TEST(GameExit, EndsWithCodeZeroWhileATextInputIsOpen) {
  // S[1] takes what the player types, at most 20 characters; nobody types,
  // so the input is still open when the run ends.
  const std::string commands = "cmd 122 3000001 3 20\n";
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(Game(commands), game, &error)) << error;
  const narv::test::RunResult r = narv::test::RunHeadless("--frames 30 " + game.Root().string(), dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
}

}  // namespace
