/*
 * Tests the replay record, which keeps polled input as two parallel lists, a code and a value for
 * each entry. A code is a run length, with the input mask as its value, or a marker such as the
 * starting seed or a seed check. Recording gathers equal polls into a pending run that must be
 * closed before the entries are complete. Playback walks the entries and counts the runs down in
 * place, so a record plays once. Its reports go through a settable function that the fixture turns
 * into a list, and seed checks compare with the shared random source.
 */
#include "shell/replay_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "shell/random_source.h"
#include "shell/shell_globals.h"
#include "support/test_support.h"
#include "support/hand_bytes.h"

namespace narv {
namespace {

struct Report {
  bool flush;
  std::string message, location, detail;
};

// The eight flags a playback step writes, in the order of the mask's bits. Mask() folds them back
// into one byte, so a step can be compared with the poll that was recorded.
struct Flags {
  uint8_t f[8] = {9, 9, 9, 9, 9, 9, 9, 9};  // not 0 or 1, so every write shows
  uint8_t Mask() const { return ReplayInputMask(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); }
};

class ReplayRecordTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetAllSubsystems();
    // The function captures the fixture, so TearDown has to unset it before the fixture goes away.
    SetReplayReportFunction([this](bool flush, std::string m, std::string l, std::string d) {
      reports.push_back({flush, std::move(m), std::move(l), std::move(d)});
    });
  }
  void TearDown() override {
    SetReplayReportFunction(nullptr);
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }

  static Flags Step(ReplayRecord& r) {
    Flags out;
    r.PlaybackStep(out.f[0], out.f[1], out.f[2], out.f[3], out.f[4], out.f[5], out.f[6], out.f[7]);
    return out;
  }

  std::vector<Report> reports;
};

TEST_F(ReplayRecordTest, FreshRecordHoldsTheSeedMarker) {
  RandomSource(2, 424242);
  const ReplayRecord r;
  EXPECT_EQ(r.codes, std::vector<uint8_t>{kReplaySeedMarker});
  EXPECT_EQ(r.values, std::vector<int32_t>{424242});
  EXPECT_EQ(r.runMask, 0);
  EXPECT_EQ(r.runCount, 0);
  EXPECT_EQ(r.playPosition, 0);
  EXPECT_EQ(r.playedFrames, 0);
  EXPECT_EQ(RandomSource(1), 424242) << "building a record draws nothing";
}

TEST_F(ReplayRecordTest, InputMaskBitOrder) {
  EXPECT_EQ(ReplayInputMask(1, 0, 0, 0, 0, 0, 0, 0), 0x01);
  EXPECT_EQ(ReplayInputMask(0, 1, 0, 0, 0, 0, 0, 0), 0x02);
  EXPECT_EQ(ReplayInputMask(0, 0, 1, 0, 0, 0, 0, 0), 0x04);
  EXPECT_EQ(ReplayInputMask(0, 0, 0, 1, 0, 0, 0, 0), 0x08);
  EXPECT_EQ(ReplayInputMask(0, 0, 0, 0, 1, 0, 0, 0), 0x10);
  EXPECT_EQ(ReplayInputMask(0, 0, 0, 0, 0, 1, 0, 0), 0x20);
  EXPECT_EQ(ReplayInputMask(0, 0, 0, 0, 0, 0, 1, 0), 0x40);
  EXPECT_EQ(ReplayInputMask(0, 0, 0, 0, 0, 0, 0, 1), 0x80);
  EXPECT_EQ(ReplayInputMask(1, 1, 1, 1, 1, 1, 1, 1), 0xFF);
}

