/*
 * Gives each variable test a known global state and answers the store's outside calls from the
 * fixture's own members. SetUp resets the globals, installs the reporter, services and characters
 * by pointer, then fills the three global databases. A test steers the answers through members
 * such as draws_ and characters_, and TearDown takes the pointers back.
 */
#include "interpreter/variable_test_support.h"

#include "catalogue/message_catalogue.h"
#include "data/common_event.h"
#include "data/data_report.h"
#include "data/data_reset.h"
#include "interpreter/event_interpreter.h"

namespace narv::test {

int32_t FakeCharacters::Get(bool party, int32_t id, CharacterAttr a) const {
  // Throws std::out_of_range for a character not in the map, whereas Set creates one with default
  // fields.
  const FakeCharacter& c = all.at({party, id});
  switch (a) {
    case CharacterAttr::kHalfX:
      return c.halfX;
    case CharacterAttr::kHalfY:
      return c.halfY;
    case CharacterAttr::kHeight:
      return c.height;
    case CharacterAttr::kShadow:
      return c.shadow;
    case CharacterAttr::kDirection:
      return c.direction;
    case CharacterAttr::kOffsetX:
      return c.offsetX;
    case CharacterAttr::kOffsetY:
      return c.offsetY;
  }
  return 0;
}

void FakeCharacters::Set(bool party, int32_t id, CharacterAttr a, int32_t v) {
  FakeCharacter& c = all[{party, id}];
  switch (a) {
    case CharacterAttr::kHalfX:
      c.halfX = v;
      break;
    case CharacterAttr::kHalfY:
      c.halfY = v;
      break;
    case CharacterAttr::kHeight:
      c.height = v;
      break;
    case CharacterAttr::kShadow:
      c.shadow = v;
      break;
    case CharacterAttr::kDirection:
      c.direction = v;
      break;
    // The offsets land here and are dropped; MoveByPixels is what changes them.
    default:
      break;
  }
}

namespace {
// A slot below 2000 counts as an int field, the rest as strings: {1000, 2000} with 2 rows and 30
// gives two rows, each holding one int 30 and one empty string.
DbTable TableOf(std::vector<int32_t> slots, int rows, int32_t intValue) {
  DbTable t;
  t.slots = std::move(slots);
  int ints = 0, strings = 0;
  for (int32_t s : t.slots) (s < 2000 ? ints : strings)++;
  t.rows.assign(static_cast<size_t>(rows), DbRow{std::vector<int32_t>(static_cast<size_t>(ints), intValue),
                                                 std::vector<std::string>(static_cast<size_t>(strings))});
  return t;
}

// Every type starts with a single int slot and no rows; this replaces all tables, so it must run
// before any is filled in.
void Sized(Database& db, size_t types) {
  db.tables.assign(types, TableOf({1000}, 0, 0));
  db.types.assign(types, DbType());
}
}  // namespace

void VariableTest::BuildDatabases() {
  Sized(g_SystemDb, 30);
  g_SystemDb.kind = kDbKindSystem;
  g_SystemDb.tables[14] = TableOf({1000}, 100, 0);
  g_SystemDb.tables[16] = TableOf({1000}, 5, 0);
  g_SystemDb.tables[3] = TableOf({1000, 2000}, 2, 30);
  g_SystemDb.tables[3].rows[1].strings[0] = "system text";

  Sized(g_UserDb, 3);
  g_UserDb.kind = kDbKindUser;
  g_UserDb.tables[2] = TableOf({1000, 2000}, 3, 20);
  // One default per slot; 5 differs from the 20 in the rows, so a test can tell them apart.
  g_UserDb.types[2].fieldDefaults = {5, 0};
  g_UserDb.tables[2].rows[2].strings[0] = "user text";

  Sized(g_VariableDb, 4);
  g_VariableDb.kind = kDbKindVariable;
  g_VariableDb.tables[3] = TableOf({1000, 2000}, 10, 10);
  g_VariableDb.types[3].fieldDefaults = {5, 0};
}

std::optional<int32_t> VariableTest::Services::Random(int32_t mode, int32_t value) {
  if (mode == 2) test_.seed_ = value;
  // A draw also becomes the seed, so the last one repeats: draws 7, 9 answer 7, 9, 9.
  if (mode == 0 && !test_.draws_.empty()) {
    test_.seed_ = test_.draws_.front();
    test_.draws_.erase(test_.draws_.begin());
  }
  return test_.seed_;
}

void VariableTest::SetUp() {
  ResetDataGlobals();
  ResetInterpreterGlobals();
  g_MessageLanguage = 0;
  SetErrorReporter(&reporter_);
  SetVariableServices(&services_);
  SetVariableCharacters(&characters_);
  BuildDatabases();
  ResizeCommonEvents(4);
  g_VariableStore = VariableStore();
}

void VariableTest::TearDown() {
  // The globals point into this fixture, which is destroyed after the test.
  SetVariableCharacters(nullptr);
  SetVariableServices(nullptr);
  SetErrorReporter(nullptr);
  ResetDataGlobals();
  ResetInterpreterGlobals();
}

}  // namespace narv::test
