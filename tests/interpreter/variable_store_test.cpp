/*
 * Drives VariableStore through the integer IDs that name its values, from literals and variables
 * to random numbers, character fields and database cells. The main test is a table of IDs run in
 * order on one store, where later rows read back what earlier ones wrote and reports are matched
 * by text. The other tests cover report locations, character writes, the one-shot map override, a
 * substitute variable database, fixed addresses and the sizing of the sets. They work on global
 * stores and databases, so preparation has to come before the access it affects.
 */
#include "interpreter/variable_store.h"

#include <gtest/gtest.h>

#include "catalogue/message_catalogue.h"
#include "data/common_event.h"
#include "data/database.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_test_support.h"

namespace narv {
namespace {

enum class Op { kReadInt, kWriteInt, kReadString, kWriteString };

// One step of the table. value and text are the input of a write and the expected result of a
// read, so a row fills the one its op uses, and Run never looks at the other.
struct IdCase {
  const char* what;
  Op op;
  int32_t id;
  int32_t value;     // written, or expected from an int read
  const char* text;  // written, or expected from a string read
  const char* report;  // a text one of the report's three holds; null: no report
};

// Adds predictable system values and a few characters to the base fixture: map event 12, the hero
// as party member 0, and followers 1 and 2. Party member 3 and map event 13 are absent, so IDs
// naming them show the answers for missing characters.
class VariableIdTest : public test::VariableTest {
 protected:
  // The fixture's map and draws, system value n reads n * 10.
  class IdServices : public Services {
   public:
    using Services::Services;
    int32_t ReadSystemValue(VariableStore&, int n) override { return n * 10; }
    std::string ReadSystemString(VariableStore&, int n) override { return "system " + std::to_string(n); }
  };

  void SetUp() override {
    VariableTest::SetUp();
    SetVariableServices(&idServices_);
    // Positions count half tiles: X 7 reads as 3 tiles or as 7 halves, and Y -3 reads as -1 tile
    // because the division truncates toward zero. 16 is the height, 4 the shadow and 2 the
    // direction.
    characters_.all[{false, 12}] = {7, -3, 16, 4, 2, 0, 0, true, false, "event.png"};
    characters_.all[{true, 0}] = {10, 20, 0, 1, 2, 0, 0, true, false, "hero.png"};
    characters_.all[{true, 1}] = {};
    characters_.all[{true, 2}] = {};
  }
  // Performs one row and checks its outcome. A write returns nothing to compare, so its effect
  // shows in a later row or in its report. The count taken first separates new reports from older
  // ones: a row without a report text must add none, and a row with one must find it in the newest
  // report.
  void Run(const IdCase& c) {
    const size_t before = reports_.size();
    VariableStore& s = g_VariableStore;
    switch (c.op) {
      case Op::kReadInt:
        EXPECT_EQ(s.ReadInt(c.id), c.value) << c.what;
        break;
      case Op::kWriteInt:
        s.WriteInt(c.id, c.value);
        break;
      case Op::kReadString:
        EXPECT_EQ(s.ReadString(c.id), c.text) << c.what;
        break;
      case Op::kWriteString:
        s.WriteString(c.id, nullptr, c.text);
        break;
    }
    if (!c.report) {
      EXPECT_EQ(reports_.size(), before) << c.what << ": " << (reports_.empty() ? "" : reports_.back().All());
      return;
    }
    ASSERT_GT(reports_.size(), before) << c.what;
    EXPECT_NE(reports_.back().All().find(c.report), std::string::npos) << c.what << ": " << reports_.back().All();
  }

