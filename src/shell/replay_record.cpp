/*
 * Turns input polls into run-length entries and plays them back. RecordPoll counts equal masks in
 * runMask and runCount and appends an entry to the parallel vectors codes and values when the mask
 * changes or the run is full; CloseRun appends the run still pending, which until then is in
 * neither vector. PlaybackStep walks the same vectors from playPosition and uses the runs up in
 * place, so a record in memory plays through once. ReadSave refills both vectors from a save.
 */
#include "shell/replay_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "shell/random_source.h"
#include "shell/shell_globals.h"

namespace narv {

namespace {

// Seed checks among the first entries of a record are never compared.
constexpr int32_t kFirstComparedSeedCheck = 10;

// A code below this is followed by a one-byte value, any other by an int32.
constexpr uint8_t kFirstWideValueCode = 250;

// The smallest save form of an entry: a code byte and a one-byte value.
constexpr size_t kSmallestEntryBytes = 2;

// A function-local static is built at its first use, whatever order the program's globals are
// constructed in.
ReplayReportFunction& ReportOverride() {
  static ReplayReportFunction report;
  return report;
}

void Report(std::string message) {
  if (ReportOverride()) {
    ReportOverride()(true, std::move(message), std::string(), std::string());
  } else {
    ReportError(true, std::move(message), std::string(), std::string());
  }
}

}  // namespace

uint8_t ReplayInputMask(bool up, bool down, bool left, bool right, bool decide, bool cancel, bool sub,
                        bool fourth) {
  // The order here fixes the bit numbers and must match the flags array in PlaybackStep, or
  // recorded buttons play back as others.
  const std::array<bool, 8> bits = {up, down, left, right, decide, cancel, sub, fourth};
  uint8_t mask = 0;
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) mask = static_cast<uint8_t>(mask | (1u << i));
  }
  return mask;
}

ReplayRecord::ReplayRecord() { Append(kReplaySeedMarker, RandomSource(1)); }

ReplayRecord::ReplayRecord(NoEntries) {}

void ReplayRecord::Append(uint8_t code, int32_t value) {
  codes.push_back(code);
  values.push_back(value);
}

void ReplayRecord::CloseRun() {
  if (runCount != 0) Append(static_cast<uint8_t>(runCount), runMask);
  runMask = 0;
  runCount = 0;
}

void ReplayRecord::RecordPoll(uint8_t mask) {
  if (mask == runMask) {
    // The full run is written but runMask stays, so the next equal poll starts counting at 1
    // again: 500 equal polls give entries of 240 and 240 and leave 20 pending.
    if (++runCount >= kMaxRunPolls) {
      Append(static_cast<uint8_t>(kMaxRunPolls), runMask);
      runCount = 0;
    }
    return;
  }
  if (runCount != 0) Append(static_cast<uint8_t>(runCount), runMask);
  runMask = mask;
  runCount = 1;
}

void ReplayRecord::PlaybackStep(uint8_t& up, uint8_t& down, uint8_t& left, uint8_t& right, uint8_t& decide,
                                uint8_t& cancel, uint8_t& sub, uint8_t& fourth) {
  const std::array<uint8_t*, 8> flags = {&up, &down, &left, &right, &decide, &cancel, &sub, &fourth};
  for (uint8_t* f : flags) *f = 0;

  const size_t count = std::min(codes.size(), values.size());
  while (playPosition >= 0 && static_cast<size_t>(playPosition) < count) {
    const uint8_t code = codes[playPosition];
    const int32_t value = values[playPosition];
    if (code >= 1 && code < kReplaySeedMarker) {
      // Bit n drives flags[n]: a value of 17 sets up and decide. A mask of 0 needs no work, as the
      // flags were cleared above.
      if (value != 0) {
        for (size_t bit = 0; bit < flags.size(); ++bit) *flags[bit] = (value >> bit) & 1;
      }
      // playPosition stays on the run while it counts down: a code of 3 serves three calls, and
      // the fourth finds 0 and steps past it.
      codes[playPosition] = static_cast<uint8_t>(code - 1);
      ++playedFrames;
      return;
    }
    if (code == kReplaySeedCheck && playPosition >= kFirstComparedSeedCheck) {
      const int32_t current = RandomSource(1);
      if (current != value) {
        Report(FormatMessageText(LocalizeMessage("乱数シードが違います 保存=%d 現在=%d"), value, current));
      }
    }
    ++playPosition;
  }

  Report(LocalizeMessage("リプレイデータが終了しました"));
  // Further calls past the end come here again, with all flags 0 and another report.
  g_Shell.replay.finished = 1;
  ++playedFrames;
}

bool ReplayRecord::ReadSave(SaveReader& in) {
  uint8_t flag = 0;
  if (!in.ReadByte(&flag)) return false;
  if (flag != 1) return true;
  // A count the rest of the save cannot hold fails before anything is kept.
  int32_t count = 0;
  if (!in.ReadCount(&count, kSmallestEntryBytes)) return false;
  codes.assign(static_cast<size_t>(count), 0);
  values.assign(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t code = 0;
    if (!in.ReadByte(&code)) return false;
    codes[i] = code;
    // Must agree with the save form: run masks fit in one byte, while seeds need the full int32.
    if (code < kFirstWideValueCode) {
      uint8_t narrow = 0;
      if (!in.ReadByte(&narrow)) return false;
      values[i] = narrow;
    } else if (!in.ReadInt32(&values[i])) {
      return false;
    }
  }
  return true;
}

void SetReplayReportFunction(ReplayReportFunction report) { ReportOverride() = std::move(report); }

}  // namespace narv
