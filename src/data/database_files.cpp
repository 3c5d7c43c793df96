// The two files of a database (".dat" value tables, ".project" type
// definitions), the stored table form they share with saves, and the loading
// of the three databases.
#include <algorithm>
#include <limits>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/save_text.h"
#include "platform/dx.h"
#include "platform/services.h"

namespace narv {

std::string g_DatabaseFolder = "Data/";

namespace {
constexpr const char* kMissingCaption = "読み込みエラー";
constexpr const char* kMissingMessage =
    "データベースファイル読み込みに失敗、強制終了します。\n\r\n\r%s\r\nのファイルがあるか確認してください";
constexpr const char* kDamagedMessage = "データベースファイル\n%sが\n破損しているか、バージョンが古い可能性があります。";
constexpr const char* kDamagedCaption = "MsgBox";
constexpr uint8_t kFirstVersion = 0xC0, kLastVersion = 0xC2;
// Rows of a table without int or string slots take no bytes, so the file's
// size cannot bound them: so that damaged counts cannot ask for billions of
// them, all the tables of one file or save together make at most this many
// (a variable ID names data 0 to 9,999 of types 0 to 99).
constexpr int64_t kMaxRowsWithoutCells = 1'000'000;
int64_t g_RowsWithoutCellsLeft = kMaxRowsWithoutCells;

bool IsVersionByte(uint8_t b) { return b >= kFirstVersion && b <= kLastVersion; }

// A save that ended inside a table.
struct SaveStreamShort {};

// The reads of the stored table form, from save data when `save` is given
// and from the data-file stream otherwise.
int32_t ReadTableInt(SaveReader* save) {
  int32_t v = 0;
  if (!save) {
    DataFileStream::ReadInt32(&v);
  } else if (!save->ReadInt32(&v)) {
    throw SaveStreamShort{};
  }
  return v;
}

// Refuses, before anything is allocated, a count of items of at least
// `minItemSize` bytes each that the rest of the stream cannot hold.
int32_t CheckTableCount(SaveReader* save, int32_t count, int64_t minItemSize,
                        int32_t limitWhenFree = std::numeric_limits<int32_t>::max()) {
  const int64_t remaining = save ? save->Remaining() : DataFileStream::Remaining();
  const bool fits = count >= 0 && (minItemSize > 0 ? count <= remaining / minItemSize : count <= limitWhenFree);
  if (fits) return count;
  if (!save) throw DataFileDamaged{};
  save->Fail();
  throw SaveStreamShort{};
}

void ReadTableText(SaveReader* save, std::string* out) {
  if (!save) {
    DataFileStream::ReadString(out);
  } else if (!ReadSaveText(*save, out, 4)) {
    throw SaveStreamShort{};
  }
}

// The stored table form into `table`.
bool ReadTable(DbTable& table, SaveReader* save) {
  try {
    const int32_t lead = ReadTableInt(save);
    int32_t fieldCount = lead;
    if (lead < 0) {
      table.formatMarker = lead;
      table.nameSource = lead <= -2 ? ReadTableInt(save) : 0;
      fieldCount = ReadTableInt(save);
    }
    CheckTableCount(save, fieldCount, 4);
    table.slots.assign(static_cast<size_t>(fieldCount), 0);
    for (int32_t& entry : table.slots) entry = ReadTableInt(save);
    const int ints = table.IntCount(), strings = table.StringCount();
    const int32_t rowCount =
        CheckTableCount(save, ReadTableInt(save), 4LL * (ints + strings),
                        static_cast<int32_t>(std::min<int64_t>(g_RowsWithoutCellsLeft, INT32_MAX)));
    if (ints + strings == 0) g_RowsWithoutCellsLeft -= rowCount;
    table.rows.assign(static_cast<size_t>(rowCount), DbRow());
    for (DbRow& row : table.rows) {
      row.ints.resize(static_cast<size_t>(ints));
      for (int32_t& v : row.ints) v = ReadTableInt(save);
      row.strings.resize(static_cast<size_t>(strings));
      for (std::string& s : row.strings) ReadTableText(save, &s);
    }
  } catch (const SaveStreamShort&) {
    RaiseStorageGeneration();
    return false;
  }
  RaiseStorageGeneration();
  return true;
}

void ReadStrings(std::vector<std::string>& out, size_t count) {
  out.assign(count, std::string());
  for (std::string& s : out) DataFileStream::ReadString(&s);
}

// Reads `count` items into the first entries of `into` and reads past the
// ones it has no room for.
template <typename T, typename ReadOne>
void ReadInto(std::vector<T>& into, int32_t count, ReadOne readOne) {
  for (int32_t i = 0; i < count; ++i) {
    T item{};
    readOne(item);
    if (static_cast<size_t>(i) < into.size()) into[static_cast<size_t>(i)] = std::move(item);
  }
}

[[noreturn]] void FatalMissingFile(const std::string& path) {
  const std::string text = FormatMessageText(LocalizeMessage(kMissingMessage), path.c_str());
  SvcMessageBox(nullptr, text.c_str(), LocalizeMessage(kMissingCaption), kSvcButtonsOk);
  DxEnd();
  SvcExitProcess(1);
  // The exit hook of a test may return; the load must not go on.
  throw DataFileDamaged{};
}

void ShowDamaged(const std::string& base) {
  const std::string text = FormatMessageText(LocalizeMessage(kDamagedMessage), base.c_str());
  SvcMessageBox(nullptr, text.c_str(), kDamagedCaption, kSvcButtonsOk);
}

// The ".dat" bytes, opened into the data-file stream, into `db`. 1, or 0
// for a wrong version or closing byte.
int ReadValueFile(Database& db, const std::string& base, const std::string& path, DataFileOpen opened) {
  g_DbFormatVersion = kFirstVersion;
  BeginDbTableFile();
  try {
    if (opened != DataFileOpen::kOpened) throw DataFileDamaged{};
    uint8_t version = 0;
    DataFileStream::ReadByte(&version);
    if (!IsVersionByte(version)) {
      // The game cannot run on an empty database: say why it stops.
      ReleaseDataFile();
      ShowDamaged(base);
      return 0;
    }
    g_DbFormatVersion = version;
    // A table takes at least its field count and its row count.
    const int32_t n = DataFileStream::ReadCount(8);
    db.tables.assign(static_cast<size_t>(n), DbTable());
    for (DbTable& table : db.tables) table.Read();
    uint8_t closing = 0;
    DataFileStream::ReadByte(&closing);
    if (!IsVersionByte(closing)) throw DataFileDamaged{};
  } catch (const DataFileDamaged&) {
    ReleaseDataFile();
    ShowDamaged(base);
    RaiseStorageGeneration();
    return 0;
  }
  CloseDataFile(path.c_str(), kDataFileHeader);
  return 1;
}

// The ".project" bytes into the type definitions of `db`. 1, or 0 (after
// the damaged-file box) when the file ends early; the definitions read so
// far stay.
int ReadProjectFile(Database& db, const std::string& base, std::vector<uint8_t> bytes) {
  g_DataFileBuffer = std::move(bytes);
  g_DataFilePos = 0;
  int whole = 1;
  try {
    const int32_t n = DataFileStream::ReadCount(16);
    db.types.assign(static_cast<size_t>(n), DbType());
    for (DbType& type : db.types) type.Read();
  } catch (const DataFileDamaged&) {
    whole = 0;
    ShowDamaged(base);
  }
  ReleaseDataFile();
  RaiseStorageGeneration();
  return whole;
}
}  // namespace

void BeginDbTableFile() { g_RowsWithoutCellsLeft = kMaxRowsWithoutCells; }

bool DbTable::Read() { return ReadTable(*this, nullptr); }

bool DbTable::Read(SaveReader& in) { return ReadTable(*this, &in); }

void DbType::Read() {
  DataFileStream::ReadString(&name);
  const int32_t fields = DataFileStream::ReadCount(4);
  ReadStrings(fieldNames, static_cast<size_t>(fields));
  const int32_t data = DataFileStream::ReadCount(4);
  ReadStrings(dataNames, static_cast<size_t>(data));
  fieldTexts.assign(static_cast<size_t>(fields), std::string());
  fieldStringLists.assign(static_cast<size_t>(fields), {});
  fieldNumberLists.assign(static_cast<size_t>(fields), {});
  fieldDefaults.assign(static_cast<size_t>(fields), 0);
  DataFileStream::ReadString(&description);
  if (g_DbFormatVersion == kFirstVersion) return;

  ReadInto(fieldFlags, DataFileStream::ReadCount(1), [](uint8_t& b) { DataFileStream::ReadByte(&b); });
  ReadInto(fieldTexts, DataFileStream::ReadCount(4), [](std::string& s) { DataFileStream::ReadString(&s); });
  ReadInto(fieldStringLists, DataFileStream::ReadCount(4), [](std::vector<std::string>& list) {
    ReadStrings(list, static_cast<size_t>(DataFileStream::ReadCount(4)));
  });
  ReadInto(fieldNumberLists, DataFileStream::ReadCount(4), [](std::vector<int32_t>& list) {
    list.assign(static_cast<size_t>(DataFileStream::ReadCount(4)), 0);
    for (int32_t& v : list) DataFileStream::ReadInt32(&v);
  });
  ReadInto(fieldDefaults, DataFileStream::ReadCount(4), [](int32_t& v) { DataFileStream::ReadInt32(&v); });
}

int Database::Load(const std::string& base) {
  const std::string datPath = g_DatabaseFolder + base + ".dat";
  const DataFileOpen opened = OpenDataFile(datPath.c_str(), kDataFileHeader, kDataFileTypeMain);
  if (opened == DataFileOpen::kMissing) FatalMissingFile(datPath);
  if (ReadValueFile(*this, base, datPath, opened) == 0) return 0;
  return LoadTypes(base);
}

int Database::LoadTypes(const std::string& base) {
  const std::string projectPath = g_DatabaseFolder + base + ".project";
  std::vector<uint8_t> project;
  if (ReadGameFileWhole(projectPath.c_str(), &project) != DataFileOpen::kOpened) FatalMissingFile(projectPath);
  return ReadProjectFile(*this, base, std::move(project));
}

int Database::LoadBytes(const std::string& base, std::vector<uint8_t> dat, const std::vector<uint8_t>& project) {
  const DataFileOpen opened = OpenDataFileBytes(std::move(dat), kDataFileHeader, kDataFileTypeMain);
  if (ReadValueFile(*this, base, "", opened) == 0) return 0;
  return ReadProjectFile(*this, base, project);
}

bool LoadDatabases(int keepVariableDb) {
  g_SystemDb = Database();
  g_UserDb = Database();
  g_UserDb.kind = kDbKindUser;
  g_SystemDb.kind = kDbKindSystem;
  bool whole = g_SystemDb.Load("BasicData/SysDataBase") == 1;
  whole = g_UserDb.Load("BasicData/DataBase") == 1 && whole;
  // Ten spare rows per sound list, for sounds that commands play by name.
  for (int type = 1; type <= 3; ++type) g_SystemDb.SetRowCount(type, g_SystemDb.GetRowCount(type) + 10);
  if (keepVariableDb) return whole;

  g_VariableDb = Database();
  g_VariableDb.kind = kDbKindVariable;
  whole = g_VariableDb.Load("BasicData/CDataBase") == 1 && whole;
  g_VariableDbRowCounts.clear();
  g_VariableDbFieldKinds.clear();
  g_VariableDbFieldDefaults.clear();
  for (size_t t = 0; t < g_VariableDb.tables.size(); ++t) {
    const DbTable& table = g_VariableDb.tables[t];
    g_VariableDbRowCounts.push_back(static_cast<int>(table.rows.size()));
    std::vector<int> kinds, defaults;
    for (size_t k = 0; k < table.slots.size(); ++k) {
      kinds.push_back(table.slots[k] / 1000);
      defaults.push_back(t < g_VariableDb.types.size() ? g_VariableDb.types[t].DefaultOf(static_cast<int>(k)) : 0);
    }
    g_VariableDbFieldKinds.push_back(std::move(kinds));
    g_VariableDbFieldDefaults.push_back(std::move(defaults));
  }
  return whole;
}

}  // namespace narv