  IdServices idServices_{*this};
};

// Each case runs after the ones before it, on one store.
TEST_F(VariableIdTest, EveryRangeReadsAndWritesWithItsDefaultsAndReports) {
  using enum Op;
  // The rows depend on their order. 1,000,127 splits into event 12, slot 7 of the current map;
  // 1,000,126 then finds slot 6 as 0, and 1,000,139 is event 13, slot 9, which was never written.
  // In common self IDs the last two digits are the slot, and slots 5 to 9 hold strings, so
  // 15,000,209 takes text and 15,000,210 does not. Database IDs split into type, row and field:
  // 1,002,000,201 is type 2, row 2, field 1.
  const IdCase cases[] = {
      {"a literal is itself", kReadInt, -7, -7, nullptr, nullptr},
      {"the largest literal", kReadInt, 999'999, 999'999, nullptr, nullptr},
      {"a literal ignores an int write", kWriteInt, 500, 1, nullptr, nullptr},
      {"a literal refuses a string", kWriteString, 500, 0, "x",
       "格納先 500 代入値「x」  文字列操作：「文字列」を格納すべき場所に「変数」を代入しようとしました"},
      {"a literal read as a string", kReadString, 500, 0, "<<ERROR>>", nullptr},
      {"a negative literal read as a string", kReadString, -5, 0, "<<ERROR>>", nullptr},

      {"a map self variable is written on the current map", kWriteInt, 1'000'127, 1, nullptr, nullptr},
      {"and read back", kReadInt, 1'000'127, 1, nullptr, nullptr},
      {"a slot below it exists as 0", kReadInt, 1'000'126, 0, nullptr, nullptr},
      {"1,200,000 decodes like 1,000,000", kReadInt, 1'200'127, 1, nullptr, nullptr},
      {"a slot never written", kReadInt, 1'000'139, 0, nullptr, nullptr},
      {"a map self variable is no string", kReadString, 1'000'127, 0, "<<ERROR>>", nullptr},
      {"nor takes one", kWriteString, 1'000'127, 0, "s", "文字列操作"},

      {"the former common self range refuses reads", kReadInt, 1'500'000, 0, nullptr,
       "読込先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません"},
      {"ignores int writes silently", kWriteInt, 1'500'000, 3, nullptr, nullptr},
      {"refuses string reads", kReadString, 1'500'001, 0, "<<ERROR>>", "旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません"},
      {"refuses string writes", kWriteString, 1'599'999, 0, "s",
       "格納先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数指定]です､格納できません"},
      {"the running common event's range names nothing here", kReadInt, 1'600'012, 0, nullptr, nullptr},
      {"nor does 1,700,000", kReadInt, 1'700'000, 0, nullptr, nullptr},

      {"a normal variable", kWriteInt, 2'000'099, 42, nullptr, nullptr},
      {"reads back", kReadInt, 2'000'099, 42, nullptr, nullptr},
      {"past the normal variables", kWriteInt, 2'000'100, 1, nullptr,
       "エラー：以下の変数の保存領域が確保されていません、通常変数のサイズを101個に増やしてください"},
      {"stores nothing there", kReadInt, 2'000'100, 0, nullptr, nullptr},
      {"an empty spare set", kWriteInt, 2'300'000, 1, nullptr,
       "エラー：以下の変数の保存領域が確保されていません、予備変数3のサイズを1個に増やしてください"},
      {"a spare set sized by its type", kWriteInt, 2'200'004, 9, nullptr, nullptr},
      {"reads back", kReadInt, 2'200'004, 9, nullptr, nullptr},
      {"a set variable is no string", kReadString, 2'000'099, 0, "<<ERROR>>", nullptr},
      {"nor takes one", kWriteString, 2'000'099, 0, "s", "文字列操作"},

      {"a string variable read as an int", kReadInt, 3'000'004, -1, nullptr,
       "「変数」呼び出し時の呼び出しIDが不適切です => ID 3000004"},
      {"ignores an int write", kWriteInt, 3'000'004, 5, nullptr, nullptr},
      {"past the strings is empty", kReadString, 3'000'004, 0, "", nullptr},
      {"a write past the end grows the list", kWriteString, 3'000'004, 0, "abc", nullptr},
      {"reads back", kReadString, 3'000'004, 0, "abc", nullptr},
      {"the strings before it are empty", kReadString, 3'000'001, 0, "", nullptr},

      {"4,000,000 names nothing", kReadInt, 4'000'000, 0, nullptr, nullptr},
      {"nor takes a string", kWriteString, 7'999'999, 0, "s", "文字列操作"},
      {"a random number 0 to 9 (12,345 mod 10)", kReadInt, 8'000'009, 5, nullptr, nullptr},
      {"a random number 0 to 0", kReadInt, 8'000'000, 0, nullptr, nullptr},
      {"a random number ignores writes", kWriteInt, 8'000'000, 3, nullptr, nullptr},
      {"a random number is no string", kReadString, 8'000'001, 0, "<<ERROR>>", nullptr},

      {"a system value", kReadInt, 9'000'005, 50, nullptr, nullptr},
      {"a system value is no string", kWriteString, 9'000'005, 0, "s", "文字列操作"},
      {"a map event's X in tiles", kReadInt, 9'100'120, 3, nullptr, nullptr},
      {"its Y truncates toward zero", kReadInt, 9'100'121, -1, nullptr, nullptr},
      {"its X in half tiles", kReadInt, 9'100'122, 7, nullptr, nullptr},
      {"its height", kReadInt, 9'100'124, 16, nullptr, nullptr},
      {"its shadow", kReadInt, 9'100'125, 4, nullptr, nullptr},
      {"field 9 read as an int", kReadInt, 9'100'129, 0, nullptr, nullptr},
      {"field 9 is its chip image", kReadString, 9'100'129, 0, "event.png", nullptr},
      {"another field as a string", kReadString, 9'100'128, 0, "<<ERROR>>", nullptr},
      {"a missing map event reads 0", kReadInt, 9'100'130, 0, nullptr, nullptr},
      {"ignores writes", kWriteInt, 9'100'130, 3, nullptr, nullptr},
      {"reads no chip", kReadString, 9'100'139, 0, "<<ERROR>>", nullptr},
      {"takes no chip, silently", kWriteString, 9'100'139, 0, "x.png", nullptr},
      {"the hero's X", kReadInt, 9'180'000, 5, nullptr, nullptr},
      {"the hero's chip", kReadString, 9'180'009, 0, "hero.png", nullptr},
      {"a party member past the followers", kReadInt, 9'180'030, -1, nullptr, nullptr},
      {"reads no chip", kReadString, 9'180'039, 0, "<<ERROR>>", nullptr},
      {"the running event's range names nothing here", kReadInt, 9'190'000, 0, nullptr, nullptr},
      {"nor takes a string", kWriteString, 9'190'009, 0, "s", "文字列操作"},
      {"9,200,000 names nothing", kReadInt, 9'200'000, 0, nullptr, nullptr},
      {"a system string read as an int", kReadInt, 9'900'003, 0, nullptr, nullptr},
      {"a system string", kReadString, 9'900'003, 0, "system 3", nullptr},
      {"10,000,000 names nothing", kReadInt, 10'000'000, 0, nullptr, nullptr},

      {"a common self int", kWriteInt, 15'000'399, 3, nullptr, nullptr},
      {"reads back", kReadInt, 15'000'399, 3, nullptr, nullptr},
      {"an int into a common self string", kWriteInt, 15'000'205, 1, nullptr,
       "整数をコモンセルフの文字列域に代入しようとしました"},
      {"a common self string read as an int", kReadInt, 15'000'205, 0, nullptr, nullptr},
      {"a string into a common self int", kWriteString, 15'000'210, 0, "A", "格納先 15000210"},
      {"a common self string", kWriteString, 15'000'209, 0, "A", nullptr},
      {"reads back", kReadString, 15'000'209, 0, "A", nullptr},
      {"a common self int read as a string", kReadString, 15'000'210, 0, "<<ERROR>>", nullptr},
      {"a missing common event reads 0", kReadInt, 15'000'900, 0, nullptr, nullptr},
      {"and ignores int writes", kWriteInt, 15'000'900, 4, nullptr, nullptr},
      {"its strings are empty", kReadString, 15'000'905, 0, "", nullptr},
      {"a string write makes room for it", kWriteString, 15'000'905, 0, "z", nullptr},
      {"reads back", kReadString, 15'000'905, 0, "z", nullptr},
      {"16,000,001 names nothing", kReadInt, 16'000'001, 0, nullptr, nullptr},
      {"nor takes a string", kWriteString, 999'999'999, 0, "s", "文字列操作"},

      {"a user database int cell", kReadInt, 1'002'000'200, 20, nullptr, nullptr},
      {"a user database string cell", kReadString, 1'002'000'201, 0, "user text", nullptr},
      {"a user database read past the rows: the default", kReadInt, 1'002'000'500, 5, nullptr,
       "【ユーザDB】エラー：タイプ 2 に存在しないデータ番号 5 を読みに行っています"},
      {"a user database write past the rows grows the type", kWriteInt, 1'002'000'500, 77, nullptr, nullptr},
      {"reads back", kReadInt, 1'002'000'500, 77, nullptr, nullptr},
      {"a string into a user database int cell", kWriteString, 1'002'000'200, 0, "s",
       "ユーザDBの「変数」を格納すべき場所に「文字列」を代入しようとしました"},
      {"an int into a user database string cell", kWriteInt, 1'002'000'201, 1, nullptr,
       "ユーザDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました"},
      {"a missing user database type", kReadInt, 1'009'000'000, 0, nullptr,
       "【ユーザDB】エラー：存在しないタイプ番号 9 を読みに行っています"},
      {"a variable database read past the rows grows the type", kReadInt, 1'103'050'000, 5, nullptr, nullptr},
      {"a variable database string cell", kWriteString, 1'103'000'201, 0, "v", nullptr},
      {"reads back", kReadString, 1'103'000'201, 0, "v", nullptr},
      {"an int into a variable database string cell", kWriteInt, 1'103'000'201, 1, nullptr,
       "可変DBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました"},
      {"a system database int cell", kReadInt, 1'303'000'100, 30, nullptr, nullptr},
      {"a system database string cell", kReadString, 1'303'000'101, 0, "system text", nullptr},
      {"a string into a system database int cell", kWriteString, 1'303'000'100, 0, "s",
       "システムDBの「変数」を格納すべき場所に「文字列」を代入しようとしました"},
      {"1,200,000,000 reads 0", kReadInt, 1'200'000'000, 0, nullptr, nullptr},
      {"refuses an int", kWriteInt, 1'200'000'000, 1, nullptr,
       "格納先 1200000000 代入値 1  変数処理:エラー、代入できません"},
      {"reads no string", kReadString, 1'250'000'000, 0, "<<ERROR>>", nullptr},
      {"refuses a string", kWriteString, 1'250'000'000, 0, "s", "文字列操作"},
      {"the largest ID reads 0", kReadInt, INT32_MAX, 0, nullptr, nullptr},
      {"and refuses an int", kWriteInt, 1'400'000'000, 1, nullptr, "変数処理:エラー、代入できません"},
  };
  // Used in order by the two random reads: 8,000,009 spans ten values, and 12,345 mod 10 is 5;
  // 8,000,000 spans one, and 7 mod 1 is 0.
  draws_ = {12'345, 7};
  for (const IdCase& c : cases) Run(c);
  // 1,103,050,000 is row 500 of type 3, so the read leaves 501 rows. In the user database, reading
  // row 5 of type 2 gives a report and the default; the write after it stores 77 there, giving 6
  // rows.
  EXPECT_EQ(g_VariableDb.GetRowCount(3), 501) << "grown by the read past its rows";
  EXPECT_EQ(g_UserDb.GetRowCount(2), 6);
  EXPECT_EQ(g_VariableStore.StringVariables.size(), 5u);
  EXPECT_EQ(g_VariableStore.CommonSelfStrings.size(), 10u);
  // Map self variables grow level by level: the write to event 12, slot 7 on map 5 gives 6 maps,
  // 13 events and 8 slots, while the reads of slots never written added nothing.
  ASSERT_EQ(g_VariableStore.MapSelfVariables.size(), 6u) << "maps 0-5";
  EXPECT_EQ(g_VariableStore.MapSelfVariables[5].size(), 13u) << "events 0-12";
  EXPECT_EQ(g_VariableStore.MapSelfVariables[5][12].size(), 8u) << "slots 0-7";
}

TEST_F(VariableIdTest, ReportsNameTheRunningCommandAndNormalVariablesPutTheLocationFirst) {
  g_RunningMapEventId = 3;
  g_RunningLine = 8;
  const std::string location = FormatEventLocation();
  g_VariableStore.ReadInt(1'500'000);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].location, location);
  // One past the 100 normal variables. Here the location stands in the message and the ID in the
  // detail, unlike the report before it, which has the location in its own field.
  g_VariableStore.WriteInt(2'000'100, 1);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].message, location);
  EXPECT_EQ(reports_[1].detail, "2000100");
  g_UserDb.GetInt(7, 0, 0);
  EXPECT_EQ(reports_.back().location, location) << "database reports too";
}

TEST_F(VariableIdTest, CharacterFieldsWrite) {
  struct Case {
    const char* what;
    bool diagonals;
    int32_t id, value;
    int32_t expectedDirection;
  };
  // The last digit picks the field, 6 being the direction: 9,180,006 is the hero's and 9,100,126
  // that of map event 12. Values are clamped to the range 1 to 9 first and folded afterwards, so
  // -4 becomes 1 and then 2. The hero folds 7 and 3 to different sides, while a map event turns
  // both into 2.
  const Case directions[] = {
      {"the hero without diagonals: 7 folds up", false, 9'180'006, 7, 8},
      {"the hero without diagonals: 3 folds down", false, 9'180'006, 3, 2},
      {"a map event without diagonals: every odd value is down", false, 9'100'126, 7, 2},
      {"with diagonals 7 stays", true, 9'180'006, 7, 7},
      {"with diagonals 5 is down", true, 9'100'126, 5, 2},
      {"clamped to 9", true, 9'180'006, 40, 9},
      {"clamped to 1, then folded", false, 9'180'006, -4, 2},
  };
  for (const Case& c : directions) {
    characters_.all[{false, 12}].diagonals = c.diagonals;
    characters_.all[{true, 0}].diagonals = c.diagonals;
    g_VariableStore.WriteInt(c.id, c.value);
    EXPECT_EQ(g_VariableStore.ReadInt(c.id), c.expectedDirection) << c.what;
  }
  EXPECT_FALSE(characters_.refreshed.empty()) << "a map event chooses its page before its direction is set";

  // The hero's shadow reads back as a single byte, 300 - 256 = 44, while the party's own entry
  // keeps the full 300.
  g_VariableStore.WriteInt(9'180'005, 300);
  EXPECT_EQ(g_VariableStore.ReadInt(9'180'005), 44);
  EXPECT_EQ(characters_.partyShadows.at(0), 300);
  g_VariableStore.WriteInt(9'180'015, 2);
  EXPECT_EQ(characters_.partyShadows.at(1), 2);
  characters_.all[{true, 2}].hasShadow = false;
  g_VariableStore.WriteInt(9'180'025, 9);
  EXPECT_EQ(characters_.partyShadows.count(2), 0u) << "no shadow entry: the write is ignored";
  EXPECT_EQ(g_VariableStore.ReadInt(9'180'025), 0);

  // Field 0 counts whole tiles, so 4 is stored as 8 halves; field 3 is Y in halves and is stored
  // unchanged.
  g_VariableStore.WriteInt(9'100'120, 4);
  EXPECT_EQ((characters_.all[{false, 12}].halfX), 8);
  g_VariableStore.WriteInt(9'100'123, 5);
  EXPECT_EQ((characters_.all[{false, 12}].halfY), 5);
  // Starting from 3 matters: from 0, adding 10 and setting 10 could not be told apart.
  characters_.all[{false, 12}].offsetX = 3;
  g_VariableStore.WriteInt(9'100'127, 10);
  EXPECT_EQ(g_VariableStore.ReadInt(9'100'127), 10) << "moved by the difference";
  g_VariableStore.WriteString(9'180'019, nullptr, "follower.png");
  EXPECT_EQ((characters_.all[{true, 1}].chip), "follower.png");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(VariableIdTest, TheSelfMapOverrideIsOneShot) {
  // The override replaces the current map for a map self access and falls back to -1 once used.
  // The sequence first tries what must not use it up (database cells, IDs that name no cell,
  // string reads) and then an int write that does.
  g_VariableStore.SelfMapOverride = 3;
  g_VariableStore.ReadInt(1'002'000'200);
  EXPECT_EQ(g_VariableStore.SelfMapOverride, 3) << "database cells leave it";
  for (int32_t id : {1'250'000'000, 1'450'000'000, INT32_MAX}) {
    EXPECT_EQ(g_VariableStore.ReadInt(id), 0);
    g_VariableStore.WriteInt(id, 1);
    EXPECT_EQ(g_VariableStore.SelfMapOverride, 3) << id << ": so do the IDs past them that name no cell";
  }
  reports_.clear();
  g_VariableStore.ReadString(1'000'000);
  EXPECT_EQ(g_VariableStore.SelfMapOverride, 3) << "string reads leave it";
  // Event 1, slot 1, stored on map 3. The same ID then reads 0 on map 5, and 6 once the override
  // is set again, which proves where the value went.
  g_VariableStore.WriteInt(1'000'011, 6);
  EXPECT_EQ(g_VariableStore.SelfMapOverride, -1);
  EXPECT_EQ(g_VariableStore.ReadInt(1'000'011), 0) << "the current map, 5";
  g_VariableStore.SelfMapOverride = 3;
  EXPECT_EQ(g_VariableStore.ReadInt(1'000'011), 6);
  // A string variable belongs to no map, yet writing one still clears the override, so a caller
  // has to set it right before the access it is meant for.
  g_VariableStore.SelfMapOverride = 3;
  g_VariableStore.WriteString(3'000'000, nullptr, "x");
  EXPECT_EQ(g_VariableStore.SelfMapOverride, -1) << "string writes consume it";
  currentMap_ = -1;
  g_VariableStore.WriteInt(1'000'011, 6);
  EXPECT_EQ(g_VariableStore.ReadInt(1'000'011), 0) << "no map: nothing is stored";
}

TEST_F(VariableIdTest, AGivenVariableDatabaseStandsInForTheGlobalOne) {
  Database snapshot = g_VariableDb;
  g_VariableStore.WriteInt(1'103'000'000, 99, &snapshot);
  EXPECT_EQ(snapshot.GetInt(3, 0, 0), 99);
  EXPECT_EQ(g_VariableDb.GetInt(3, 0, 0), 10);
  EXPECT_EQ(g_VariableStore.ReadInt(1'103'000'000, &snapshot), 99);
  // Row 200 of a type with 10 rows. On the global database such a read grows the type; on a given
  // one it must not, so looking into a snapshot leaves its rows as they were.
  EXPECT_EQ(g_VariableStore.ReadInt(1'103'020'000, &snapshot), 5) << "a read past its rows answers the default";
  EXPECT_EQ(snapshot.GetRowCount(3), 10) << "and does not grow it";
  g_VariableStore.WriteString(1'103'002'001, &snapshot, "in the save");
  EXPECT_EQ(snapshot.GetRowCount(3), 21) << "a write grows it";
  EXPECT_EQ(g_VariableStore.ReadString(1'103'002'001, &snapshot), "in the save");
  EXPECT_EQ(g_VariableDb.GetRowCount(3), 10);
}

TEST(IsNumericVariable, AnswersByRangeAndByFieldKind) {
  struct Case {
    int32_t id;
    bool numeric;
  };
  // False for string slots 5 to 9 of a common event, field 9 of a character, system strings and
  // string variables. IDs that name nothing, such as 4,000,000, count as numeric. 1,600,107 lies
  // past the 100 slots of a common event, so its final 07 does not make it a string.
  const Case cases[] = {
      {1'600'007, false}, {15'000'105, false}, {9'100'019, false}, {9'185'009, false}, {9'999'999, false},
      {3'000'000, false}, {1'600'107, true},   {15'000'110, true},  {-1, true},         {999'999, true},
      {8'500'000, true},  {1'250'000'000, true}, {9'100'018, true}, {4'000'000, true},  {16'000'000, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNumericVariable(c.id), c.numeric) << c.id;

  // This test runs without the fixture, so it fills g_UserDb itself and empties it again at the
  // end for the tests that follow.
  g_UserDb = Database();
  g_UserDb.tables.resize(2);
  // One code per field: 1000 marks an int field, 2000 a string field, and 5 neither, so field 2
  // has no storage. Field 3 lies past this list and type 5 past the two tables.
  g_UserDb.tables[1].slots = {1000, 2000, 5};
  EXPECT_TRUE(IsNumericVariable(1'001'000'000)) << "an int field";
  EXPECT_FALSE(IsNumericVariable(1'001'000'001)) << "a string field";
  EXPECT_FALSE(IsNumericVariable(1'001'000'002)) << "a field without storage";
  EXPECT_FALSE(IsNumericVariable(1'001'000'003)) << "a missing field";
  EXPECT_FALSE(IsNumericVariable(1'005'000'000)) << "a missing type";
  EXPECT_FALSE(IsNumericVariable(1'100'000'000)) << "the variable database has no type 0";
  g_UserDb = Database();
}

TEST_F(VariableIdTest, FixedAddresses) {
  VariableStore& s = g_VariableStore;
  // The second argument is the running common event, which the 1,600,000 range needs: slot 12 of
  // event 2 here, and null when it is -1. The 15,000,000 range carries the event in the ID itself,
  // so 15,000,399 is event 3, slot 99 even with -1.
  EXPECT_EQ(s.AddressOf(1'600'012, 2), &s.CommonSelfInts[2][12]);
  EXPECT_EQ(s.AddressOf(1'600'012, -1), nullptr);
  EXPECT_EQ(s.AddressOf(1'600'112, 2), nullptr);
  EXPECT_EQ(s.AddressOf(1'600'007, 2), nullptr);
  EXPECT_EQ(s.AddressOf(15'000'207, -1), nullptr) << "a string slot";
  EXPECT_EQ(s.AddressOf(15'000'399, -1), &s.CommonSelfInts[3][99]);
  EXPECT_EQ(s.AddressOf(15'000'499, -1), nullptr) << "no common event 4";
  EXPECT_EQ(s.AddressOf(2'000'002, -1), &s.VariableSets[0][2]);
  EXPECT_EQ(s.AddressOf(2'000'100, -1), nullptr);
  EXPECT_EQ(s.AddressOf(1'002'000'200, -1), g_UserDb.GetIntPtr(2, 2, 0));
  EXPECT_EQ(s.AddressOf(1'002'000'201, -1), nullptr) << "a string field";
  EXPECT_EQ(s.AddressOf(1'000'011, -1), nullptr) << "map self variables move as they grow";
  EXPECT_EQ(s.AddressOf(-3, -1), nullptr);
}

TEST_F(VariableIdTest, ResetSizesTheSetsFromTheSystemDatabaseAndTheCommonEvents) {
  // Set 0 takes its length from the rows of type 14 when the store is constructed, so the resize
  // must come first. Three rows make 2,000,002 the last valid ID.
  g_SystemDb.tables[14].rows.resize(3);
  g_VariableStore = VariableStore();
  EXPECT_EQ(g_VariableStore.VariableSets[0].size(), 3u);
  EXPECT_EQ(g_VariableStore.AddressOf(2'000'002, -1), &g_VariableStore.VariableSets[0][2]);
  EXPECT_EQ(g_VariableStore.AddressOf(2'000'003, -1), nullptr);
  EXPECT_EQ(g_VariableStore.CommonSelfInts.size(), 4u);
  EXPECT_EQ(g_VariableStore.CommonSelfStrings[3].size(), 5u);

  // Set n is sized by type 14 + n. With 20 types left, sets 0 to 5 still have theirs, and set 9,
  // which needs type 23, comes out empty while the list keeps its ten sets.
  g_SystemDb.tables.resize(20);  // types 20 to 23 missing
  g_VariableStore.Reset();
  EXPECT_EQ(g_VariableStore.VariableSets.size(), 10u);
  EXPECT_TRUE(g_VariableStore.VariableSets[9].empty());
  EXPECT_EQ(g_VariableStore.VariableSets[2].size(), 5u);

  // Type 14 survives this resize, yet set 0 is empty too: with types 15 and up gone, Reset gives
  // no set a length, and a write is reported instead of stored.
  g_SystemDb.tables.resize(15);
  g_VariableStore.Reset();
  for (const auto& set : g_VariableStore.VariableSets) EXPECT_TRUE(set.empty());
  g_VariableStore.WriteInt(2'000'000, 1);
  EXPECT_EQ(reports_.size(), 1u) << "every set write is refused";
}

}  // namespace
}  // namespace narv
