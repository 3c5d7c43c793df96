// MIDI music through the external player: the set-up of the list, starts,
// fades by master volume, pauses and restarts; the calls are recorded by a
// stand-in player, and a last test plays through our own player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/basic_data.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "sound/midi_api.h"
#include "sound/sound_test_support.h"

namespace narv::test {
namespace {

// Drives background music that goes to an external MIDI player, and compares the calls that reach
// the player with exact lists. SetUp puts recording functions into g_MidiPlayerApi and writes a
// BGM list of MIDI and wave names; Play and UpdateFades on the sound manager then cause the calls.
// The records gather in one global, which tests clear in the middle to look at a single phase. The
// last test swaps the recorders for the functions of a loaded player and checks its status and its
// captured audio against the virtual clock.
struct PlayerCalls {
  std::vector<int> volumes;
  std::vector<std::string> calls;  // "play 1 3 0 0 5", "stop", "pause", "restart", "add 3"
  std::vector<float> tempos;
};
// Global because the player's interface is a table of plain function pointers, which carry no
// object to record into. SetUp renews it for each test.
PlayerCalls g_calls;

// Written in parameter order: option, item, start position, fade, key shift. The item is the list
// entry plus one, so entry 0 is played as item 1.
int RecPlay(int opt, int item, int start, int fade, int key) noexcept {
  g_calls.calls.push_back("play " + std::to_string(opt) + " " + std::to_string(item) + " " + std::to_string(start) +
                          " " + std::to_string(fade) + " " + std::to_string(key));
  return 0;
}
int RecStop(int) noexcept {
  g_calls.calls.push_back("stop");
  return 0;
}
int RecPause() noexcept {
  g_calls.calls.push_back("pause");
  return 0;
}
int RecRestart() noexcept {
  g_calls.calls.push_back("restart");
  return 0;
}
// Volumes and tempos have lists of their own, so the volume sent on update after update does not
// get between the calls that tests compare exactly.
int RecVolume(int v) noexcept {
  g_calls.volumes.push_back(v);
  return 0;
}
int RecTempo(float f) noexcept {
  g_calls.tempos.push_back(f);
  return 0;
}
int RecAdd(const void*, int, int, int item) noexcept {
  g_calls.calls.push_back("add " + std::to_string(item));
  return 0;
}

class MidiMusic : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    g_calls = PlayerCalls();
    midiAvailable_ = 1;
    g_MidiPlayerApi.play = &RecPlay;
    g_MidiPlayerApi.stop = &RecStop;
    g_MidiPlayerApi.pause = &RecPause;
    g_MidiPlayerApi.restart = &RecRestart;
    g_MidiPlayerApi.setMasterVolume = &RecVolume;
    g_MidiPlayerApi.setMasterTempo = &RecTempo;
    g_MidiPlayerApi.addListFromMemory = &RecAdd;
    // One note held for 1920 ticks, four quarters of 480, which is two seconds at MIDI's default
    // tempo and so outlasts the 300 ms of the last test.
    const auto song = fixture::MidiFileBytes(480, {{0, {0x90, 60, 100}}, {1920, {0x80, 60, 0}}});
    for (const char* n : {"song.mid", "tune.midi", "song.mid.ogg", "x.Mid", "loud.MID"}) WriteData(n, song);
    WriteData("wave.wav", SteadyWav(0.5f, 0, 44100));
    // In the numbers of a row, index 1 is the volume, 2 the tempo in percent and 3 the key shift.
    // Rows 0 and 1 go past the key limit on either side, and gone.mid has no file.
    SetLists({{"song.mid", {0, 100, 150, 30}},
              {"tune.midi", {0, 50, 0, -40}},
              {"song.mid.ogg"},
              {"x.Mid"},
              {"gone.mid"},
              {"wave.wav", {0, 100, 0, 0}},
              {"loud.MID", {0, 0, 0, 0}}},
             {}, {});
  }
  // One call of UpdateFades is one step of a fade, so a test counts fade lengths in these updates.
  void Updates(int n) {
    for (int i = 0; i < n; ++i) g_SoundManager.UpdateFades();
  }
};

