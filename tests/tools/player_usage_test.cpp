// The player binary asked for its usage: it prints it and exits 0 without
// taking the current folder for a game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/test_support.h"

namespace narv {
namespace {

namespace fs = std::filesystem;

TEST(PlayerUsage, HelpAndVersionPrintTheUsageAndTouchNoFolder) {
  for (const char* first : {"--help", "--version"}) {
    SCOPED_TRACE(first);
    test::TempDir dir;
    const fs::path out = dir.Path() / "out", folder = dir.Path() / "folder";
    fs::create_directories(folder);
    // Headless, so a player that took the folder for a game shows its box
    // on standard error instead of a window.
    const std::string cmd = "cd " + folder.string() + " && NARV_BACKEND=headless " + std::string(NARV_PLAYER_BIN) +
                            " " + first + " 2>" + (out / "stderr.txt").string();
    fs::create_directories(out);
    const test::CommandResult run = test::RunCommand(cmd, 60000);
    EXPECT_TRUE(run.Ok()) << "exit 0";
    const std::string& text = run.out;
    for (const char* part : {"usage: narv-player [GAME_FOLDER] [TOKEN...]", "Test_Of_Main", "Use_Debug_Window",
                             "-f FOLDER"}) {
      EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
    }
    EXPECT_EQ(test::ReadFile(out / "stderr.txt"), "") << "no box";
    EXPECT_TRUE(fs::is_empty(folder)) << "no Game.ini, no log, nothing in the current folder";
  }
}

}  // namespace
}  // namespace narv