TEST_F(ReplayRecordTest, RecordingMakesRunsOfAtMost240) {
  struct Hold {
    uint8_t mask;
    int polls;
  };
  struct Case {
    const char* what;
    std::vector<Hold> holds;
    std::vector<uint8_t> codes;  // after the seed marker, once the run is closed
    std::vector<int32_t> values;
  };
  // A run closes when the mask changes or when it reaches 240 polls, so 500 polls of 0x11 become
  // 240, 240 and a pending 20 that the first poll of 0x02 closes. A new record already stands in a
  // run of mask 0 and length 0, so seven idle polls at the start make one run of 7.
  const Case cases[] = {
      {"500 equal polls: 240, 240, then 20 once the input changes",
       {{0x11, 500}, {0x02, 1}},
       {240, 240, 20, 1},
       {0x11, 0x11, 0x11, 0x02}},
      {"exactly 240 polls close themselves; the change adds no empty run",
       {{0x08, 240}, {0x01, 3}},
       {240, 3},
       {0x08, 0x01}},
      {"no input from the start continues the empty run", {{0x00, 7}, {0x10, 2}}, {7, 2}, {0x00, 0x10}},
      {"every change closes the run before it", {{1, 1}, {2, 1}, {1, 1}, {0, 2}}, {1, 1, 1, 2}, {1, 2, 1, 0}},
      {"nothing recorded closes to nothing", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RandomSource(2, 99);
    ReplayRecord r;
    for (const Hold& h : c.holds) {
      for (int i = 0; i < h.polls; ++i) r.RecordPoll(h.mask);
    }
    // The last hold is still pending here; without this its run would be missing from the entries.
    r.CloseRun();
    std::vector<uint8_t> codes = c.codes;
    std::vector<int32_t> values = c.values;
    codes.insert(codes.begin(), kReplaySeedMarker);
    values.insert(values.begin(), 99);
    EXPECT_EQ(r.codes, codes);
    EXPECT_EQ(r.values, values);
    EXPECT_EQ(r.runMask, 0);
    EXPECT_EQ(r.runCount, 0);
  }
}

TEST_F(ReplayRecordTest, CloseRunStartsAFreshRunWithNoInput) {
  ReplayRecord r(ReplayRecord::NoEntries{});
  r.RecordPoll(0x04);
  r.RecordPoll(0x04);
  r.CloseRun();
  r.CloseRun();  // nothing pending: appends nothing
  // Closing set the mask back to 0, so this idle poll begins a run of its own and does not
  // lengthen the 0x04 one.
  r.RecordPoll(0x00);
  r.CloseRun();
  EXPECT_EQ(r.codes, (std::vector<uint8_t>{2, 1}));
  EXPECT_EQ(r.values, (std::vector<int32_t>{0x04, 0x00}));
}

TEST_F(ReplayRecordTest, PlayingARunConsumesIt) {
  ReplayRecord r(ReplayRecord::NoEntries{});
  r.codes = {kReplaySeedMarker, 3, 2};
  r.values = {5, 0x21, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Step(r).Mask(), 0x21);
  }
  EXPECT_EQ(r.codes[1], kReplayPlayedRun);
  const Flags idle = Step(r);
  for (uint8_t f : idle.f) EXPECT_EQ(f, 0) << "a run without input clears all flags";
  // The run of 3 has been counted down to 0, the code of a played run, and one of the 2 idle polls
  // is used up, leaving 1.
  EXPECT_EQ(r.codes, (std::vector<uint8_t>{kReplaySeedMarker, 0, 1}));
  EXPECT_EQ(r.playedFrames, 4);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(g_Shell.replay.finished, 0);
}

TEST_F(ReplayRecordTest, EachMaskBitSetsItsFlag) {
  for (int bit = 0; bit < 8; ++bit) {
    SCOPED_TRACE(bit);
    ReplayRecord r(ReplayRecord::NoEntries{});
    r.codes = {1};
    r.values = {1 << bit};
    const Flags out = Step(r);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out.f[i], i == bit ? 1 : 0) << "flag " << i;
  }
}

TEST_F(ReplayRecordTest, MarkersAndUnknownCodesAreSteppedOver) {
  ReplayRecord r(ReplayRecord::NoEntries{});
  // One step passes the first six entries without using up a poll, then plays the run of 249 at
  // index 6 and leaves 248. Had one of the codes 252 to 255 been played, the mask would read 0x7F.
  r.codes = {kReplaySeedMarker, 0, 252, 253, 254, 255, 249};
  r.values = {1, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x40};
  EXPECT_EQ(Step(r).Mask(), 0x40) << "codes up to 249 play as runs";
  EXPECT_EQ(r.playPosition, 6);
  EXPECT_EQ(r.codes[6], 248);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ReplayRecordTest, SeedChecksAreComparedFromEntryTen) {
  struct Case {
    const char* what;
    size_t checkAt;
    bool reported;
  };
  const Case cases[] = {
      {"entry 9 is never compared", 9, false},
      {"entry 10 is compared", 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    RandomSource(2, 5000);
    ReplayRecord r(ReplayRecord::NoEntries{});
    // Filler of played runs, which playback steps over, puts the check exactly at index checkAt. A
    // single step then passes filler and check and plays the run of 1 behind them.
    r.codes.assign(c.checkAt, kReplayPlayedRun);
    r.values.assign(c.checkAt, 0);
    r.codes.push_back(kReplaySeedCheck);
    r.values.push_back(6000);
    r.codes.push_back(1);
    r.values.push_back(0x10);
    EXPECT_EQ(Step(r).Mask(), 0x10) << "playback goes on past a failed check";
    ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_TRUE(reports[0].flush);
      EXPECT_EQ(reports[0].message, "Random seed differs: saved=6000 current=5000");
      EXPECT_EQ(reports[0].location, "");
      EXPECT_EQ(reports[0].detail, "");
    }
  }
}

