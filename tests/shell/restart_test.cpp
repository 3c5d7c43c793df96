/*
 * Checks how the program starts itself again: which arguments the new process gets, and that a
 * restart through the interpreter's shell host launches a replacement and then exits with code 0.
 * The fixture works in a temporary folder and changes process-wide state (current directory,
 * launch arguments, exe folder), which its tear-down puts back. A small shell script takes the
 * place of the restarted program and leaves files that are read once that process has ended.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/interpreter_host.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "shell/restart.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"
#include "support/test_support.h"

namespace narv {
namespace {

class RestartTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    ResetAllSubsystems();
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    std::filesystem::create_directories(dir_.Path() / "games/one");
    // The trailing slash matters: game_ is compared as text with the new process's first argument.
    game_ = (dir_.Path() / "games/one").string() + "/";
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
  }
  void TearDown() override {
    SetLaunchArguments({});
    SvcSetExeFolder("");
    // A non-fatal failure, so the resets below still run.
    if (::chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_;
    ResetAllSubsystems();
    test::PlatformTest::TearDown();
  }

  test::TempDir dir_;
  std::string old_, game_;
};

TEST_F(RestartTest, TheNewProcessNamesTheGameFolderAbsolutely) {
  // Recognised where the program started, before it enters the game folder.
  SetLaunchArguments({"games/one", "-x"});
  EXPECT_TRUE(LaunchNamesGameFolder());
  SetLaunchArguments({"-x", "games/one"});
  EXPECT_FALSE(LaunchNamesGameFolder());

  const struct {
    std::vector<std::string> launch;
    bool namesFolder;
    std::vector<std::string> expected;
    const char* why;
  } cases[] = {
      {{"games/one", "-x", "a b"}, true, {game_, "-x", "a b"}, "a relative game folder"},
      {{"-x", "games/one"}, false, {"-x", "games/one"}, "no game folder: the tokens as they stand"},
      {{}, false, {}, "no arguments"},
  };
  for (const auto& c : cases) EXPECT_EQ(RestartArguments(c.launch, c.namesFolder, game_), c.expected) << c.why;
}

// The restart command's shell steps: the settings written, the game folder
// entered, the program started again with its arguments, this one ended
// with code 0.
TEST_F(RestartTest, ARestartWritesTheSettingsAndStartsTheProgramAgain) {
  const std::filesystem::path program = dir_.Path() / "stand-in.sh";
  // The script names its output files after its own path. One line per argument shows that "x;y"
  // arrives whole instead of being split by a shell.
  std::ofstream(program) << "#!/bin/sh\npwd > \"$0.cwd\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
  ::chmod(program.c_str(), 0755);
  PlatformTest_SetRestartProgram(program.string());
  test::InstallThrowingExitHook();
  SetLaunchArguments({"games/one", "Test_Play", "x;y"});
  g_Shell.exeFolder = game_;
  SvcSetExeFolder(game_);
  ASSERT_EQ(DxSetGraphMode(32, 24, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  ConnectShellToInterpreter();

  // Stays -1 if RestartProgram returns without exiting.
  int code = -1;
  try {
    CurrentInterpreterShellHost().RestartProgram();
  } catch (const test::ExitCalled& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 0);
  // The wait must come before the reads, since the script writes both files while it runs.
  const int status = PlatformTest_WaitRestarted();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(test::ReadFile(program.string() + ".args"), game_ + "\nTest_Play\nx;y\n");
  std::string cwd = test::ReadFile(program.string() + ".cwd");
  if (!cwd.empty() && cwd.back() == '\n') cwd.pop_back();
  // Compares the folders themselves, so a symbolic link in the temporary path does no harm.
  EXPECT_TRUE(std::filesystem::equivalent(cwd, game_)) << "started in the game folder, not in " << cwd;
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(game_) / "Game.ini"));
  EXPECT_TRUE(std::filesystem::equivalent(SvcGetCurrentDirectory(), game_));
}

}  // namespace
}  // namespace narv
