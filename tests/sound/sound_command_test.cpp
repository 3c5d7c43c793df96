// The sound event command's decoding and the manager calls it makes.
#include "sound/sound_command.h"

#include <gtest/gtest.h>

#include "state/game_state.h"
#include "platform/dx.h"
#include "sound/sound_test_support.h"

namespace narv::test {
namespace {

// Packs the command's first argument: the operation in bits 0 to 3, the kind in 4 to 7, the row in
// 8 to 23 and the naming from bit 24. Row 1 of the BGM with the rest 0 is 1 << 8 = 256. Naming 0
// takes the row from here, 1 from a later int and 2 from the file name.
int32_t Option(int operation, int kind, int row, int naming) {
  return operation | (kind << 4) | (row << 8) | (naming << 24);
}

class SoundCommand : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    WriteData("a.wav", SteadyWav(0.2f, 0.2f, 44100));
    SetLists({{"a.wav", {0, 100, 0, 0}}, {"a.wav", {0, 100, 0, 0}}}, {{"a.wav"}}, {{"a.wav"}});
  }
  // Variables 1000 + n hold n; other values are literals.
  void Run(std::vector<int32_t> ints, std::string name = "") {
    // The command's code goes in front, so the option is int 1, the fade int 2, the row int 3 and
    // the start int 4.
    ints.insert(ints.begin(), 140);
    RunSoundCommand({ints, [](int32_t v) { return v >= 1000 ? v - 1000 : v; }, [name] { return name; }});
  }
};

TEST_F(SoundCommand, RowsComeFromTheOptionAVariableOrAName) {
  Run({Option(0, kSoundBgm, 1, 0), 0});
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 1);
  Run({Option(0, kSoundBgm, 0, 1), 0, 1000});
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 0) << "the row from the variable";
  // Both own rows already hold this file, yet the name is put into the first spare row, row 2.
  Run({Option(0, kSoundBgm, 0, 2), 0, 0, 0, 0, 0, 0}, "a.wav");
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, g_GameStateBlock.sound.SoundEntryCount[kSoundBgm]) << "a spare row";
  EXPECT_EQ(g_SoundManager.BgmVolume, 100) << "volume 0 reads as 100";
  // This name is a command rather than a file: it ends the music and frees the loaded sounds.
  Run({Option(0, kSoundBgm, 0, 2), 0, 0, 0, 0, 0, 0}, "INITIALIZE");
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, -1);
  EXPECT_EQ(DxGetSoundHandleCount(), 0);
}

TEST_F(SoundCommand, FadeStartAndTheSeOption) {
  // 1060 and 1250 are read as variables and give 60 and 250; the fade of 60 makes 61 steps.
  Run({Option(0, kSoundBgm, 0, 0), 1000 + 60, 0, 1000 + 250});
  EXPECT_EQ(g_SoundManager.BgmFadeLength, 61);
  EXPECT_NEAR(static_cast<double>(DxGetSoundPosition(g_SoundManager.BgmHandle)), 250, 2) << "int 4 is the start";
  Run({Option(0, kSoundBgm, 0xFFFF, 0), 30});
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, -1) << "row 65535 stops";
  EXPECT_EQ(g_SoundManager.BgmFadeLength, 31);
  // The option for effects is int 7, the eighth counted with the command's code.
  Run({Option(0, kSoundSe, 0, 0), 0, 0, 0, 0, 0, 7});
  ASSERT_EQ(g_SoundManager.SeQueueOptions.size(), 1u);
  EXPECT_EQ(g_SoundManager.SeQueueOptions[0], 7);
  Run({Option(0, kSoundSe, 0, 0), 0, 0, 0});
  EXPECT_EQ(g_SoundManager.SeQueueOptions.back(), 0) << "no eighth int: option 0";
}

TEST_F(SoundCommand, PreloadReleaseAndTheRowThatIsNoSound) {
  Run({Option(1, kSoundSe, 0, 0), 0});
  const int h = g_SoundManager.EntryHandles[kSoundSe][0];
  EXPECT_NE(h, 0);
  // Row -1 comes through int 3, so the sound loaded above must survive this release.
  Run({Option(2, kSoundSe, 0, 1), 0, -1});
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundSe][0], h) << "releasing the row -1 does nothing";
  Run({Option(2, kSoundSe, 0, 0), 0});
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundSe][0], 0);
  Run({Option(0, kSoundBgm, 0, 1), 0, -2});
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, -1) << "row -2 plays nothing";
  // Operation 1 loads without playing, so the sound is not in use when operation 3 releases.
  Run({Option(1, kSoundBgm, 0, 0), 0});
  Run({Option(3, kSoundBgm, 0, 0), 0});
  EXPECT_EQ(g_SoundManager.EntryHandles[kSoundBgm][0], 0) << "release everything not in use";
}

}  // namespace
}  // namespace narv::test
