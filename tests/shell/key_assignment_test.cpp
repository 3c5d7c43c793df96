/*
 * Checks how buttons are bound to keys and pad buttons, and how those bindings are read back and
 * named. SetKeyAssignment writes one of two arrays in a SystemState: keyboardCodes takes the code
 * as given, padMasks a one-bit mask made from it. The getters work back from what is stored, so a
 * pad code can come back changed or as 0. A null state means g_SystemState, which the fixture
 * resets along with the test play flag, and error messages land in reports_ through a reporter it
 * installs.
 */
#include "shell/key_assignment.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

struct Report {
  bool flush;
  std::string message, location, detail;
};

class KeyAssignment : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SystemState = SystemState();
    g_RunSettings.testPlay = 0;
    SetErrorReporter(&reporter_);
  }
  void TearDown() override {
    // The reporter is a member of this fixture, so it has to be taken out before the fixture is
    // destroyed.
    SetErrorReporter(nullptr);
    g_RunSettings.testPlay = 0;
    g_SystemState = SystemState();
  }
  std::vector<Report> reports_;
  // Keeps every report; the gate is open.
  class KeptReports : public ErrorReporter {
   public:
    explicit KeptReports(KeyAssignment& test) : test_(test) {}
    void Report(bool flush, std::string m, std::string l, std::string d) override {
      test_.reports_.push_back({flush, std::move(m), std::move(l), std::move(d)});
    }
    bool GateOpen() override { return true; }

   private:
    KeyAssignment& test_;
  };
  KeptReports reporter_{*this};
};

using Codes = std::array<int32_t, 3>;

