// Saves that hold any int32 in any 4-byte field of any part load into the
// running game and from the title, and play on: the frame code that reads
// those fields must be sound for every value they can hold. Run under the
// sanitizers, any overflow or bad access in the frames after a load ends
// the test.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "live_load/live_load_play.h"
#include "support/test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define NARV_SWEEP_NAMES_ON_DEATH 1
#endif
#endif

namespace narv::test {
namespace {

// The pictures are shown and their effects are over; the transition runs.
constexpr int kWarmUp = 12;
constexpr int kFrames = 20;

// The three values the sweep lays over a field: -1, the largest and the
// smallest int32, as their little-endian bytes.
constexpr std::array<std::array<uint8_t, 4>, 3> kValues{{
    {0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0x7F},
    {0x00, 0x00, 0x00, 0x80},
}};
constexpr std::array<const char*, 3> kValueNames{"-1", "INT32_MAX", "INT32_MIN"};

// The save being played, for the sanitizers' report to end with.
std::string& LoadNow() {
  static std::string name;
  return name;
}
void NoteLoad(const std::string& name) {
#ifdef NARV_SWEEP_NAMES_ON_DEATH
  static const bool installed = [] {
    __sanitizer_set_death_callback([] {
      if (!LoadNow().empty()) std::fprintf(stderr, "The report came while playing: %s\n", LoadNow().c_str());
    });
    return true;
  }();
  (void)installed;
#endif
  LoadNow() = name;
}

// One test takes a slice of a part's fields, loaded one way: the slices
// run side by side.
struct Sweep {
  SavePart part;
  LoadFrom from;
  size_t slice = 0, slices = 1;
};

std::string Name(const testing::TestParamInfo<Sweep>& info) {
  std::string name = kSavePartNames[info.param.part];
  for (char& ch : name) {
    if (ch == ' ') ch = '_';
  }
  if (info.param.slices > 1) name += "_" + std::to_string(info.param.slice + 1) + "_of_" + std::to_string(info.param.slices);
  return name + (info.param.from == LoadFrom::kTitle ? "_from_the_title" : "_over_the_running_game");
}

// The slices of each part: about 100 fields each.
std::vector<Sweep> Sweeps() {
  const std::array<std::pair<SavePart, size_t>, kSaveParts> slices{{
      {kMapPart, 2},
      {kSystemPart, 1},
      {kVariablesPart, 3},
      {kHeroPart, 2},
      {kPicturesPart, 8},
      {kVariableDbPart, 1},
  }};
  std::vector<Sweep> sweeps;
  for (const LoadFrom from : {LoadFrom::kRunningGame, LoadFrom::kTitle}) {
    for (const auto& [part, n] : slices) {
      for (size_t k = 0; k < n; ++k) sweeps.push_back({part, from, k, n});
    }
  }
  return sweeps;
}

class LiveLoadSweep : public PlatformTest, public testing::WithParamInterface<Sweep> {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(LiveLoadGameText(), game_, &error)) << error;
  }

  TempDir dir_;
  fixture::GameFolderWriter game_{dir_.Path() / "game"};
};

// The sweep finds the fields of every part where their readers take them:
// the second map's three layers of 6 x 5 cells, the eight pictures' records
// and the two tables of the variable database among them.
TEST_F(LiveLoadSweep, TheFieldsOfEveryPartAreFound) {
  std::array<size_t, kSaveParts> fields{};
  const MakeSaves count = [&](const BaseSave& base) {
    for (size_t p = 0; p < kSaveParts; ++p) {
      fields[p] = base.parts[p].words.size();
      std::printf("%s part: bytes %zu to %zu, %zu fields\n", kSavePartNames[p], base.parts[p].begin,
                  base.parts[p].end, fields[p]);
    }
    return std::vector<std::vector<uint8_t>>{};
  };
  ASSERT_TRUE(PlayLiveLoads(game_.Root().string(), kWarmUp, count, 0, {}).started);
  EXPECT_GT(fields[kMapPart], 3u * 6 * 5);
  EXPECT_GT(fields[kSystemPart], 60u);
  EXPECT_GT(fields[kVariablesPart], 100u) << "the sets of variables";
  EXPECT_GT(fields[kHeroPart], 40u);
  EXPECT_GT(fields[kPicturesPart], 8u * 90) << "eight pictures";
  EXPECT_GE(fields[kVariableDbPart], 1u + 2 * 6) << "the count and two tables";
}

// Every 4-byte field of the part, counts included: a count out of bounds
// makes a save that is refused, and that too must not fault.
TEST_P(LiveLoadSweep, EveryFourBytesOfThePartMayHoldAnyInt32) {
  const Sweep sweep = GetParam();
  std::vector<std::string> names;
  size_t fields = 0;
  const MakeSaves make = [&](const BaseSave& base) {
    std::vector<std::vector<uint8_t>> saves{base.bytes};
    names.push_back("the running game's own save");
    const BaseSave::Range& part = base.parts[sweep.part];
    const size_t n = part.words.size();
    for (size_t w = n * sweep.slice / sweep.slices; w < n * (sweep.slice + 1) / sweep.slices; ++w) {
      const size_t at = part.words[w];
      ++fields;
      for (size_t v = 0; v < kValues.size(); ++v) {
        std::vector<uint8_t> save = base.bytes;
        for (size_t i = 0; i < 4; ++i) save[at + i] = kValues[v][i];
        saves.push_back(std::move(save));
        names.push_back(std::string(kSavePartNames[sweep.part]) + " part, byte " + std::to_string(at - part.begin) +
                        ", value " + kValueNames[v]);
      }
    }
    return saves;
  };
  // A sanitizer report ends the process: it names the save it came in.
  const LiveLoadRun run = PlayLiveLoads(game_.Root().string(), kWarmUp, make, kFrames, {sweep.from},
                                        [&](size_t load) { NoteLoad(names[load]); });
  NoteLoad("");
  ASSERT_TRUE(run.started);
  EXPECT_GT(fields, 0u);
  ASSERT_EQ(run.outcomes.size(), names.size())
      << "the sweep stopped at " << (run.outcomes.size() < names.size() ? names[run.outcomes.size()] : "");
  EXPECT_EQ(run.outcomes[0], LoadOutcome::kPlayed) << "the unchanged save loads";
  std::array<size_t, 3> counts{};
  for (const LoadOutcome o : run.outcomes) ++counts[static_cast<size_t>(o)];
  std::printf("%s part: %zu fields, %zu saves: %zu loaded and played, %zu refused, %zu ended the game\n",
              kSavePartNames[sweep.part], fields, names.size(), counts[0], counts[1], counts[2]);
  EXPECT_GT(counts[0], 1u) << "changed saves load and play";
}

INSTANTIATE_TEST_SUITE_P(EveryPart, LiveLoadSweep, testing::ValuesIn(Sweeps()), Name);

}  // namespace
}  // namespace narv::test