TEST_F(MidiMusic, TheSetUpFlagsMidiNamesAndHandsTheSongsOver) {
  g_SoundManager.InitMidiAndFormats();
  const std::vector<int> flags(g_SoundManager.BgmMidiFlags.begin(), g_SoundManager.BgmMidiFlags.begin() + 7);
  // The flags are 1 for MIDI, 0 for other music and -1 for a MIDI name without its file. The name
  // alone decides: .mid, .midi and .MID count, but x.Mid and song.mid.ogg get 0 although they hold
  // the same song bytes.
  EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 0, -1, 0, 1}));
  EXPECT_EQ(g_calls.calls, (std::vector<std::string>{"add 1", "add 2", "add 7"}));
  ASSERT_EQ(reports_.size(), 1u) << "the missing MIDI file";
  EXPECT_NE(reports_[0].location.find("gone.mid"), std::string::npos);

  // Without the player the files are still checked, but nothing is handed over.
  g_calls = PlayerCalls();
  reports_.clear();
  midiAvailable_ = 0;
  // The reset clears the mark that the set-up has run, so the next call does the whole work again.
  g_SoundManager.Reset();
  g_SoundManager.InitMidiAndFormats();
  EXPECT_TRUE(g_calls.calls.empty());
  EXPECT_EQ(reports_.size(), 1u);
  // Without the player a MIDI entry is still noted as the current one in the system state, but the
  // manager does not go into its MIDI mode.
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  EXPECT_EQ(g_SystemState.sound.CurrentBgmEntry, 0);
  EXPECT_FALSE(g_SoundManager.BgmIsMidi);
}

TEST_F(MidiMusic, AStartSilencesSetsTempoAndPlaysTransposed) {
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  EXPECT_TRUE(g_SoundManager.BgmIsMidi);
  EXPECT_EQ(g_SoundManager.BgmHandle, 0);
  EXPECT_EQ(g_SoundManager.MidiListNumber, 1);
  ASSERT_FALSE(g_calls.volumes.empty());
  // The player is turned down to -127 before the song starts; the updates that follow bring it to
  // its real volume.
  EXPECT_EQ(g_calls.volumes.front(), -127);
  EXPECT_EQ(g_calls.tempos, (std::vector<float>{1.5f}));
  EXPECT_EQ(g_calls.calls.back(), "play 1 1 0 0 24") << "key shift 30 clamps to 24";
  EXPECT_EQ(g_SystemState.sound.CurrentBgmExtra, 0);
  g_SoundManager.Play(kSoundBgm, 1, 0, 2500, -1);
  EXPECT_EQ(g_calls.calls.back(), "play 1 2 2500 0 -24");
  EXPECT_FLOAT_EQ(g_calls.tempos.back(), 1.0f) << "tempo 0 is 100 percent";

  g_calls.calls.clear();
  g_SoundManager.Play(kSoundBgm, 1, 0, 0, -1);
  EXPECT_TRUE(g_calls.calls.empty()) << "the same entry without a position";
  g_SoundManager.Play(kSoundBgm, 1, 0, 3000, -1);
  // A start position turns the request for the playing entry into a stop and a new start. The key
  // shift passed here is 0, not the -24 of the first start.
  EXPECT_EQ(g_calls.calls, (std::vector<std::string>{"stop", "play 1 2 3000 0 0"}));
}

// The case table pairs two version numbers with two list volumes. A fade of 2 takes four updates:
// the first still sends the steady volume, then three steps follow. For version 210 at volume 100
// that is -6, -27, -48, -69, a drop of 21 a step; version 250 has twice the steady value, -12.
TEST_F(MidiMusic, FadesRunThroughTheMasterVolume) {
  struct Case {
    int version, listVolume;
    int steady;
    std::vector<int> fadeOut;
  } cases[] = {
      {250, 100, -12, {-12, -55, -97, -125}},
      {210, 100, -6, {-6, -27, -48, -69}},
      {250, 50, -76, {-76, -114, -135, -157}},
      {210, 50, -38, {-38, -59, -80, -101}},
  };
  for (const auto& c : cases) {
    g_BasicData.settings[15] = static_cast<int16_t>(c.version);
    lists_.rows[0][0].ints[1] = c.listVolume;
    // The song of the previous case must be stopped and faded out first, because a Play of the
    // entry already playing without a position is ignored.
    g_SoundManager.Stop(kSoundBgm);
    Updates(3);
    g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
    g_calls.volumes.clear();
    Updates(2);
    ASSERT_EQ(g_calls.volumes.size(), 2u);
    EXPECT_EQ(g_calls.volumes.back(), c.steady) << c.version << " " << c.listVolume;
    g_calls.volumes.clear();
    g_calls.calls.clear();
    // Entry -1 means no music, so this fades the current song out over 2 steps with nothing to
    // follow it.
    g_SoundManager.Play(kSoundBgm, -1, 2, 0, -1);
    Updates(4);
    EXPECT_EQ(g_calls.volumes, c.fadeOut) << c.version << " " << c.listVolume;
    EXPECT_EQ(g_calls.calls, (std::vector<std::string>{"stop"})) << "stopped at the end of the fade";
  }
}

