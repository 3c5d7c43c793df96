// A game folder with sound files, in-memory sound lists and a recording
// reporter, on the headless mixer and its virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "data/data_report.h"
#include "fixture/sound_writer.h"
#include "state/run_settings.h"
#include "sound/sound_manager.h"
#include "support/test_support.h"

namespace narv::test {

struct ListRow {
  std::string name;
  std::array<int, 4> ints{};  // fields 0 (unused), 1 volume, 2 tempo, 3 extra
};

// Three lists whose last ten rows are spare rows, as the database loader
// leaves them.
class MemoryLists : public SoundLists {
 public:
  std::array<std::vector<ListRow>, 3> rows;
  std::array<bool, 3> missing{};
  int Rows(int kind) override { return missing[kind] ? -1 : static_cast<int>(rows[kind].size()); }
  std::string Name(int kind, int row) override { return At(kind, row).name; }
  int Int(int kind, int row, int field) override { return field >= 0 && field < 4 ? At(kind, row).ints[field] : 0; }
  void SetName(int kind, int row, const std::string& name) override { At(kind, row).name = name; }
  void SetInt(int kind, int row, int field, int value) override {
    if (field >= 0 && field < 4) At(kind, row).ints[field] = value;
  }
  void SetRows(int kind, int count) override { rows[kind].resize(count); }

 private:
  ListRow& At(int kind, int row) {
    static ListRow outside;
    outside = ListRow();
    if (row < 0 || row >= static_cast<int>(rows[kind].size())) return outside;
    return rows[kind][row];
  }
};

struct Report {
  std::string message, location, detail;
};

class SoundTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the lists (ten spare rows are appended to each) and the counts of
  // their own entries.
  void SetLists(std::vector<ListRow> bgm, std::vector<ListRow> bgs, std::vector<ListRow> se);
  // Writes a file into the data folder.
  void WriteData(const std::string& name, const std::vector<uint8_t>& bytes);
  // One frame: the per-frame step, then 1/60 s of mixing.
  void Frame();
  // The last mixed stereo frame after `ms` more of mixing.
  std::array<float, 2> Level(int ms = 5);

  TempDir dir_;
  std::string oldCwd_;
  MemoryLists lists_;
  // The run settings the sound reads ("Data/" both; set in SetUp).
  int& soundMode_ = g_RunSettings.soundMode;
  int& frameStep_ = g_RunSettings.frameStep;
  int& midiAvailable_ = g_RunSettings.midiAvailable;
  std::string& dataFolder_ = g_RunSettings.dataFolder;
  std::string& dataFolderPath_ = g_RunSettings.dataFolderPath;
  std::vector<Report> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(SoundTest& test) : test_(test) {}
    void Report(bool, std::string m, std::string l, std::string d) override {
      test_.reports_.push_back({std::move(m), std::move(l), std::move(d)});
    }
    bool GateOpen() override { return true; }

   private:
    SoundTest& test_;
  };
  KeptReports reporter_{*this};
};

// A stereo float WAV holding one value on each channel for `frames` frames.
std::vector<uint8_t> SteadyWav(float left, float right, int frames = 441000);

// The platform volume (0..255) whose gain on the current curve is `gain`.
int VolumeOfGain(float gain);

}  // namespace narv::test
