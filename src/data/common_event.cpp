#include "data/common_event.h"

#include <algorithm>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "platform/services.h"

namespace narv {

std::vector<CommonEvent> g_CommonEvents;

namespace {
constexpr const char* kOpenFailedMessage = "コモンイベントデータの読み込みに失敗しました";
constexpr const char* kOpenFailedCaption = "読み込みエラー";
constexpr const char* kEditVersionMessage =
    "ゲーム基本設定とコモンイベントの編集時バージョンの整合性がとれませんでした。\r\n"
    "コモンイベントファイルが読み込めません、起動を中止します。";
constexpr const char* kDamagedRecordMessage = "コモンイベントファイル \"%s\"が破損しています。";
constexpr const char* kVersionMessage =
    "コモンイベントファイルの読み込みに失敗しました。\r\nデータのバージョンが違う可能性があります、"
    "最新ツールでロードしてください。";
constexpr const char* kVersionCaption = "読み込み失敗";

constexpr uint8_t kVersionOld = 0x8F, kVersionMid = 0x90, kVersionNew = 0xC9;
// Editor versions of this range write only the newest common-event form.
constexpr int kEditMarkerNewFirst = 20'000, kEditMarkerNewLast = 24'399;
// The end marker of each section; the next section's marker follows it.
constexpr uint8_t kSectionEnd[5] = {0x8E, 0x8F, 0x90, 0x91, 0x92};
// More records than this cannot be addressed by the call commands' ids;
// an import asking for more is refused rather than exhausting memory.
constexpr int32_t kMaxImportedEvents = 100'000;
// The smallest record: the start marker, the fixed fields, an empty name,
// one command, an empty byte list and the marker.
constexpr int kMinRecordBytes = 1 + 4 + 1 + 4 + 4 + 1 + 1 + 4 + 4 + 8 + 4 + 1;

template <typename T>
void GrowTo(std::vector<T>& v, int32_t n) {
  if (static_cast<size_t>(n) > v.size()) v.resize(static_cast<size_t>(n));
}

void VersionBox() {
  SvcMessageBox(nullptr, LocalizeMessage(kVersionMessage), LocalizeMessage(kVersionCaption), kSvcButtonsOk);
}

enum class Marker { kEnd, kNext, kDamaged };

// What the marker after section `section` (0-based) says. A marker that is
// neither shows the version message; after the first section the next
// section is read anyway, after the others the record ends. Editors write
// either of two markers after the first section for "the second follows".
Marker ReadMarker(DataFileReader& in, int section) {
  uint8_t m = 0;
  in.ReadByte(&m);
  if (m == kSectionEnd[section]) return Marker::kEnd;
  if (section < 4 && m == kSectionEnd[section] + 1) return Marker::kNext;
  if (section == 0 && m == kSectionEnd[0] + 2) return Marker::kNext;
  if (m == 0 && section < 4) return Marker::kDamaged;
  VersionBox();
  return section == 0 ? Marker::kNext : Marker::kEnd;
}

void ReadSection2(DataFileReader& in, CommonEvent& e) {
  int32_t n = in.ReadCount(4);
  GrowTo(e.textsE, n);
  for (int32_t i = 0; i < n; ++i) in.ReadString(&e.textsE[i]);
  n = in.ReadCount(1);
  e.bytesF.assign(static_cast<size_t>(n), 0);
  for (uint8_t& b : e.bytesF) in.ReadByte(&b);
  n = in.ReadCount(4);
  GrowTo(e.textListsG, n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t m = in.ReadCount(4);
    GrowTo(e.textListsG[i], m);
    for (int32_t k = 0; k < m; ++k) in.ReadString(&e.textListsG[i][k]);
  }
  n = in.ReadCount(4);
  GrowTo(e.numberListsH, n);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t m = in.ReadCount(4);
    GrowTo(e.numberListsH[i], m);
    for (int32_t k = 0; k < m; ++k) in.ReadInt32(&e.numberListsH[i][k]);
  }
  n = in.ReadCount(4);
  GrowTo(e.numbersI, n);
  for (int32_t i = 0; i < n; ++i) in.ReadInt32(&e.numbersI[i]);
}

int NotOpened(const std::string& path, DataFileOpen opened);
int DecodeCommonEvents(DataFileReader& in, const std::string& path);

// The records of a file from the reader's position into g_CommonEvents from
// `first` on; answers how many were read before the first damaged one.

int32_t ReadRecords(DataFileReader& in, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    CommonEvent& e = g_CommonEvents[static_cast<size_t>(first + i)];
    bool read = false;
    try {
      read = e.Read(in);
    } catch (const DataFileDamaged&) {
    }
    e.id = first + i;
    if (!read) return i;
  }
  return count;
}
}  // namespace

CommonEvent::CommonEvent()
    : commands(1), textsE(11), bytesF(10, 0), textListsG(10), numberListsH(10), numbersI(5, 0) {}

