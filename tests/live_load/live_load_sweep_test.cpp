// Saves that hold any int32 in a field of the system, hero or picture part
// load into the running game and play on: the frame code that reads those
// fields must be sound for every value they can hold. Run under the
// sanitizers, any overflow or bad access in the frames after the load ends
// the test.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "live_load/live_load_play.h"
#include "support/test_support.h"

namespace narv::test {
namespace {

constexpr int kWarmUp = 10;  // the picture is shown and the music plays
constexpr int kFrames = 60;

// The three values the sweep lays over a field: -1, the largest and the
// smallest int32, as their little-endian bytes.
constexpr std::array<std::array<uint8_t, 4>, 3> kValues{{
    {0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0x7F},
    {0x00, 0x00, 0x00, 0x80},
}};

class LiveLoadSweep : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(LiveLoadGameText(), game_, &error)) << error;
  }

  TempDir dir_;
  fixture::GameFolderWriter game_{dir_.Path() / "game"};
};

TEST_F(LiveLoadSweep, EveryFourBytesOfTheSystemHeroAndPicturePartsMayHoldAnyInt32) {
  // Every 4-byte field of the three parts, counts included: a count out of
  // bounds makes a save that is refused, and that too must not fault.
  std::vector<std::string> names;
  size_t fields[3] = {0, 0, 0};
  const MakeSaves sweep = [&](const BaseSave& base) {
    std::vector<std::vector<uint8_t>> saves{base.bytes};
    names.push_back("the running game's own save");
    const BaseSave::Range parts[3] = {base.system, base.player, base.pictures};
    const char* partNames[3] = {"system", "hero", "picture"};
    for (int p = 0; p < 3; ++p) {
      for (const size_t at : parts[p].words) {
        ++fields[p];
        for (size_t v = 0; v < kValues.size(); ++v) {
          std::vector<uint8_t> save = base.bytes;
          for (size_t i = 0; i < 4; ++i) save[at + i] = kValues[v][i];
          saves.push_back(std::move(save));
          names.push_back(std::string(partNames[p]) + " part, byte " + std::to_string(at - parts[p].begin) +
                          ", value " + std::to_string(v));
        }
      }
    }
    return saves;
  };
  const LiveLoadRun run = PlayLiveLoads(game_.Root().string(), kWarmUp, sweep, kFrames);
  ASSERT_TRUE(run.started);
  EXPECT_GT(fields[0], 60u) << "the system part";
  EXPECT_GT(fields[1], 40u) << "the hero part";
  EXPECT_GT(fields[2], 40u) << "the picture part holds the shown picture";
  ASSERT_EQ(static_cast<size_t>(run.played), names.size())
      << "the game ended after " << (run.played < static_cast<int>(names.size()) ? names[run.played] : "");
  ASSERT_FALSE(run.loaded.empty());
  EXPECT_TRUE(run.loaded[0]) << "the unchanged save loads";
  size_t loaded = 0;
  for (const bool l : run.loaded) loaded += l ? 1 : 0;
  EXPECT_GT(loaded, names.size() / 2) << "most of the changed saves load and play";
}

}  // namespace
}  // namespace narv::test
