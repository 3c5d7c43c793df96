/*
 * Gives each sound test its own game folder and a fresh sound state, and measures what the mixer
 * puts out. SetUp moves the process into a temporary folder, resets the globals and installs the
 * in-memory lists; TearDown undoes this. Tests then write files, set lists, step the manager and
 * read levels. All of it works on globals and on the process's working directory, so tests of this
 * kind cannot share a process at the same time.
 */
#include "sound/sound_test_support.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "data/basic_data.h"
#include "data/data_reset.h"
#include "data/data_report.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "sound/midi_api.h"

namespace narv::test {

void SoundTest::SetUp() {
  PlatformTest::SetUp();
  char buf[4096];
  oldCwd_ = ::getcwd(buf, sizeof buf) ? buf : "/";
  std::filesystem::create_directories(dir_.Path() / "Data");
  // The data folder path is relative, so files are found only while the process stands in the
  // temporary folder.
  ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
  ASSERT_EQ(DxInit(), 0);
  ResetDataGlobals();
  ResetGameStateGlobals();
  ResetSoundGlobals();
  g_BasicData.settings[15] = 250;
  g_RunSettings = RunSettings();
  // This is a reference into g_RunSettings, so it must be set after the assignment above, which
  // would overwrite it.
  dataFolderPath_ = "Data/";
  SetErrorReporter(&reporter_);
  g_MidiPlayerApi = MidiPlayerApi();
  SetSoundLists(&lists_);
  SetLists({}, {}, {});
}

void SoundTest::TearDown() {
  ResetSoundGlobals();
  g_RunSettings = RunSettings();
  g_MidiPlayerApi = MidiPlayerApi();
  // The reporter is a member of the fixture and must not stay installed after it is gone.
  SetErrorReporter(nullptr);
  ResetDataGlobals();
  ResetGameStateGlobals();
  // A failure is only noted here, so the base class still gets its TearDown.
  if (::chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
  PlatformTest::TearDown();
}

void SoundTest::SetLists(std::vector<ListRow> bgm, std::vector<ListRow> bgs, std::vector<ListRow> se) {
  std::vector<ListRow>* given[3] = {&bgm, &bgs, &se};
  for (int k = 0; k < 3; ++k) {
    // The count is taken before the spare rows are added: three given rows make a count of 3 and
    // 13 rows, with 3 to 12 spare.
    g_GameStateBlock.sound.SoundEntryCount[k] = static_cast<int>(given[k]->size());
    g_GameStateBlock.sound.SpareRowCursor[k] = 0;
    given[k]->resize(given[k]->size() + 10);
    lists_.rows[k] = *given[k];
  }
  // A new manager forgets the handles of the earlier lists, so set the lists before playing
  // anything.
  g_SoundManager = SoundManager();
  g_SoundManager.ResizeEntryTables();
}

void SoundTest::WriteData(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream f(dir_.Path() / "Data" / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void SoundTest::Frame() {
  g_SoundManager.UpdateFades();
  PlatformTest_AdvanceClock(16);
}

// Measuring moves the clock, so playing sounds advance by `ms` with each call. If nothing was
// captured, both levels are 0.
std::array<float, 2> SoundTest::Level(int ms) {
  PlatformTest_CaptureAudio(true);
  PlatformTest_TakeCapturedAudio();
  PlatformTest_AdvanceClock(ms);
  const std::vector<float> s = PlatformTest_TakeCapturedAudio();
  if (s.size() < 2) return {0, 0};
  return {s[s.size() - 2], s[s.size() - 1]};
}

std::vector<uint8_t> SteadyWav(float left, float right, int frames) {
  fixture::WavLayout layout;
  layout.channels = 2;
  layout.bits = 32;
  layout.isFloat = true;
  layout.samples.resize(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    layout.samples[i * 2] = left;
    layout.samples[i * 2 + 1] = right;
  }
  return fixture::WavBytes(layout);
}

int VolumeOfGain(float gain) {
  if (gain <= 0) return 0;
  // Inverts gain = (volume / 255) ^ 2.5, since 20 / 50 = 1 / 2.5. A gain of about 0.952 gives 250.
  return static_cast<int>(std::lround(255.0 * std::pow(gain, 20.0 / 50.0)));
}

}  // namespace narv::test