// The button gets the new code, and a button that already held it takes the old one in exchange,
// so the three stay distinct. With {144, 145, 146}, giving 145 to button 0 hands 144 to button 1.
TEST_F(KeyAssignment, AnAssignedKeyThatAnotherButtonHoldsSwapsTheTwo) {
  struct Case {
    const char* what;
    bool keyboard;
    int32_t code;
    int button;
    Codes before, after;
  };
  // Pad codes such as 303, 307, 310 and 317 become 1 << (code - 297): 303 is 1 << 6, or 0x40. 318,
  // 319 and 320 leave that pattern, giving 0x400, 0x2000 and 0x400000.
  const Case cases[] = {
      {"X to decide while cancel holds it", true, 145, 0, {144, 145, 146}, {145, 144, 146}},
      {"C to cancel while sub holds it", true, 146, 1, {144, 145, 146}, {144, 146, 145}},
      {"a key no button holds", true, 130, 2, {144, 145, 146}, {144, 145, 130}},
      {"the key the button already holds", true, 144, 0, {144, 145, 146}, {144, 145, 146}},
      {"the lowest and highest codes", true, 355, 1, {100, 145, 146}, {100, 355, 146}},
      {"pad 303 to decide while sub holds its mask", false, 303, 0, {0x10, 0x20, 0x40}, {0x40, 0x20, 0x10}},
      {"pad 318 is the mask of 307", false, 318, 1, {0x10, 0x20, 0x40}, {0x10, 0x400, 0x40}},
      {"pad 319 is the mask of 310", false, 319, 2, {0x10, 0x20, 0x40}, {0x10, 0x20, 0x2000}},
      {"pad 320 is the bit past 317", false, 320, 0, {0x10, 0x20, 0x40}, {0x400000, 0x20, 0x40}},
      {"pad 317", false, 317, 0, {0x10, 0x20, 0x40}, {0x100000, 0x20, 0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_SystemState = SystemState();
    Codes& slots = c.keyboard ? g_SystemState.keyboardCodes : g_SystemState.padMasks;
    Codes& other = c.keyboard ? g_SystemState.padMasks : g_SystemState.keyboardCodes;
    // A copy, not a reference: a reference would be compared with itself.
    const Codes untouched = other;
    slots = c.before;
    SetKeyAssignment(c.code, c.button, c.keyboard, nullptr);
    EXPECT_EQ(slots, c.after);
    EXPECT_EQ(other, untouched) << "keyboard and pad assignments are independent";
  }

  // A state named by the caller, not the live one.
  SystemState other;
  g_SystemState = SystemState();
  SetKeyAssignment(145, 0, true, &other);
  EXPECT_EQ(other.keyboardCodes, (Codes{145, 144, 146}));
  EXPECT_EQ(g_SystemState.keyboardCodes, (Codes{144, 145, 146}));
  EXPECT_EQ(GetKeyAssignment(0, true, &other), 145);
  EXPECT_EQ(GetKeyAssignment(0, true, nullptr), 144);
}

TEST_F(KeyAssignment, PadMasksReadBackAsCodesOnlyForTheFifteenButtons) {
  struct Case {
    int32_t code, readBack;
  };
  // Only the mask is stored, so 318 reads back as 307, the code that shares 0x400. 301 and 315 are
  // the ends of the range that reads back; 316, 317 and 320 are accepted but read as 0.
  for (const Case& c : {Case{301, 301}, Case{315, 315}, Case{318, 307}, Case{319, 310}, Case{316, 0},
                        Case{317, 0}, Case{320, 0}}) {
    SCOPED_TRACE(c.code);
    g_SystemState = SystemState();
    SetKeyAssignment(c.code, 1, false, nullptr);
    EXPECT_EQ(GetKeyAssignment(1, false, nullptr), c.readBack);
  }
  // The same 0 answers for a button index outside 0 to 2.
  EXPECT_EQ(GetKeyAssignment(3, false, nullptr), 0) << "no button 3";
  EXPECT_EQ(GetKeyAssignment(-1, true, nullptr), 0);
}

TEST_F(KeyAssignment, CodesOutOfRangeChangeNothingAndAreReportedInTestPlayOnly) {
  const std::string keyboardText = "ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました";
  const std::string padText = "ERROR:キー設定(パッド)で範囲外(301～308外)の値を与えました";
  struct Case {
    bool keyboard;
    int32_t code;
  };
  for (const int testPlay : {0, 1}) {
    // The keyboard flag picks the range: 99 and 356 lie just outside 100 to 355, 300 and 321 just
    // outside 301 to 320, and 144, a good keyboard code, is refused for the pad.
    for (const Case& c : {Case{true, 0}, Case{true, 99}, Case{true, 356}, Case{false, 300}, Case{false, 321},
                          Case{false, 144}}) {
      SCOPED_TRACE(std::to_string(testPlay) + " " + std::to_string(c.code));
      g_SystemState = SystemState();
      g_RunSettings.testPlay = testPlay;
      // One fixture serves all the rows, so an earlier row's report would spoil the count.
      reports_.clear();
      SetKeyAssignment(c.code, 0, c.keyboard, nullptr);
      EXPECT_EQ(g_SystemState.keyboardCodes, (Codes{144, 145, 146}));
      EXPECT_EQ(g_SystemState.padMasks, (Codes{0x10, 0x20, 0x40}));
      if (!testPlay) {
        EXPECT_TRUE(reports_.empty());
        continue;
      }
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_TRUE(reports_[0].flush);
      EXPECT_EQ(reports_[0].message, LocalizeMessage(c.keyboard ? keyboardText : padText));
      EXPECT_EQ(reports_[0].location, "");
      EXPECT_EQ(reports_[0].detail, "");
    }
  }
}

TEST_F(KeyAssignment, KeyNamesAndTheNamesOfTheAssignedKeys) {
  struct Case {
    int index;
    std::string name;
  };
  const Case cases[] = {
      {0, "???"},      {1, "ESC"},        {2, "1"},          {10, "9"},         {11, "0"},
      {13, "???"},     {14, "BS"},        {16, "Q"},         {25, "P"},         {28, "Enter"},
      {30, "A"},       {38, "L"},         {43, "\\"},        {125, "\\"},       {44, "Z"},
      {50, "M"},       {53, "/"},         {55, "Num *"},     {57, "SPACE"},     {59, "F1"},
      {68, "F10"},     {71, "Num 7"},     {83, "Num ."},     {84, "???"},       {87, "F11"},
      {88, "F12"},     {144, "^"},        {145, "@"},        {156, "Num Enter"}, {181, "Num /"},
      {197, "Pause"},  {199, "HOME"},     {201, "PageUp"},   {207, "END"},      {209, "PageDown"},
      {211, "DEL"},    {212, "???"},      {255, "???"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetKeyName(c.index), c.name) << c.index;
  // The names the catalogue translates.
  for (const auto& [index, key] : std::vector<std::pair<int, std::string>>{
           {29, "左Ctrl"}, {39, ";"}, {42, "左Shift"}, {51, ","}, {54, "右Shift"}, {56, "左Alt"}, {146, ":"},
           {157, "右Ctrl"}, {184, "右Alt"}, {200, "↑"}, {203, "←"}, {205, "→"}, {208, "↓"}}) {
    // The expected text goes through LocalizeMessage too, so the check does not depend on what the
    // catalogue turns it into.
    EXPECT_EQ(GetKeyName(index), LocalizeMessage(key)) << index;
  }

  // The assigned keys by name: the keyboard code less 100, the pad mask as
  // its button number.
  EXPECT_EQ(GetKeyAssignmentName(0, true), "Z");
  EXPECT_EQ(GetKeyAssignmentName(2, true), "C");
  EXPECT_EQ(GetKeyAssignmentName(1, false), LocalizeMessage("ボタン2"));
  // 315 is stored as 1 << 18 and named by its number, 315 - 300 = 15. 316 is accepted as well but
  // reads back as 0, so its name is empty.
  SetKeyAssignment(315, 1, false, nullptr);
  EXPECT_EQ(GetKeyAssignmentName(1, false), LocalizeMessage("ボタン15"));
  SetKeyAssignment(316, 1, false, nullptr);
  EXPECT_EQ(GetKeyAssignmentName(1, false), "") << "a mask past the fifteen buttons has no name";
  SetKeyAssignment(101, 0, true, nullptr);
  EXPECT_EQ(GetKeyAssignmentName(0, true), "ESC");
  EXPECT_EQ(GetKeyAssignmentName(3, true), "");
  EXPECT_EQ(GetKeyAssignmentName(3, false), "");
}

}  // namespace
}  // namespace narv