TEST_F(ReplayRecordTest, RunningOutEndsTheReplay) {
  ReplayRecord r(ReplayRecord::NoEntries{});
  r.codes = {kReplaySeedMarker, 1};
  r.values = {3, 0x01};
  Step(r);
  const Flags past = Step(r);
  for (uint8_t f : past.f) EXPECT_EQ(f, 0);
  EXPECT_EQ(g_Shell.replay.finished, 1);
  EXPECT_EQ(r.playedFrames, 2);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].flush);
  EXPECT_EQ(reports[0].message, "The replay data has ended");
}

// A game that draws random numbers between polls: the recorded inputs come
// back poll for poll from the same seed, and the seed checks written along
// the way hold.
TEST_F(ReplayRecordTest, RecordedInputReplaysWithItsSeedChecks) {
  // Draws one to four numbers by the mask's low two bits, so a mask played back with other low
  // bits would also put the seed out of step.
  auto draws = [](uint8_t mask) {
    for (int i = 0; i <= (mask & 3); ++i) RandomSource(0);
  };
  std::vector<uint8_t> polls;
  // The mask changes every 7 polls through 0, 0x13, 0x26, 0x39 and 0x4C, and the last 40 polls of
  // each 300 add 0x80; the largest sum, 0xCC, still fits the byte.
  for (int i = 0; i < 1200; ++i) polls.push_back(static_cast<uint8_t>((i / 7 % 5) * 0x13 + (i % 300 < 260 ? 0 : 0x80)));

  RandomSource(2, 20260101);
  ReplayRecord recorded;
  for (size_t i = 0; i < polls.size(); ++i) {
    recorded.RecordPoll(polls[i]);
    draws(polls[i]);
    if (i % 100 == 99) {
      // The pending run is closed first, so that the check stands behind the polls whose draws it
      // covers. The first 100 polls make 15 runs after the seed marker, which puts their check at
      // entry 16, late enough to be compared.
      recorded.CloseRun();
      recorded.codes.push_back(kReplaySeedCheck);
      recorded.values.push_back(RandomSource(1));
    }
  }
  recorded.CloseRun();
  ASSERT_GE(recorded.codes.size(), 30u) << "seed checks beyond entry ten take part";

  // Playing uses up the runs, so the shell gets a copy and recorded stays whole for the second
  // playback below.
  g_Shell.replay.record = recorded;
  g_Shell.replay.active = 1;
  RandomSource(2, 12345);  // the game runs on meanwhile
  RandomSource(2, g_Shell.replay.record.values[0]);
  for (size_t i = 0; i < polls.size(); ++i) {
    ASSERT_EQ(Step(g_Shell.replay.record).Mask(), polls[i]) << "poll " << i;
    draws(polls[i]);
  }
  EXPECT_TRUE(reports.empty()) << reports.front().message;
  // This step walks past the check written after the last poll before it runs out of entries, so
  // the single report expected below also shows that this check held.
  Step(g_Shell.replay.record);
  EXPECT_EQ(g_Shell.replay.finished, 1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(static_cast<size_t>(g_Shell.replay.record.playedFrames), polls.size() + 1);

  // One draw too many shows at the next compared check.
  reports.clear();
  g_Shell.replay.record = recorded;
  g_Shell.replay.finished = 0;
  RandomSource(2, g_Shell.replay.record.values[0]);
  RandomSource(0);
  for (size_t i = 0; i < 100; ++i) {
    Step(g_Shell.replay.record);
    draws(polls[i]);
  }
  // The 101st step is the one that reaches the first check, at entry 16; the extra draw has
  // shifted the seed by then.
  Step(g_Shell.replay.record);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message.rfind("Random seed differs: saved=", 0), 0u) << reports[0].message;
}

