// The sound command as the interpreter runs it, through the dispatcher.
#include <gtest/gtest.h>

#include "fixture/common_event_writer.h"
#include "commands/event_commands.h"
#include "interpreter/dispatcher.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "sound/sound_test_support.h"

namespace narv::test {
namespace {

class SoundCommandRun : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ResetInterpreterHost();
    ResetCommandTable();
    InstallEventCommands();
    WriteData("a.wav", SteadyWav(0.2f, 0.2f, 44100));
    SetLists({{"a.wav", {0, 100, 0, 0}}, {"a.wav", {0, 100, 0, 0}}}, {}, {});
  }
  void TearDown() override {
    ResetCommandTable();
    ResetInterpreterHost();
    SoundTest::TearDown();
  }
  void Run(const std::string& lines) {
    EventInterpreter in;
    in.StartOwnCommands(fixture::CommandsFromLines(lines + "\n-1"));
    g_CommandStepCounter = 0;
    in.ExecuteCommands();
  }
};

TEST_F(SoundCommandRun, APlayCommandStartsTheListRow) {
  // Play (operation 0) BGM (kind 0) row 1 with a 10-frame fade.
  Run("140 " + std::to_string(1 << 8) + " 10");
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 1);
  EXPECT_EQ(g_SoundManager.BgmFadeLength, 11);
  EXPECT_EQ(DxIsSoundPlaying(g_SoundManager.BgmHandle), 1);
  // Release everything not in use (operation 3) leaves the playing music.
  Run("140 3 0");
  EXPECT_NE(g_SoundManager.EntryHandles[kSoundBgm][1], 0);
}

}  // namespace
}  // namespace narv::test
