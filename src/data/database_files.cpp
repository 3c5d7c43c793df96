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

// Where a stored table is read from: save data when `save` is given and the
// data file otherwise.
struct TableSource {
  DataFileReader* file;
  SaveReader* save;
};

// The reads of the stored table form.
int32_t ReadTableInt(TableSource in) {
  int32_t v = 0;
  if (!in.save) {
    in.file->ReadInt32(&v);
  } else if (!in.save->ReadInt32(&v)) {
    throw SaveStreamShort{};
  }
  return v;
}

// Refuses, before anything is allocated, a count of items of at least
// `minItemSize` bytes each that the rest of the stream cannot hold.
int32_t CheckTableCount(TableSource in, int32_t count, int64_t minItemSize,
                        int32_t limitWhenFree = std::numeric_limits<int32_t>::max()) {
  const int64_t remaining = in.save ? in.save->Remaining() : in.file->Remaining();
  const bool fits = count >= 0 && (minItemSize > 0 ? count <= remaining / minItemSize : count <= limitWhenFree);
  if (fits) return count;
  if (!in.save) throw DataFileDamaged{};
  in.save->Fail();
  throw SaveStreamShort{};
}

void ReadTableText(TableSource in, std::string* out) {
  if (!in.save) {
    in.file->ReadString(out);
  } else if (!ReadSaveText(*in.save, out, 4)) {
    throw SaveStreamShort{};
  }
}

// The stored table form into `table`.
bool ReadTable(DbTable& table, TableSource in) {
  try {
    const int32_t lead = ReadTableInt(in);
    int32_t fieldCount = lead;
    if (lead < 0) {
      table.formatMarker = lead;
      table.nameSource = lead <= -2 ? ReadTableInt(in) : 0;
      fieldCount = ReadTableInt(in);
    }
    CheckTableCount(in, fieldCount, 4);
    table.slots.assign(static_cast<size_t>(fieldCount), 0);
    for (int32_t& entry : table.slots) entry = ReadTableInt(in);
    const int ints = table.IntCount(), strings = table.StringCount();
    const int32_t rowCount =
        CheckTableCount(in, ReadTableInt(in), 4LL * (ints + strings),
                        static_cast<int32_t>(std::min<int64_t>(g_RowsWithoutCellsLeft, INT32_MAX)));
    if (ints + strings == 0) g_RowsWithoutCellsLeft -= rowCount;
    table.rows.assign(static_cast<size_t>(rowCount), DbRow());
    for (DbRow& row : table.rows) {
      row.ints.resize(static_cast<size_t>(ints));
      for (int32_t& v : row.ints) v = ReadTableInt(in);
      row.strings.resize(static_cast<size_t>(strings));
      for (std::string& s : row.strings) ReadTableText(in, &s);
    }
  } catch (const SaveStreamShort&) {
    RaiseStorageGeneration();
    return false;
  }
  RaiseStorageGeneration();
  return true;
}

void ReadStrings(DataFileReader& in, std::vector<std::string>& out, size_t count) {
  out.assign(count, std::string());
  for (std::string& s : out) in.ReadString(&s);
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

// The ".dat" bytes, opened into `in`, into `db`. 1, or 0 for a wrong version
// or closing byte.
int ReadValueFile(DataFileReader& in, Database& db, const std::string& base, const std::string& path,
                  DataFileOpen opened) {
  g_DbFormatVersion = kFirstVersion;
  BeginDbTableFile();
  try {
    if (opened != DataFileOpen::kOpened) throw DataFileDamaged{};
    uint8_t version = 0;
    in.ReadByte(&version);
    if (!IsVersionByte(version)) {
      // The game cannot run on an empty database: say why it stops.
      in.Release();
      ShowDamaged(base);
      return 0;
    }
    g_DbFormatVersion = version;
    // A table takes at least its field count and its row count.
    const int32_t n = in.ReadCount(8);
    db.tables.assign(static_cast<size_t>(n), DbTable());
    for (DbTable& table : db.tables) table.Read(in);
    uint8_t closing = 0;
    in.ReadByte(&closing);
    if (!IsVersionByte(closing)) throw DataFileDamaged{};
  } catch (const DataFileDamaged&) {
    in.Release();
    ShowDamaged(base);
    RaiseStorageGeneration();
    return 0;
  }
  CloseDataFile(in, path.c_str(), kDataFileHeader);
  return 1;
}

// The ".project" bytes, whose strings are UTF-8 when `textIsUtf8`, into the
// type definitions of `db`. 1, or 0 (after the damaged-file box) when the
// file ends early; the definitions read so far stay.
int ReadProjectFile(Database& db, const std::string& base, std::vector<uint8_t> bytes, bool textIsUtf8) {
  DataFileReader in(std::move(bytes), 0, textIsUtf8);
  int whole = 1;
  try {
    const int32_t n = in.ReadCount(16);
    db.types.assign(static_cast<size_t>(n), DbType());
    for (DbType& type : db.types) type.Read(in);
  } catch (const DataFileDamaged&) {
    whole = 0;
    in.Release();
    ShowDamaged(base);
  }
  RaiseStorageGeneration();
  return whole;
}

int LoadProjectFile(Database& db, const std::string& base, bool textIsUtf8) {
  const std::string projectPath = g_DatabaseFolder + base + ".project";
  std::vector<uint8_t> project;
  if (ReadGameFileWhole(projectPath.c_str(), &project) != DataFileOpen::kOpened) FatalMissingFile(projectPath);
  return ReadProjectFile(db, base, std::move(project), textIsUtf8);
}
}  // namespace