// Save bytes as the reader expects them, put into the save stream.
class SaveBytes {
 public:
  SaveBytes& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  SaveBytes& Int32(uint32_t v) {
    test::PutLe32(bytes_, v);
    return *this;
  }
  // Bytes of earlier save parts, already read when the record's turn comes.
  SaveBytes& EarlierPart(size_t n) {
    // start_ becomes the length so far, so this has to come before the record's own bytes in the
    // chain; bytes added earlier would be skipped by the reader.
    bytes_.insert(bytes_.end(), n, 0xEE);
    start_ = static_cast<int>(bytes_.size());
    return *this;
  }
  // A reader over the bytes, standing after the earlier parts.
  SaveReader Reader() const {
    SaveReader in(bytes_);
    in.Seek(start_);
    return in;
  }

 private:
  std::vector<uint8_t> bytes_;
  int start_ = 0;
};

TEST_F(ReplayRecordTest, ReadSave) {
  struct Case {
    const char* what;
    SaveBytes bytes;
    bool ok;
    std::vector<uint8_t> codes;
    std::vector<int32_t> values;
    int endPos;
  };
  const std::vector<uint8_t> keptCodes = {kReplaySeedMarker, 3};
  const std::vector<int32_t> keptValues = {77, 0x10};
  // A save holds a flag byte, a 32-bit count, then the entries: a code byte and a value of one
  // byte for a run, four for a seed marker or seed check. The case of narrow and wide values so
  // ends at 1 + 4 + 2 + 5 + 2 + 5 = 19. An entry takes at least 2 bytes, so a count of 2 with 2
  // bytes left is refused before the old entries are touched, with the position still at the
  // count. Once a count is accepted the old entries are gone, and a later failure leaves a partial
  // list.
  const Case cases[] = {
      {"flag 0 leaves the record", SaveBytes().Byte(0).Int32(2), true, keptCodes, keptValues, 1},
      {"any flag but 1 leaves the record", SaveBytes().Byte(2), true, keptCodes, keptValues, 1},
      {"no flag byte fails", SaveBytes(), false, keptCodes, keptValues, 0},
      {"a count of 0 empties the record", SaveBytes().Byte(1).Int32(0), true, {}, {}, 5},
      {"narrow and wide values",
       SaveBytes().Byte(1).Int32(4).Byte(240).Byte(0xC8).Byte(kReplaySeedMarker).Int32(0xFFFFFFF9).Byte(0).Byte(7).Byte(
           kReplaySeedCheck).Int32(123456),
       true,
       {240, kReplaySeedMarker, 0, kReplaySeedCheck},
       {200, -7, 7, 123456},
       19},
      {"reading starts where the stream stands",
       SaveBytes().EarlierPart(3).Byte(1).Int32(1).Byte(2).Byte(0x30),
       true,
       {2},
       {0x30},
       10},
      {"a huge count after earlier parts fails at the count",
       SaveBytes().EarlierPart(40).Byte(1).Int32(0x80000000).Byte(1).Byte(0x01),
       false,
       keptCodes,
       keptValues,
       41},
      {"a missing count fails", SaveBytes().Byte(1).Byte(0).Byte(0), false, keptCodes, keptValues, 1},
      {"a count of more entries than the rest can hold fails at the count",
       SaveBytes().Byte(1).Int32(2).Byte(9).Byte(0x04),
       false,
       keptCodes,
       keptValues,
       1},
      {"a missing wide value fails and keeps what was read",
       SaveBytes().Byte(1).Int32(2).Byte(9).Byte(0x04).Byte(kReplaySeedCheck).Byte(1),
       false,
       {9, kReplaySeedCheck},
       {0x04, 0},
       8},
      {"a short wide value fails",
       SaveBytes().Byte(1).Int32(1).Byte(kReplaySeedCheck).Byte(1).Byte(2),
       false,
       {kReplaySeedCheck},
       {0},
       6},
      {"a huge count in a short save fails without holding that many entries",
       SaveBytes().Byte(1).Int32(0xFFFFFFFF).Byte(1).Byte(0x01).Byte(2).Byte(0x02),
       false,
       keptCodes,
       keptValues,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayRecord r(ReplayRecord::NoEntries{});
    r.codes = keptCodes;
    r.values = keptValues;
    r.playedFrames = 4;
    SaveReader in = c.bytes.Reader();
    EXPECT_EQ(r.ReadSave(in), c.ok);
    EXPECT_EQ(in.Failed(), !c.ok);
    EXPECT_EQ(in.Position(), c.endPos);
    EXPECT_EQ(r.codes, c.codes);
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(r.playedFrames, 4) << "reading touches only the entries";
  }
}

}  // namespace
}  // namespace narv
