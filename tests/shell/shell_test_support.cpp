/*
 * Gives a test a fresh platform, reset subsystems and a minimal game on disk, then runs the player
 * on it inside the test process. SetUp saves the working directory and hands over to StartCase,
 * which a table test calls again for each case. RunGame closes the window from a frame-pass
 * observer and turns the program's exit into a result.
 */
#include "shell_test_support.h"

#include <cstdlib>
#include <fstream>

#include "catalogue/message_catalogue.h"
#include "state/game_state.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "shell/entry.h"
#include "shell/frame_rate.h"
#include "shell/input_state.h"
#include "shell/shell_globals.h"
#include "shell/debug_window.h"

namespace narv::test {
namespace {
void ResetEverything() {
  ResetAllSubsystems();
  // The observer can capture a test's locals, so it must not outlive the test.
  SetFramePassObserver(nullptr);
}
}  // namespace

void ShellTest::SetUp() {
  savedCwd_ = SvcGetCurrentDirectory();
  StartCase();
}

void ShellTest::StartCase() {
  PlatformTest::SetUp();
  SvcSetCurrentDirectory(savedCwd_.c_str());
  SvcSetExeFolder("");
  ResetEverything();
  // Games use MIDI by default: give them a soundfont, so the player loads.
  const auto soundfont = dir_.Path() / "soundfont.sf2";
  std::ofstream(soundfont) << "RIFF";
  setenv("NARV_SOUNDFONT", soundfont.c_str(), 1);
  ASSERT_TRUE(fixture::WriteMinimalGame(game_));
}

void ShellTest::TearDown() {
  SvcSetCurrentDirectory(savedCwd_.c_str());
  SvcSetExeFolder("");
  unsetenv("NARV_SOUNDFONT");
  ResetEverything();
  PlatformTest::TearDown();
}

ShellTest::RunResult ShellTest::RunGame(const std::string& commandLine, int passes) {
  RunResult r;
  InstallThrowingExitHook();
  SetFramePassObserver([this, passes](int pass) {
    // The hooks run before the window is closed, so they work even with passes = 1.
    if (pass == 1 && duringPlay_) duringPlay_();
    if (eachPass_) eachPass_(pass);
    if (pass >= passes) PlatformTest_CloseWindow();
  });
  Invocation inv;
  inv.gameFolder = game_.Root().string();
  inv.commandLine = commandLine;
  testing::internal::CaptureStderr();
  try {
    r.startUpResult = RunPlayer(inv);
  } catch (const ExitCalled& e) {
    r.exited = true;
    r.exitCode = e.code;
  }
  r.stderrText = testing::internal::GetCapturedStderr();
  SvcSetCurrentDirectory(savedCwd_.c_str());
  return r;
}

}  // namespace narv::test
