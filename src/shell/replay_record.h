// The input replay record: the player's directions and buttons poll by poll
// in run-length form, with the random seed they started from. While no
// replay runs every poll appends to the shell's record; during a replay
// every poll takes its input from it instead of the devices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/save_stream.h"

namespace narv {

// Entry codes. Codes 1..kMaxRunPolls are runs of that many polls (a run
// that has played down to 0 stays behind as code 0).
constexpr uint8_t kReplayPlayedRun = 0;
constexpr int32_t kMaxRunPolls = 240;
constexpr uint8_t kReplaySeedMarker = 250;
constexpr uint8_t kReplaySeedCheck = 251;

// The input mask of one poll: bit 0 up, 1 down, 2 left, 3 right, 4 decide,
// 5 cancel, 6 sub, 7 the fourth button.
uint8_t ReplayInputMask(bool up, bool down, bool left, bool right, bool decide, bool cancel, bool sub,
                        bool fourth);

class ReplayRecord {
 public:
  struct NoEntries {};

  // One entry: the seed marker with the random source's current seed.
  ReplayRecord();
  // No entries at all, without touching the random source: the shell's
  // record before the first title load.
  explicit ReplayRecord(NoEntries);

  // Appends the run being recorded, if any, and starts over with no run.
  void CloseRun();

  // The record step of a live poll with that poll's input mask. A run never
  // grows past kMaxRunPolls: a long unchanged input becomes several runs.
  void RecordPoll(uint8_t mask);

  // One poll of playback: sets the eight flags from the next run and
  // consumes one poll of it. Seed checks met on the way are compared with
  // the random source (from entry 10 on) and a mismatch is reported; past
  // the last entry the end is reported and the replay's finished flag raised.
  void PlaybackStep(uint8_t& up, uint8_t& down, uint8_t& left, uint8_t& right, uint8_t& decide,
                    uint8_t& cancel, uint8_t& sub, uint8_t& fourth);

  // Reads the record's save form. A flag byte other than 1 leaves the record
  // as it is. False when the save ran short (the reader's error is raised
  // and the entries read so far stay).
  bool ReadSave(SaveReader& in);

  uint8_t runMask = 0;
  int32_t runCount = 0;
  std::vector<uint8_t> codes;
  std::vector<int32_t> values;
  int32_t playPosition = 0;
  int32_t playedFrames = 0;

 private:
  void Append(uint8_t code, int32_t value);
};

// The shell's replay: the record with its two flags, as the program loads.
struct ReplayState {
  ReplayRecord record{ReplayRecord::NoEntries{}};
  int active = 0;    // a replay plays back
  int finished = 0;  // the record of the replay has run out
};

// Where playback's reports go; an empty function restores the error
// reporter. For tests, which cannot sit in the reporter's wait.
using ReplayReportFunction =
    std::function<void(bool flushSaves, std::string message, std::string location, std::string detail)>;
void SetReplayReportFunction(ReplayReportFunction report);

}  // namespace narv