TEST_F(MidiMusic, AtVolumeZeroThePlayerPausesUntilTheVolumeRises) {
  g_SystemState.sound.BgmVolumeSetting = 0;
  // Entry 6 has a list volume of 0 on top of the setting of 0, so the start itself already pauses
  // the player.
  g_SoundManager.Play(kSoundBgm, 6, 0, 0, -1);
  EXPECT_EQ(g_calls.calls.back(), "pause");
  EXPECT_TRUE(g_GameStateBlock.sound.MidiPaused);
  Updates(2);
  EXPECT_EQ(g_calls.calls.back(), "pause") << "no second pause";
  // A volume change through a system value: a new volume and a short fade.
  g_SystemState.sound.BgmVolumeSetting = 100;
  // The manager's own volume has to rise as well, since the row's volume is 0. Counter and length
  // are set to the same value, which puts the fade at its beginning.
  g_SoundManager.BgmVolume = 50;
  g_SoundManager.BgmFadeCounter = g_SoundManager.BgmFadeLength = 3;
  Updates(1);
  EXPECT_EQ(g_calls.calls.back(), "restart");
  EXPECT_FALSE(g_GameStateBlock.sound.MidiPaused);
}

TEST_F(MidiMusic, FromMidiToAWaveTheSongFadesOutAsTheWaveFadesIn) {
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  // Lets the song reach its steady volume, so that the fade recorded below begins at -12.
  Updates(3);
  g_calls = PlayerCalls();
  g_SoundManager.Play(kSoundBgm, 5, 2, 0, -1);
  EXPECT_FALSE(g_SoundManager.BgmIsMidi);
  EXPECT_TRUE(g_SoundManager.FadingBgmIsMidi);
  Updates(4);
  EXPECT_EQ(g_calls.volumes, (std::vector<int>{-12, -55, -97, -125}));
  EXPECT_EQ(g_calls.calls, (std::vector<std::string>{"stop"}));
  // The wave is a constant 0.5 on the first channel, so dividing the measured level by 0.5 leaves
  // the gain, which is turned back into a volume.
  EXPECT_EQ(VolumeOfGain(Level()[0] / 0.5f), 250);
}

// Returns the first soundfont found, or an empty string, on which the test skips itself. The
// error_code overload makes a path that cannot be examined count as absent instead of throwing.
std::string RealSoundfont() {
  for (const char* p : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

TEST_F(MidiMusic, AMidiBgmPlaysThroughOurPlayerOnTheClock) {
  const std::string font = RealSoundfont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI soundfont installed (fluid-soundfont-gm)";
  // Set for the load alone and removed straight after, so the variable does not leak into later
  // tests of the same process.
  setenv("NARV_SOUNDFONT", font.c_str(), 1);
  void* lib = SvcLoadMidiPlayer(dir_.Str().c_str());
  unsetenv("NARV_SOUNDFONT");
  ASSERT_NE(lib, nullptr);
  // Casts the address found by name to the type of the slot it fills, replacing the recorder that
  // SetUp put there.
  auto resolve = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(SvcMidiProc(lib, name));
  };
  MidiPlayerApi& api = g_MidiPlayerApi;
  resolve(api.openDevice, "GGS4OpenDevice");
  resolve(api.play, "GGS4Play");
  resolve(api.stop, "GGS4Stop");
  resolve(api.pause, "GGS4Pause");
  resolve(api.restart, "GGS4Restart");
  resolve(api.setMasterTempo, "GGS4SetMasterTempo");
  resolve(api.setMasterVolume, "GGS4SetMasterVolume");
  resolve(api.getPlayerStatus, "GGS4GetPlayerStatus");
  resolve(api.addListFromMemory, "GGS4AddListFromMemory");
  ASSERT_EQ(api.openDevice(-1, 0), 0);
  // Row 0 normally plays at 150 percent; at 100 the song runs at its own pace and its position can
  // be compared with the clock.
  lists_.rows[0][0].ints[2] = 100;
  g_SoundManager.Play(kSoundBgm, 0, 0, 0, -1);
  ASSERT_TRUE(g_SoundManager.BgmIsMidi);
  PlatformTest_CaptureAudio(true);
  // Thirty rounds of 10 ms make the 300 expected below. The updates are needed for the sound too,
  // since a start leaves the master volume at -127.
  for (int i = 0; i < 30; ++i) {
    g_SoundManager.UpdateFades();
    PlatformTest_AdvanceClock(10);
  }
  int32_t status[5] = {};
  ASSERT_EQ(api.getPlayerStatus(status, sizeof status), 0);
  EXPECT_EQ(status[0], 1) << "playing";
  EXPECT_NEAR(status[2], 300, 3) << "the position follows the virtual clock";
  float peak = 0;
  for (float v : PlatformTest_TakeCapturedAudio()) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.01f) << "the song is heard";
  g_SoundManager.Stop(kSoundBgm);
  g_SoundManager.UpdateFades();
  g_SoundManager.UpdateFades();
  api.getPlayerStatus(status, sizeof status);
  EXPECT_EQ(status[0], 0) << "stopped";
}

}  // namespace
}  // namespace narv::test