bool CommonEvent::Read(DataFileReader& in) {
  textsE.assign(11, std::string());
  bytesF.assign(10, 0);
  textListsG.assign(10, {});
  numberListsH.assign(10, {});
  numbersI.assign(5, 0);

  uint8_t start = 0;
  in.ReadByte(&start);
  if (start == 0) return false;
  in.ReadInt32(&id);
  in.ReadByte(&trigger);
  in.ReadInt32(&conditionVariable);
  in.ReadInt32(&conditionValue);
  in.ReadByte(&settingA);
  in.ReadByte(&settingB);
  in.ReadString(&name);
  // A count of 0 leaves no last command to mark the end of the list.
  ReadEventCommandList(in, commands);
  const int32_t byteCount = in.ReadCount(1);
  bytesC.assign(static_cast<size_t>(byteCount), 0);
  for (uint8_t& b : bytesC) in.ReadByte(&b);
  if (byteCount >= 1) in.ReadString(&textD);

  Marker m = ReadMarker(in, 0);
  if (m != Marker::kNext) return m == Marker::kEnd;
  ReadSection2(in, *this);
  if ((m = ReadMarker(in, 1)) != Marker::kNext) return m == Marker::kEnd;
  in.ReadInt32(&numberK);
  for (std::string& t : textsJ) in.ReadString(&t);
  if ((m = ReadMarker(in, 2)) != Marker::kNext) return m == Marker::kEnd;
  in.ReadString(&textL);
  if ((m = ReadMarker(in, 3)) != Marker::kNext) return m == Marker::kEnd;
  in.ReadString(&textM);
  in.ReadInt32(&returnSlot);
  ReadMarker(in, 4);
  return true;
}

void ResizeCommonEvents(size_t count) {
  g_CommonEvents.resize(count);
  for (size_t i = 0; i < g_CommonEvents.size(); ++i) g_CommonEvents[i].id = static_cast<int32_t>(i);
}

bool CommonEventExists(int32_t id) { return id >= 0 && static_cast<size_t>(id) < g_CommonEvents.size(); }

int LoadCommonEvents(const std::string& path) {
  std::vector<uint8_t> bytes;
  const DataFileOpen read = ReadGameFileWhole(path.c_str(), &bytes);
  if (read != DataFileOpen::kOpened) return NotOpened(path, read);
  return LoadCommonEventsBytes(path, std::move(bytes));
}

int LoadCommonEventsBytes(const std::string& path, std::vector<uint8_t> bytes) {
  DataFileReader in;
  const DataFileOpen opened = OpenDataFileBytes(std::move(bytes), kDataFileHeader, kDataFileTypeCommon, &in);
  if (opened != DataFileOpen::kOpened) return NotOpened(path, opened);
  return DecodeCommonEvents(in, path);
}

namespace {
void DamagedBox(const std::string& path) {
  const std::string text = FormatMessageText(LocalizeMessage(kDamagedRecordMessage), path.c_str());
  SvcMessageBox(nullptr, text.c_str(), "Error", kSvcButtonsOk);
}

// Every failure shows one box: the game cannot start without its common
// events, and the player must learn why it ends.
int NotOpened(const std::string& path, DataFileOpen opened) {
  if (opened == DataFileOpen::kMissing) {
    SvcMessageBox(nullptr, LocalizeMessage(kOpenFailedMessage), LocalizeMessage(kOpenFailedCaption), kSvcButtonsOk);
  } else {
    DamagedBox(path);
  }
  return 0;
}

int DecodeCommonEvents(DataFileReader& in, const std::string& path) {
  try {
    uint8_t version = 0;
    in.ReadByte(&version);
    if (version != kVersionOld && version != kVersionMid && version != kVersionNew) {
      in.Release();
      VersionBox();
      return 0;
    }
    if (g_EditMarker >= kEditMarkerNewFirst && g_EditMarker <= kEditMarkerNewLast && version != kVersionNew) {
      const std::string text = WideToUtf8(LocalizeMessageW(kEditVersionMessage));
      SvcMessageBox(nullptr, text.c_str(), "Error", kSvcButtonsOk);
      in.Release();
      return 0;
    }
    // A count the rest of the file cannot hold is damage like a cut record.
    const int32_t count = in.ReadCount(kMinRecordBytes);
    ResizeCommonEvents(static_cast<size_t>(count));
    if (ReadRecords(in, 0, count) != count) throw DataFileDamaged{};
    uint8_t closing = 0;
    in.ReadByte(&closing);
    if (closing != kVersionOld && closing != kVersionMid) throw DataFileDamaged{};
  } catch (const DataFileDamaged&) {
    in.Release();
    DamagedBox(path);
    return 0;
  }
  // The closing check renames a damaged file and ends the program.
  CloseDataFile(in, path.c_str(), kDataFileHeader);
  return 1;
}
}  // namespace

int ImportCommonEventFile(const std::string& path, int32_t firstIndex) {
  if (!IsSafeRelativePath(path.c_str(), 1)) return -1;
  std::vector<uint8_t> bytes;
  if (ReadGameFileWhole(path.c_str(), &bytes) != DataFileOpen::kOpened) return -1;
  return ImportCommonEventBytes(std::move(bytes), firstIndex);
}

int ImportCommonEventBytes(std::vector<uint8_t> bytes, int32_t firstIndex) {
  if (firstIndex < 0) return -1;
  DataFileReader in(std::move(bytes));
  int result = -1;
  try {
    int32_t magic = 0;
    in.ReadInt32(&magic);
    if (magic == kCommonFileMagicCodePage || magic == kCommonFileMagicUtf8) {
      in.SetTextIsUtf8(magic == kCommonFileMagicUtf8);
      g_LastDataFileTextIsUtf8 = in.TextIsUtf8() ? 1 : 0;
      const int32_t count = in.ReadCount(kMinRecordBytes);
      if (count <= kMaxImportedEvents - firstIndex) {
        ResizeCommonEvents(std::max<size_t>(g_CommonEvents.size(), static_cast<size_t>(firstIndex + count)));
        // A damaged record ends the import: what follows it cannot be found.
        result = ReadRecords(in, firstIndex, count);
      }
    }
  } catch (const DataFileDamaged&) {
    result = -1;  // too short for its magic and count
  }
  return result;
}

}  // namespace narv
