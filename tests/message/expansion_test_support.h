// A clean state for expansion tests: reports recorded (shown), the catalogue
// answering in Japanese so reports carry their keys, no host, a fresh store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace narv::test {

struct Reported {
  bool flushSaves;
  std::string message, location, detail;
};
std::vector<Reported>& Reports();

class ExpansionTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Expands with the message command's flags off.
  static std::string Expand(const std::string& text, int mapEventId = -1, int commonEventId = -1, int mapId = 0,
                            bool valuesOnly = false);
  static void SetInt(int32_t id, int32_t value);
  static void SetString(int32_t id, const std::string& value);
  static int32_t ReadInt(int32_t id);
  // What FormatEventLocation gives with no event running.
  static std::string Location();
};

}  // namespace narv::test