void BeginDbTableFile() { g_RowsWithoutCellsLeft = kMaxRowsWithoutCells; }

bool DbTable::Read(DataFileReader& in) { return ReadTable(*this, {&in, nullptr}); }

bool DbTable::Read(SaveReader& in) { return ReadTable(*this, {nullptr, &in}); }

void DbType::Read(DataFileReader& in) {
  in.ReadString(&name);
  const int32_t fields = in.ReadCount(4);
  ReadStrings(in, fieldNames, static_cast<size_t>(fields));
  const int32_t data = in.ReadCount(4);
  ReadStrings(in, dataNames, static_cast<size_t>(data));
  fieldTexts.assign(static_cast<size_t>(fields), std::string());
  fieldStringLists.assign(static_cast<size_t>(fields), {});
  fieldNumberLists.assign(static_cast<size_t>(fields), {});
  fieldDefaults.assign(static_cast<size_t>(fields), 0);
  in.ReadString(&description);
  if (g_DbFormatVersion == kFirstVersion) return;

  ReadInto(fieldFlags, in.ReadCount(1), [&in](uint8_t& b) { in.ReadByte(&b); });
  ReadInto(fieldTexts, in.ReadCount(4), [&in](std::string& s) { in.ReadString(&s); });
  ReadInto(fieldStringLists, in.ReadCount(4), [&in](std::vector<std::string>& list) {
    ReadStrings(in, list, static_cast<size_t>(in.ReadCount(4)));
  });
  ReadInto(fieldNumberLists, in.ReadCount(4), [&in](std::vector<int32_t>& list) {
    list.assign(static_cast<size_t>(in.ReadCount(4)), 0);
    for (int32_t& v : list) in.ReadInt32(&v);
  });
  ReadInto(fieldDefaults, in.ReadCount(4), [&in](int32_t& v) { in.ReadInt32(&v); });
}

int Database::Load(const std::string& base) {
  const std::string datPath = g_DatabaseFolder + base + ".dat";
  DataFileReader in;
  const DataFileOpen opened = OpenDataFile(datPath.c_str(), kDataFileHeader, kDataFileTypeMain, &in);
  if (opened == DataFileOpen::kMissing) FatalMissingFile(datPath);
  if (ReadValueFile(in, *this, base, datPath, opened) == 0) return 0;
  // The ".project" file has no header: its strings are in the form of its ".dat".
  return LoadProjectFile(*this, base, in.TextIsUtf8());
}

int Database::LoadTypes(const std::string& base) { return LoadProjectFile(*this, base, g_LastDataFileTextIsUtf8 != 0); }

int Database::LoadBytes(const std::string& base, std::vector<uint8_t> dat, const std::vector<uint8_t>& project) {
  DataFileReader in;
  const DataFileOpen opened = OpenDataFileBytes(std::move(dat), kDataFileHeader, kDataFileTypeMain, &in);
  if (ReadValueFile(in, *this, base, "", opened) == 0) return 0;
  return ReadProjectFile(*this, base, project, in.TextIsUtf8());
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
