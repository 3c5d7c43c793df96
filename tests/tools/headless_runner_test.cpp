// Runs the narv-headless binary as a player would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixture/game_folder_writer.h"
#include "platform/gfx/image_decoders.h"
#include "support/test_support.h"
#include "tools/headless_run.h"
#include "tools/player_run.h"

namespace {

using narv::test::RunHeadless;
using narv::test::RunResult;

TEST(HeadlessRunner, RunsFramesAndCapturesTheBackBufferSize) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  const auto png = dir.Path() / "f.png";
  const RunResult r = RunHeadless("--frames 120 --capture 60:" + png.string() + " " + game.Root().string(), dir);
  EXPECT_EQ(r.code, 0) << r.err;
  const auto info = narv::test::ReadPngHeader(png);
  ASSERT_TRUE(info.ok);
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
}

TEST(HeadlessRunner, InputScriptCanCloseTheWindow) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  ASSERT_TRUE(game.Text("input.txt", "10 close\n"));
  const auto late = dir.Path() / "late.png";
  const RunResult r = RunHeadless("--input " + game.PathOf("input.txt").string() + " --capture 50:" + late.string() +
                              " " + game.Root().string(),
                          dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(late)) << "the run ended at frame 10";
}

TEST(HeadlessRunner, AFifoWhereGameDatShouldBeIsReportedNotWaitedOn) {
  narv::test::TempDir dir;
  const auto basic = dir.Path() / "game/Data/BasicData";
  std::filesystem::create_directories(basic);
  ASSERT_EQ(::mkfifo((basic / "Game.dat").c_str(), 0644), 0);
  const RunResult r = RunHeadless("--frames 5 " + (dir.Path() / "game").string(), dir);
  EXPECT_NE(r.code, 124) << "the run hung";
  EXPECT_NE(r.err.find("Data/BasicData/Game.dat was not found"), std::string::npos) << r.err;
}

TEST(HeadlessRunner, BadArgumentsAreUsageErrors) {
  narv::test::TempDir dir;
  for (const char* args : {"", "--frames x .", "--capture 5 .", "--bogus .", "/no/such/folder", "--draw some .", "--draw"}) {
    const RunResult r = RunHeadless(args, dir);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
  }
}

