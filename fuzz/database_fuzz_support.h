// What both database fuzz targets share: a silent reporter, an exit hook
// that throws instead of ending the process, and one load over the bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "data/data_file.h"
#include "data/data_report.h"
#include "data/database.h"
#include "platform/testing.h"

namespace narv::fuzz {

struct Exited {};

// Drops every report; the gate stands open.
struct SilentReporter : ErrorReporter {
  bool GateOpen() override { return true; }
};

inline void PrepareOnce() {
  static const bool once = [] {
    PlatformTest_SetExitHook([](int) { throw Exited{}; });
    static SilentReporter reporter;
    SetErrorReporter(&reporter);
    return true;
  }();
  (void)once;
}

// Loads the two files into a fresh database and touches every cell and
// name, so that what a damaged file leaves behind is read too.
inline void LoadAndWalk(std::vector<uint8_t> dat, const std::vector<uint8_t>& project) {
  Database db;
  db.kind = kDbKindUser;
  try {
    db.LoadBytes("Fuzz", std::move(dat), project);
  } catch (const Exited&) {
  }
  int budget = 20000;
  for (int t = -1; t <= static_cast<int>(db.tables.size()) && budget > 0; ++t) {
    for (int d = -1; d <= db.GetRowCount(t) && budget > 0; ++d) {
      for (int f = -1; f <= db.GetFieldCount(t) && budget-- > 0; ++f) {
        db.GetInt(t, d, f);
        db.GetString(t, d, f);
        db.GetDataName(t, d);
        db.GetFieldName(t, f);
      }
    }
  }
  ResetDataStreams();
}

}  // namespace narv::fuzz
