// The variable-ID address space: decoding, reading and writing by ID.
#include "interpreter/variable_store.h"

#include <algorithm>
#include <array>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/game_database.h"
#include "interpreter/event_location.h"

namespace narv {

// Uses the tag constructor because the default one asks the services and calls Reset(), which
// reads other globals that may not be built yet during static initialisation.
VariableStore g_VariableStore{VariableStore::EmptyTag{}};

namespace {
// Reports of database cells and variables name the running event command.
class RunningCommandLocation : public EventLocationSource {
 public:
  std::string Location() override { return FormatEventLocation(); }
};
RunningCommandLocation g_RunningCommandLocation;
// The variable exists for its initialiser, which installs the source at start-up. It must stand
// below g_RunningCommandLocation, so that the object is built first.
const bool g_LocationInstalled = (SetEventLocationSource(&g_RunningCommandLocation), true);
}  // namespace

namespace {
constexpr int kSetCount = 10;
constexpr int kCommonSelfIntCount = 100;
constexpr int kCommonSelfStringCount = 5;
constexpr int kMapSelfSlots = 10;
// The system database types that size the int sets: type 14 + set.
constexpr int kFirstSetSizeType = 14;
constexpr int kSetSizeTypesNeeded = 16;
constexpr const char* kErrorText = "<<ERROR>>";

constexpr const char* kOldCommonRead = "読込先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数]です、読み込めません";
constexpr const char* kOldCommonWrite = "格納先IDが1500000～1600000[旧ｺﾓﾝｲﾍﾞﾝﾄｾﾙﾌ変数指定]です､格納できません";
constexpr const char* kStringReadAsInt = "「変数」呼び出し時の呼び出しIDが不適切です => ID %d";
constexpr const char* kIntIntoCommonString = "整数をコモンセルフの文字列域に代入しようとしました";
constexpr const char* kStringIntoCommonInt = "文字列をコモンセルフの整数域に代入しようとしました";
constexpr const char* kNormalSetTooShort =
    "エラー：以下の変数の保存領域が確保されていません、通常変数のサイズを%d個に増やしてください";
constexpr const char* kSpareSetTooShort =
    "エラー：以下の変数の保存領域が確保されていません、予備変数%dのサイズを%d個に増やしてください";
constexpr const char* kTargetId = "格納先 %d";
constexpr const char* kIntWriteRefused = "格納先 %d 代入値 %d  変数処理:エラー、代入できません";
constexpr const char* kStringWriteRefused =
    "格納先 %d 代入値「%s」  文字列操作：「文字列」を格納すべき場所に「変数」を代入しようとしました";

// What a range of IDs names, as the store sees it.
enum class Range {
  kLiteral,
  kMapSelf,
  kOldCommonSelf,
  kNothing,
  kIntSet,
  kString,
  kRandom,
  kSystemValue,
  kEventInfo,
  kPartyInfo,
  kSystemString,
  kCommonSelf,
  kUserDb,
  kVariableDb,
  kSystemDb,
};

struct RangeRow {
  int32_t first;
  Range range;
};

// Each row holds from its first ID up to the next row's first ID. The
// running event's ranges (1,600,000 and 9,190,000) are translated by the
// interpreter before the store sees them, so here they name nothing.
constexpr std::array<RangeRow, 22> kRanges = {{
    {INT32_MIN, Range::kLiteral},
    {1'000'000, Range::kMapSelf},
    {1'500'000, Range::kOldCommonSelf},
    {1'600'000, Range::kNothing},
    {2'000'000, Range::kIntSet},
    {3'000'000, Range::kString},
    {4'000'000, Range::kNothing},
    {8'000'000, Range::kRandom},
    {9'000'000, Range::kSystemValue},
    {9'100'000, Range::kEventInfo},
    {9'180'000, Range::kPartyInfo},
    {9'190'000, Range::kNothing},
    {9'900'000, Range::kSystemString},
    {10'000'000, Range::kNothing},
    {15'000'000, Range::kCommonSelf},
    {16'000'000, Range::kNothing},
    {1'000'000'000, Range::kUserDb},
    {1'100'000'000, Range::kVariableDb},
    {1'200'000'000, Range::kNothing},
    {1'300'000'000, Range::kSystemDb},
    {1'400'000'000, Range::kNothing},
    {INT32_MAX, Range::kNothing},
}};

// Finds the first row that begins above the ID and steps back one. For 2,300,005 that is the row
// of 3,000,000, so the row of 2,000,000 answers: an int set. The INT32_MIN row guarantees there is
// a row to step back to.
Range RangeOf(int32_t id) {
  const auto row = std::upper_bound(kRanges.begin(), kRanges.end(), id,
                                    [](int32_t v, const RangeRow& r) { return v < r.first; });
  return (row - 1)->range;
}

// A database cell named by an ID of one of the three database ranges.
struct Cell {
  int type, data, field;
};
// The range digits are dropped and the rest splits into type, data and field. 1,102,034,507 leaves
// 2,034,507: type 2, data 345, field 7.
Cell CellOf(int32_t id) {
  const int32_t local = id % 100'000'000;
  return {local / 1'000'000, (local % 1'000'000) / 100, local % 100};
}

// A common event's self variable.
struct CommonSlot {
  int event, slot;
  bool isString() const { return slot >= 5 && slot <= 9; }
};
// 15,012,307 is event 123, slot 7, which holds a text. Text slots 5 to 9 are stored at 0 to 4 in
// CommonSelfStrings, hence the slot - 5 at each use.
CommonSlot CommonSlotOf(int32_t id) { return {(id % 1'000'000) / 100, id % 100}; }

std::string Text(const char* format, int32_t a) { return FormatMessageText(LocalizeMessage(format), a); }

void Report(const std::string& message, const std::string& location, const std::string& detail) {
  ReportError(true, message, location, detail);
}

template <typename T>
bool Has(const std::vector<T>& v, int index) {
  // The sign is tested before the cast, so a map of -1 simply counts as absent.
  return index >= 0 && static_cast<size_t>(index) < v.size();
}

// The database behind a database-range ID.
Database* DatabaseOf(Range range, Database* variableDb) {
  // A database passed in replaces only the variable database; user and system IDs ignore it. Other
  // ranges give null, so callers settle the range before they dereference the result.
  switch (range) {
    case Range::kUserDb:
      return &g_UserDb;
    case Range::kVariableDb:
      return variableDb ? variableDb : &g_VariableDb;
    case Range::kSystemDb:
      return &g_SystemDb;
    default:
      return nullptr;
  }
}

bool IsDatabase(Range range) {
  return range == Range::kUserDb || range == Range::kVariableDb || range == Range::kSystemDb;
}

// Before a write, and before a read of g_VariableDb: a type too short for
// the data number (or missing, which then reports) grows to it.
void GrowForCell(Database& db, const Cell& cell) {
  // Rows are numbered from 0, so data 12 in a type of 10 rows grows it to 13.
  if (db.GetRowCount(cell.type) <= cell.data) db.SetRowCount(cell.type, cell.data + 1);
}

const char* IntRefusal(Range range) {
  switch (range) {
    case Range::kVariableDb:
      return "可変DBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました";
    case Range::kUserDb:
      return "ユーザDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました";
    default:
      return "システムDBの「変数」を格納すべき場所に「文字列変数」を代入しようとしました";
  }
}

const char* StringRefusal(Range range) {
  switch (range) {
    case Range::kVariableDb:
      return "可変DBの「変数」を格納すべき場所に「文字列」を代入しようとしました";
    case Range::kUserDb:
      return "ユーザDBの「変数」を格納すべき場所に「文字列」を代入しようとしました";
    default:
      return "システムDBの「変数」を格納すべき場所に「文字列」を代入しようとしました";
  }
}

// A character of an information ID: a map event of the current map or a
// party member.
struct Who {
  bool party;
  int32_t id;
  int field;
};
// The last digit is the field and the digits before it are the character. 9,100,123 is map event
// 12, field 3; 9,180,021 is party entry 2, field 1.
Who WhoOf(Range range, int32_t id) {
  if (range == Range::kEventInfo) return {false, (id - 9'100'000) / 10, id % 10};
  return {true, (id - 9'180'000) / 10, id % 10};
}

// Positions are kept in half tiles. Fields 0 and 1 give whole tiles, so a half position of 7 reads
// as 3, and fields 2 and 3 give the half position itself. Field 9 is a text and reads as 0 here.
int32_t ReadCharacterField(const VariableCharacters& c, const Who& w) {
  switch (w.field) {
    case 0:
      return c.Get(w.party, w.id, CharacterAttr::kHalfX) / 2;
    case 1:
      return c.Get(w.party, w.id, CharacterAttr::kHalfY) / 2;
    case 2:
      return c.Get(w.party, w.id, CharacterAttr::kHalfX);
    case 3:
      return c.Get(w.party, w.id, CharacterAttr::kHalfY);
    case 4:
      return c.Get(w.party, w.id, CharacterAttr::kHeight);
    case 5:
      return c.HasShadow(w.party, w.id) ? c.Get(w.party, w.id, CharacterAttr::kShadow) : 0;
    case 6:
      // Only the low 16 bits count, taken as a signed number.
      return static_cast<int16_t>(c.Get(w.party, w.id, CharacterAttr::kDirection));
    case 7:
      return c.Get(w.party, w.id, CharacterAttr::kOffsetX);
    case 8:
      return c.Get(w.party, w.id, CharacterAttr::kOffsetY);
    default:
      return 0;
  }
}

// A direction written into field 6: 1-9, with the odd values a character
// without diagonal directions cannot face folded onto up or down.
int32_t WrittenDirection(int32_t value, bool diagonals, bool mapEvent) {
  const int32_t d = std::clamp(value, 1, 9);
  // A character with diagonals keeps every clamped value except 5, which becomes 2.
  if (diagonals) return d == 5 ? 2 : d;
  if (d % 2 == 0) return d;
  // Only odd values get this far. A map event turns them all into 2; for a party member 7 and 9
  // become 8, and 1, 3 and 5 become 2.
  if (mapEvent) return 2;
  return d >= 7 ? 8 : 2;
}

void WriteCharacterField(VariableCharacters& c, const Who& w, int32_t value) {
  // The refresh comes before the switch, so the shadow check and both writes work on the state it
  // leaves.
  if (!w.party && (w.field == 5 || w.field == 6)) c.RefreshPage(w.id);
  switch (w.field) {
    case 0:
      c.Set(w.party, w.id, CharacterAttr::kHalfX, value * 2);
      break;
    case 1:
      c.Set(w.party, w.id, CharacterAttr::kHalfY, value * 2);
      break;
    case 2:
      c.Set(w.party, w.id, CharacterAttr::kHalfX, value);
      break;
    case 3:
      c.Set(w.party, w.id, CharacterAttr::kHalfY, value);
      break;
    case 4:
      c.Set(w.party, w.id, CharacterAttr::kHeight, value);
      break;
    case 5:
      if (!c.HasShadow(w.party, w.id)) break;
      // The character takes the low byte while the party record takes 16 bits: a value of 300 sets
      // 44 here and records 300.
      c.Set(w.party, w.id, CharacterAttr::kShadow, value & 0xFF);
      if (w.party) c.SetPartyShadowRecord(w.id, static_cast<int16_t>(value));
      break;
    case 6:
      c.Set(w.party, w.id, CharacterAttr::kDirection, WrittenDirection(value, c.HasDiagonals(w.party, w.id), !w.party));
      break;
    case 7:
      // An offset is reached by moving the difference. With an offset of 4, writing 10 moves the
      // character by 6 pixels.
      c.MoveByPixels(w.party, w.id, value - c.Get(w.party, w.id, CharacterAttr::kOffsetX), 0);
      break;
    case 8:
      c.MoveByPixels(w.party, w.id, 0, value - c.Get(w.party, w.id, CharacterAttr::kOffsetY));
      break;
    default:
      break;
  }
}

VariableCharacters g_NoCharacters;
// This pointer and g_Services start at do-nothing objects and go back to them on null, so the code
// here can use both without a null check.
VariableCharacters* g_Characters = &g_NoCharacters;
VariableServices g_NoServices;
VariableServices* g_Services = &g_NoServices;
}  // namespace

// Answers for when no services are installed. A map of -1 makes map self variables read 0 and
// drops writes to them, and a missing random number counts as 0.
int32_t VariableServices::CurrentMapId() { return -1; }
std::optional<int32_t> VariableServices::Random(int32_t, int32_t) { return std::nullopt; }
SystemState* VariableServices::StateToLink() { return nullptr; }
int32_t VariableServices::ReadSystemValue(VariableStore&, int) { return 0; }
void VariableServices::WriteSystemValue(VariableStore&, int, int32_t) {}
std::string VariableServices::ReadSystemString(VariableStore&, int) { return {}; }
void VariableServices::WriteSystemString(VariableStore&, int, const std::string&) {}

VariableServices& CurrentVariableServices() { return *g_Services; }
// Only the pointer is kept: the object must stay alive until another one is set.
void SetVariableServices(VariableServices* services) { g_Services = services ? services : &g_NoServices; }

// With no characters installed, nothing exists: map event fields read 0, party fields read -1, and
// writes are ignored.
bool VariableCharacters::Exists(bool, int32_t) const { return false; }
int32_t VariableCharacters::Get(bool, int32_t, CharacterAttr) const { return 0; }
void VariableCharacters::Set(bool, int32_t, CharacterAttr, int32_t) {}
bool VariableCharacters::HasShadow(bool, int32_t) const { return false; }
bool VariableCharacters::HasDiagonals(bool, int32_t) const { return false; }
void VariableCharacters::MoveByPixels(bool, int32_t, int32_t, int32_t) {}
void VariableCharacters::RefreshPage(int32_t) {}
std::string VariableCharacters::Chip(bool, int32_t) const { return {}; }
void VariableCharacters::SetChip(bool, int32_t, const std::string&) {}
void VariableCharacters::SetPartyShadowRecord(int32_t, int32_t) {}

void SetVariableCharacters(VariableCharacters* characters) {
  g_Characters = characters ? characters : &g_NoCharacters;
}

// Reset() sizes the storage from g_CommonEvents and g_SystemDb, so both should be loaded before a
// store is built this way.
VariableStore::VariableStore() {
  LinkedSystemState = CurrentVariableServices().StateToLink();
  Reset();
}

// Even the empty store needs its ten sets, because ReadInt(), WriteInt() and AddressOf() pick a
// set by ID without a check on the set number.
VariableStore::VariableStore(EmptyTag) : VariableSets(kSetCount) {}

void VariableStore::Reset() {
  SelfMapOverride = -1;
  MapSelfVariables.clear();
  StringVariables.clear();
  const size_t commons = g_CommonEvents.size();
  // One row for each common event as the list stands now; IDs of events past that count read 0.
  CommonSelfInts.assign(commons, std::vector<int32_t>(kCommonSelfIntCount, 0));
  CommonSelfStrings.assign(commons, std::vector<std::string>(kCommonSelfStringCount));
  // The count of ten sets must hold whatever the system database says: IDs 2,000,000 to 2,999,999
  // give set numbers 0 to 9.
  VariableSets.assign(kSetCount, {});
  // A system database too small to size every set leaves them all empty,
  // so every write to a set is refused.
  if (g_SystemDb.tables.size() >= static_cast<size_t>(kSetSizeTypesNeeded)) {
    for (int i = 0; i < kSetCount; ++i) {
      // The row count of a type is the length of its set. If type 14 has 2,000 rows, set 0 covers
      // 2,000,000 to 2,001,999.
      const int rows = g_SystemDb.GetRowCount(kFirstSetSizeType + i);
      VariableSets[static_cast<size_t>(i)].assign(static_cast<size_t>(std::max(rows, 0)), 0);
    }
  }
  // Comes after all the vectors are replaced, so prepared references that see the new number look
  // up the new cells.
  RaiseStorageGeneration();
}

// The override serves one access: it is cleared here whether or not it was used, and without one
// the current map answers.
int32_t VariableStore::TakeSelfMap() {
  int32_t map = SelfMapOverride;
  if (map < 0) map = CurrentVariableServices().CurrentMapId();
  SelfMapOverride = -1;
  return map;
}

// Takes any ID, including a plain number, which is returned as it is. IDs that name nothing and
// cells that are not there read 0.
int32_t VariableStore::ReadInt(int32_t id, Database* variableDb) {
  const Range range = RangeOf(id);
  // From the database ranges on the map override is left for the next
  // call, also where no database answers.
  if (id >= 1'000'000'000) {
    if (!IsDatabase(range)) return 0;
    const Cell cell = CellOf(id);
    Database& db = *DatabaseOf(range, variableDb);
    // Only the global variable database grows on a read; a database passed in by the caller keeps
    // its size.
    if (range == Range::kVariableDb && !variableDb) GrowForCell(db, cell);
    return db.GetInt(cell.type, cell.data, cell.field);
  }
  // Taken for every ID below the database ranges, even a literal, so an override cannot linger and
  // hit a later map self variable.
  const int32_t map = TakeSelfMap();
  switch (range) {
    case Range::kLiteral:
      return id;
    case Range::kOldCommonSelf:
      Report(LocalizeMessage(kOldCommonRead), CurrentEventLocation(), "");
      return 0;
    case Range::kMapSelf: {
      // 1,000,123 is event 12, slot 3 of the chosen map.
      const int event = (id % 100'000) / 10, slot = id % 10;
      // All three levels grow only when written, so a variable that was not set yet has no cell
      // and reads 0.
      if (!Has(MapSelfVariables, map) || !Has(MapSelfVariables[map], event) ||
          !Has(MapSelfVariables[map][event], slot)) {
        return 0;
      }
      return MapSelfVariables[map][event][slot];
    }
    case Range::kCommonSelf: {
      const CommonSlot c = CommonSlotOf(id);
      if (c.isString() || !Has(CommonSelfInts, c.event) || !Has(CommonSelfInts[c.event], c.slot)) return 0;
      return CommonSelfInts[c.event][c.slot];
    }
    case Range::kIntSet: {
      // 2,300,005 is index 5 of set 3. An index past the end reads 0 without a report, while
      // WriteInt() reports it.
      const std::vector<int32_t>& set = VariableSets[static_cast<size_t>((id - 2'000'000) / 100'000)];
      const int index = id % 100'000;
      return Has(set, index) ? set[index] : 0;
    }
    case Range::kString:
      Report(Text(kStringReadAsInt, id), CurrentEventLocation(), "");
      return -1;
    case Range::kRandom: {
      // The ID carries the upper bound: 8,000,005 gives a span of 6, and the remainder of the draw
      // falls in 0 to 5.
      const int64_t span = static_cast<int64_t>(id) - 8'000'000 + 1;
      const int32_t draw = CurrentVariableServices().Random(0, 0).value_or(0);
      return static_cast<int32_t>(draw % span);
    }
    case Range::kSystemValue:
      return ReadSystemValue(id - 9'000'000);
    case Range::kEventInfo:
    case Range::kPartyInfo: {
      const Who w = WhoOf(range, id);
      // A missing party member reads -1, a missing map event 0.
      if (!g_Characters->Exists(w.party, w.id)) return w.party ? -1 : 0;
      return ReadCharacterField(*g_Characters, w);
    }
    default:
      return 0;
  }
}

// From one billion up, an ID outside the databases is reported; below that, ranges without a case
// of their own are ignored silently.
void VariableStore::WriteInt(int32_t id, int32_t value, Database* variableDb) {
  const Range range = RangeOf(id);
  if (id >= 1'000'000'000) {
    if (!IsDatabase(range)) {
      Report(FormatMessageText(LocalizeMessage(kIntWriteRefused), id, value), CurrentEventLocation(), "");
      return;
    }
    const Cell cell = CellOf(id);
    Database& db = *DatabaseOf(range, variableDb);
    // The row is made first, so a refused write can still leave the type longer than before.
    GrowForCell(db, cell);
    if (!db.SetInt(cell.type, cell.data, cell.field, value)) {
      Report(LocalizeMessage(IntRefusal(range)), CurrentEventLocation(), Text(kTargetId, id));
    }
    return;
  }
  const int32_t map = TakeSelfMap();
  switch (range) {
    case Range::kMapSelf: {
      if (map < 0) return;
      const size_t event = static_cast<size_t>((id % 100'000) / 10), slot = static_cast<size_t>(id % 10);
      // Growing these vectors needs no new storage generation, because AddressOf() does not hand
      // out map self cells.
      if (MapSelfVariables.size() <= static_cast<size_t>(map)) MapSelfVariables.resize(static_cast<size_t>(map) + 1);
      auto& events = MapSelfVariables[static_cast<size_t>(map)];
      if (events.size() <= event) events.resize(event + 1);
      if (events[event].size() <= slot) events[event].resize(slot + 1, 0);
      events[event][slot] = value;
      return;
    }
    case Range::kCommonSelf: {
      const CommonSlot c = CommonSlotOf(id);
      if (c.isString()) {
        Report(LocalizeMessage(kIntIntoCommonString), CurrentEventLocation(), std::to_string(id));
      } else if (Has(CommonSelfInts, c.event) && Has(CommonSelfInts[c.event], c.slot)) {
        CommonSelfInts[c.event][c.slot] = value;
      }
      return;
    }
    case Range::kIntSet: {
      const int set = (id - 2'000'000) / 100'000, index = id % 100'000;
      std::vector<int32_t>& values = VariableSets[static_cast<size_t>(set)];
      if (Has(values, index)) {
        values[index] = value;
      } else if (set == 0) {
        // Sets do not grow on a write. The report names the size that would be enough: writing
        // 2,000,050 to a set of 50 asks for 51.
        Report(CurrentEventLocation(), Text(kNormalSetTooShort, index + 1), std::to_string(id));
      } else {
        Report(CurrentEventLocation(), FormatMessageText(LocalizeMessage(kSpareSetTooShort), set, index + 1),
               std::to_string(id));
      }
      return;
    }
    case Range::kSystemValue:
      WriteSystemValue(id - 9'000'000, value);
      return;
    case Range::kEventInfo:
    case Range::kPartyInfo: {
      const Who w = WhoOf(range, id);
      if (g_Characters->Exists(w.party, w.id)) WriteCharacterField(*g_Characters, w, value);
      return;
    }
    default:
      return;
  }
}

// Does not touch the map override, unlike WriteString(), which clears it.
std::string VariableStore::ReadString(int32_t id, Database* variableDb) {
  const Range range = RangeOf(id);
  switch (range) {
    case Range::kOldCommonSelf:
      Report(LocalizeMessage(kOldCommonRead), CurrentEventLocation(), "");
      return kErrorText;
    case Range::kCommonSelf: {
      const CommonSlot c = CommonSlotOf(id);
      // Asking an int slot for text gives the error text, while a text slot without storage gives
      // an empty string.
      if (!c.isString()) return kErrorText;
      if (!Has(CommonSelfStrings, c.event) || !Has(CommonSelfStrings[c.event], c.slot - 5)) return {};
      return CommonSelfStrings[c.event][c.slot - 5];
    }
    case Range::kString: {
      const int index = id - 3'000'000;
      return Has(StringVariables, index) ? StringVariables[index] : std::string();
    }
    case Range::kSystemString:
      return ReadSystemString(id - 9'900'000);
    case Range::kUserDb:
    case Range::kVariableDb:
    case Range::kSystemDb: {
      const Cell cell = CellOf(id);
      Database& db = *DatabaseOf(range, variableDb);
      if (range == Range::kVariableDb && !variableDb) GrowForCell(db, cell);
      return db.GetString(cell.type, cell.data, cell.field);
    }
    case Range::kEventInfo:
    case Range::kPartyInfo: {
      const Who w = WhoOf(range, id);
      // Field 9, the character's chip, is the only text among these fields.
      if (w.field != 9 || !g_Characters->Exists(w.party, w.id)) return kErrorText;
      return g_Characters->Chip(w.party, w.id);
    }
    default:
      return kErrorText;
  }
}

void VariableStore::WriteString(int32_t id, Database* variableDb, const std::string& value) {
  // No text range depends on the map, but an override set for this call must not reach the next
  // one.
  SelfMapOverride = -1;
  const Range range = RangeOf(id);
  switch (range) {
    case Range::kOldCommonSelf:
      Report(LocalizeMessage(kOldCommonWrite), CurrentEventLocation(), "");
      return;
    case Range::kCommonSelf: {
      const CommonSlot c = CommonSlotOf(id);
      if (!c.isString()) {
        Report(LocalizeMessage(kStringIntoCommonInt), CurrentEventLocation(), Text(kTargetId, id));
        return;
      }
      const size_t event = static_cast<size_t>(c.event), entry = static_cast<size_t>(c.slot - 5);
      // Text storage grows on demand. A resize can move the strings, so the generation is raised,
      // but only when something really grew; a plain overwrite keeps prepared references valid.
      if (CommonSelfStrings.size() <= event || CommonSelfStrings[event].size() <= entry) {
        if (CommonSelfStrings.size() <= event) CommonSelfStrings.resize(event + 1);
        if (CommonSelfStrings[event].size() <= entry) CommonSelfStrings[event].resize(entry + 1);
        RaiseStorageGeneration();
      }
      CommonSelfStrings[event][entry] = value;
      return;
    }
    case Range::kString: {
      const size_t index = static_cast<size_t>(id - 3'000'000);
      // Writing 3,000,009 first makes room for ten texts, the new ones empty.
      if (StringVariables.size() <= index) {
        StringVariables.resize(index + 1);
        RaiseStorageGeneration();
      }
      StringVariables[index] = value;
      return;
    }
    case Range::kSystemString:
      WriteSystemString(id - 9'900'000, value);
      return;
    case Range::kUserDb:
    case Range::kVariableDb:
    case Range::kSystemDb: {
      const Cell cell = CellOf(id);
      Database& db = *DatabaseOf(range, variableDb);
      GrowForCell(db, cell);
      if (!db.SetString(cell.type, cell.data, cell.field, value)) {
        Report(LocalizeMessage(StringRefusal(range)), CurrentEventLocation(), Text(kTargetId, id));
      }
      return;
    }
    case Range::kEventInfo:
    case Range::kPartyInfo: {
      const Who w = WhoOf(range, id);
      if (w.field == 9 && g_Characters->Exists(w.party, w.id)) g_Characters->SetChip(w.party, w.id, value);
      return;
    }
    default:
      Report(FormatMessageText(LocalizeMessage(kStringWriteRefused), id, value.c_str()), CurrentEventLocation(), "");
      return;
  }
}

// Gives the address of an int cell, or null where the value has no fixed one, such as map self
// variables, random numbers, system values and character fields. The address holds only for the
// current storage generation. Nothing grows here, so an index past a set's end gives null as well.
int32_t* VariableStore::AddressOf(int32_t id, int32_t commonEvent) {
  const Range range = RangeOf(id);
  if (IsDatabase(range)) {
    const Cell cell = CellOf(id);
    return DatabaseOf(range, nullptr)->GetIntPtr(cell.type, cell.data, cell.field);
  }
  if (range == Range::kIntSet) {
    std::vector<int32_t>& set = VariableSets[static_cast<size_t>((id - 2'000'000) / 100'000)];
    const int index = id % 100'000;
    return Has(set, index) ? &set[static_cast<size_t>(index)] : nullptr;
  }
  // RangeOf() names nothing for these IDs, so they are tested by number. 1,600,012 with common
  // event 3 is CommonSelfInts[3][12]; without an event there is no cell.
  if (id >= 1'600'000 && id <= 1'600'099) {
    const int slot = id % 100;
    if (commonEvent < 0 || (slot >= 5 && slot <= 9) || !Has(CommonSelfInts, commonEvent)) return nullptr;
    return Has(CommonSelfInts[commonEvent], slot) ? &CommonSelfInts[commonEvent][static_cast<size_t>(slot)] : nullptr;
  }
  if (range == Range::kCommonSelf) {
    const CommonSlot c = CommonSlotOf(id);
    if (c.isString() || !Has(CommonSelfInts, c.event) || !Has(CommonSelfInts[c.event], c.slot)) return nullptr;
    return &CommonSelfInts[c.event][static_cast<size_t>(c.slot)];
  }
  return nullptr;
}

// The text counterpart of AddressOf(), under the same rule for the address. It has no case for
// 1,600,000 IDs, which PreparedVariable turns into absolute ones beforehand.
std::string* VariableStore::StringAddressOf(int32_t id) {
  const Range range = RangeOf(id);
  if (IsDatabase(range)) {
    const Cell cell = CellOf(id);
    return DatabaseOf(range, nullptr)->GetStringPtr(cell.type, cell.data, cell.field);
  }
  if (range == Range::kString) {
    const int index = id - 3'000'000;
    return Has(StringVariables, index) ? &StringVariables[static_cast<size_t>(index)] : nullptr;
  }
  if (range == Range::kCommonSelf) {
    const CommonSlot c = CommonSlotOf(id);
    if (!c.isString() || !Has(CommonSelfStrings, c.event) || !Has(CommonSelfStrings[c.event], c.slot - 5)) {
      return nullptr;
    }
    return &CommonSelfStrings[c.event][static_cast<size_t>(c.slot - 5)];
  }
  return nullptr;
}

// The store hands itself over, so the services can reach its variables while they answer.
int32_t VariableStore::ReadSystemValue(int n) {
  return CurrentVariableServices().ReadSystemValue(*this, n);
}

void VariableStore::WriteSystemValue(int n, int32_t value) {
  CurrentVariableServices().WriteSystemValue(*this, n, value);
}

std::string VariableStore::ReadSystemString(int n) {
  return CurrentVariableServices().ReadSystemString(*this, n);
}

void VariableStore::WriteSystemString(int n, const std::string& value) {
  CurrentVariableServices().WriteSystemString(*this, n, value);
}

// Tells whether an ID gives a number. Literals count as numeric, as does anything the checks do
// not single out as text.
bool IsNumericVariable(int32_t id) {
  if (id <= 16'000'000) {
    // Text slots 5 to 9 of the running common event; the same slots named by an absolute ID are
    // tested below.
    if (id >= 1'600'005 && id <= 1'600'009) return false;
    if (id < 3'000'000) return true;
    if (id >= 15'000'000 && id <= 15'999'999) return !CommonSlotOf(id).isString();
    if (id < 4'000'000) return false;
    // 9,100,129 is field 9, the chip text, so it is refused, while 9,100,123 passes.
    if (id >= 9'100'000 && id <= 9'199'999 && id % 10 == 9) return false;
    if (id >= 9'900'000 && id <= 9'999'999) return false;
    return true;
  }
  const Range range = RangeOf(id);
  if (!IsDatabase(range)) return true;
  const Cell cell = CellOf(id);
  // The field's kind belongs to the type, so the data number plays no part and the row need not
  // exist.
  return DatabaseOf(range, nullptr)->IsIntField(cell.type, cell.field);
}

// With common event 3, ID 1,600,012 becomes 15,000,312. Without the change the accessors by ID
// would find nothing behind it.
PreparedVariable::PreparedVariable(int32_t id, int32_t commonEvent) : id_(id), commonEvent_(commonEvent) {
  // The running common event's self variables, as the interpreter's
  // accessors turn them into absolute IDs.
  if (id >= 1'600'000 && id <= 1'600'099 && commonEvent >= 0) id_ = 15'000'000 + commonEvent * 100 + id % 100;
}

// Looks for an int cell first and a text cell only if there is none, so at most one of the two is
// set. Both stay null for a variable without a fixed cell, and its accesses then go by ID.
void PreparedVariable::Resolve() {
  intCell_ = g_VariableStore.AddressOf(id_, commonEvent_);
  stringCell_ = intCell_ ? nullptr : g_VariableStore.StringAddressOf(id_);
  generation_ = g_StorageGeneration;
}

// The generation is compared before the cell is touched, because an older address may point at
// freed storage.
int32_t PreparedVariable::ReadIntSlow() {
  if (generation_ != g_StorageGeneration) Resolve();
  return intCell_ ? *intCell_ : g_VariableStore.ReadInt(id_);
}

// The route by ID also covers IDs without a cell, so the store's reports and special ranges still
// work for prepared operands.
void PreparedVariable::WriteIntSlow(int32_t value) {
  if (generation_ != g_StorageGeneration) Resolve();
  if (intCell_) {
    *intCell_ = value;
  } else {
    g_VariableStore.WriteInt(id_, value);
  }
}

// An int variable has no text cell here, so it goes by ID and gets the store's answer for it.
std::string PreparedVariable::ReadString() {
  if (generation_ != g_StorageGeneration) Resolve();
  return stringCell_ ? *stringCell_ : g_VariableStore.ReadString(id_);
}

void PreparedVariable::WriteString(const std::string& value) {
  if (generation_ != g_StorageGeneration) Resolve();
  // A text without storage yet goes by ID. WriteString() then grows the vector and raises the
  // generation, so the next access here finds the new cell.
  if (stringCell_) {
    *stringCell_ = value;
  } else {
    g_VariableStore.WriteString(id_, nullptr, value);
  }
}

}  // namespace narv