// A modal screen that the script has nothing left for ends the run after
// the bound: one line that names it, and the runner's exit code for it.
TEST(HeadlessRunner, AModalWaitThatNothingWillAnswerEndsTheRunAndSaysWhich) {
  struct Case {
    const char* tokens;
    const char* script;
    const char* wait;
  };
  const Case cases[] = {
      {"", "5 tap PRINT\n", "the screenshot notice"},
      {"Test_Of_Main", "5 tap F7\n", "the picture viewer"},
      {"Test_Of_Main", "5 tap F9\n", "the variable viewer"},
      {"Test_Of_Main", "5 tap F9\n900 tap Z\n", "the variable viewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
    ASSERT_TRUE(game.Text("input.txt", c.script));
    const RunResult r =
        RunHeadless("--frames 60 --input " + game.PathOf("input.txt").string() + " " + game.Root().string() + " " +
                        c.tokens,
                    dir);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(r.err, std::string("wait: ") + c.wait +
                         " still waited after 5 s of virtual time with no scripted input left for it; the run ends\n");
  }
}

// Scripted answers keyed by time after the frame a modal screen presents
// still reach it, and the run goes on to its last pass.
TEST(HeadlessRunner, ScriptedAnswersStillDismissTheModalScreens) {
  std::string turnPages;
  for (int frame = 7; frame < 40; ++frame) turnPages += std::to_string(frame) + "+100 tap Z\n";
  struct Case {
    const char* tokens;
    std::string script;
  };
  const Case cases[] = {
      {"", "5 tap PRINT\n7+100 tap ENTER\n"},
      {"Test_Of_Main", "5 tap F7\n7+100 tap CTRL\n"},
      {"Test_Of_Main", "5 tap F9\n" + turnPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
    ASSERT_TRUE(game.Text("input.txt", c.script));
    const auto last = dir.Path() / "last.png";
    const RunResult r = RunHeadless("--frames 60 --capture 60:" + last.string() + " --input " +
                                        game.PathOf("input.txt").string() + " " + game.Root().string() + " " +
                                        c.tokens,
                                    dir);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("wait:"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(last)) << "the run came to its last pass";
  }
}

// Paths on the runner's command line are the caller's, as a command-line
// tool's are, although the game runs in its own folder: nothing lands in
// the game's folder, whether it has a folder of that name or not.
TEST(HeadlessRunner, ItsFilesAreTheCallersWhereverTheGameRuns) {
  for (const bool gameHasOut : {false, true}) {
    SCOPED_TRACE(gameHasOut ? "the game has an out folder" : "the game has none");
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
    const auto run = dir.Path() / "run";
    std::filesystem::create_directories(run / "out");
    if (gameHasOut) std::filesystem::create_directories(game.PathOf("out"));
    std::ofstream(run / "in.txt") << "3 tap ENTER\n";
    const RunResult r =
        RunHeadless("--frames 20 --input in.txt --capture 10:out/c.png --audio out/a.wav ../game", dir, run.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(narv::test::ReadPngHeader(run / "out/c.png").ok);
    EXPECT_EQ(narv::test::ReadFile(run / "out/a.wav").substr(0, 4), "RIFF");
    if (gameHasOut) {
      EXPECT_TRUE(std::filesystem::is_empty(game.PathOf("out")));
    }
  }
}

}  // namespace

namespace {

// The demo game with its data folder packed into one encrypted, compressed
// archive whose key and extension come from a key file beside the game
// plays as the loose demo does: no box, exit code 0.
TEST(HeadlessRunner, TheDemoGamePackedIntoAnArchivePlays) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
  ASSERT_TRUE(narv::fixture::WriteDescription("archive Data.pak <<END\nfrom Data\nremove\ncompress both\nspan 1\n"
                                              "key Demo-Key\nEND\nkeyfile GameFile.narv 2 Demo-Key\n",
                                              game, &error))
      << error;
  ASSERT_FALSE(std::filesystem::exists(game.PathOf("Data")));
  const RunResult r = RunHeadless("--frames 90 " + game.Root().string(), dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("box:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
}

// The demo's start map on the captured frame: the wall, grass, the water
// autotile (in its second frame: the map has counted 30 frames, and the
// water changes every 20), the sand path, and a tree crown drawn over its
// trunk's row.
TEST(HeadlessRunner, TheDemoGameShowsItsMap) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
  const auto png = dir.Path() / "demo.png";
  const RunResult r = RunHeadless("--frames 30 --capture 30:" + png.string() + " " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  const std::string bytes = narv::test::ReadFile(png);
  const auto frame = narv::platform::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(frame);
  const auto rgb = [&](int x, int y) { return frame->Row(y)[x] & 0xFFFFFFu; };
  struct Spot {
    int tileX, tileY;
    uint32_t rgb;
  };
  const Spot spots[] = {{10, 0, 0x8C8C8C}, {1, 1, 0x4CA040}, {13, 3, 0x3A7ACA},
                        {10, 7, 0xD8C078}, {3, 3, 0x1B5E20}};
  for (const Spot& s : spots) {
    EXPECT_EQ(rgb(s.tileX * 32 + 16, s.tileY * 32 + 16), s.rgb) << s.tileX << "," << s.tileY;
  }
}

// A game that saves into slot 1 on every frame.
constexpr const char* kSavingGame = R"GAME(commonevents Data/BasicData/CommonEvent.dat <<END
event saver
start 3
cmd 220 0 1
END
)GAME";

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

TEST(HeadlessRunner, ACloseSignalEndsTheRunThroughTheGamesShutDown) {
  namespace fs = std::filesystem;
  for (const auto& c : narv::test::kCloseSignals) {
    SCOPED_TRACE(c.name);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteDescription(kSavingGame, game, &error)) << error;
    const fs::path first = dir.Path() / "first.png", never = dir.Path() / "never.png", wav = dir.Path() / "a.wav";
    // On the real clock, so the signal comes while the game plays and saves.
    narv::test::PlayerRun run({NARV_HEADLESS_BIN, "--realtime", "--frames", "100000000", "--capture",
                               "1:" + first.string(), "--capture", "100000000:" + never.string(), "--audio",
                               wav.string(), game.Root().string()},
                              dir.Path() / "stderr.txt");
    ASSERT_TRUE(run.Started());
    const fs::path save = game.PathOf("Save/SaveData01.sav");
    for (int i = 0; i < 3000 && !fs::exists(save) && run.Running(); ++i) usleep(20000);
    ASSERT_TRUE(fs::exists(save)) << run.Err();
    usleep(300000);
    run.Signal(c.signal);
    EXPECT_EQ(run.WaitForExit(), 0) << "the program's own exit code\n" << run.Err();
    for (const auto& f : fs::directory_iterator(game.PathOf("Save"))) {
      EXPECT_NE(f.path().filename().string().rfind(".narv-write-", 0), 0u) << "a save left half made: " << f.path();
    }
    EXPECT_TRUE(fs::exists(first)) << "the capture the run got to";
    EXPECT_FALSE(fs::exists(never));
    const std::string sound = narv::test::ReadFile(wav);
    ASSERT_GT(sound.size(), 44u) << "the sound as far as it got";
    EXPECT_EQ(sound.substr(0, 4), "RIFF");
    EXPECT_EQ(LittleEndian32(sound, 40), sound.size() - 44) << "the data's length is what was written";
  }
}

}  // namespace
