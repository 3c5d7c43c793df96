// The reader of Game.dat.
#include <algorithm>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_file.h"
#include "platform/services.h"

namespace narv {
namespace {
constexpr const char* kMissingCaption = "読み込みエラー";
constexpr const char* kMissingMessage =
    "基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。\r\n\r\n・ファイルが存在しない。\r\n"
    "・暗号化ファイルとEngine.exeのバージョンが異なる。";
constexpr const char* kDamagedMessage = "基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません";
constexpr const char* kNewerCaption = "エラー";
constexpr const char* kNewerMessage =
    "編集されたゲームデータのバージョンよりEngine.exeのバージョンの方が\r\n古いため、クラッシュする可能性があります。\r\n"
    "その場合は新しいEngine.exeを使用してください。\r\n\r\nゲームデータのバージョン:%s\r\nEngine.exeのバージョン:%s";

constexpr int32_t kMinOptionBytes = 35, kMinStrings = 13, kMinSettings = 22;
constexpr uint8_t kFormatBytes[2] = {0xC2, 0xC3};
constexpr int kLastLocaleRow = static_cast<int>(g_LocaleTable.size()) - 1;
constexpr int kMinScreen = 100, kMaxWidth = 1920, kMaxHeight = 1440;
// Data without the UTF-8 letter and without a real data version was written
// by the editor generation that had none.
constexpr int kUnversioned = 10000, kUnversionedAs = 229;

std::string VersionText(int hundredths) { return FormatMessageText("%d.%02d", hundredths / 100, hundredths % 100); }

template <typename T>
void GrowTo(std::vector<T>& v, int32_t n) {
  if (static_cast<size_t>(n) > v.size()) v.resize(static_cast<size_t>(n));
}

int16_t Clamp16(int v, int lo, int hi) { return static_cast<int16_t>(std::clamp(v, lo, hi)); }

// A count of items of at least `minItemSize` bytes. A negative count reads
// nothing and grows nothing, as the format's loops run no times; one that
// would run past the end is damage.
int32_t ReadListCount(DataFileReader& in, int minItemSize) {
  int32_t count = 0;
  in.ReadInt32(&count);
  if (count <= 0) return 0;
  if (count > in.Remaining() / minItemSize) throw DataFileDamaged{};
  return count;
}

// The fields after the header into `r`; throws DataFileDamaged.
void ReadFields(DataFileReader& in, BasicDataRecord& r, bool allowBoxes) {
  const int32_t optionCount = ReadListCount(in, 1);
  GrowTo(r.optionBytes, optionCount);
  for (int32_t i = 0; i < optionCount; ++i) in.ReadByte(&r.optionBytes[static_cast<size_t>(i)]);

  // Row 2 or more means English messages. A row past the table has no code
  // page: its text is converted with the first row's.
  const int row = r.optionBytes[kOptionLocaleRow];
  if (row >= 2) {
    g_LocaleRow = row <= kLastLocaleRow ? row : 1;
    g_MessageLanguage = 1;
  } else {
    g_LocaleRow = 1;
    g_MessageLanguage = r.optionBytes[kOptionLanguage];
  }

  const int32_t stringCount = ReadListCount(in, 4);
  GrowTo(r.strings, stringCount);
  for (int32_t i = 0; i < stringCount; ++i) in.ReadString(&r.strings[static_cast<size_t>(i)]);

  int32_t formatOffset = 0, unused = 0;
  in.ReadInt32(&formatOffset);
  in.ReadInt32(&unused);
  const int32_t settingCount = ReadListCount(in, 2);
  GrowTo(r.settings, settingCount);
  for (int32_t i = 0; i < settingCount; ++i) in.ReadInt16(&r.settings[static_cast<size_t>(i)]);

  const int editorVersion = r.settings[kSettingEditorVersion];
  if (allowBoxes && editorVersion > kEngineVersion) {
    const std::string text = FormatMessageText(LocalizeMessage(kNewerMessage), VersionText(editorVersion).c_str(),
                                               VersionText(kEngineVersion).c_str());
    SvcMessageBox(nullptr, text.c_str(), LocalizeMessage(kNewerCaption), kSvcButtonsOk);
  }

  in.ReadInt32(&unused);
  in.ReadInt32(&unused);

  const std::vector<uint8_t>& bytes = in.Bytes();
  if (formatOffset < 0 || static_cast<size_t>(formatOffset) >= bytes.size()) throw DataFileDamaged{};
  const uint8_t format = bytes[static_cast<size_t>(formatOffset)];
  if (std::find(std::begin(kFormatBytes), std::end(kFormatBytes), format) == std::end(kFormatBytes)) {
    throw DataFileDamaged{};
  }
}

void ApplySettingRules(BasicDataRecord& r) {
  for (size_t i = 1; i <= 14; ++i) r.settings[i] = std::max<int16_t>(r.settings[i], 1);
  r.settings[kSettingWidth] = Clamp16(r.settings[kSettingWidth], kMinScreen, kMaxWidth);
  r.settings[kSettingHeight] = Clamp16(r.settings[kSettingHeight], kMinScreen, kMaxHeight);
  if (r.optionBytes[kOptionScreenSize] == 0) {
    // 20 x 15 tiles. Unlike the plain rule, the bounds hold here too: a
    // tile-size byte that is no tile size (0, negative) would otherwise give
    // an empty or negative screen.
    const int tile = r.optionBytes[kOptionTileSize];
    r.settings[kSettingWidth] = Clamp16(tile * 20, kMinScreen, kMaxWidth);
    r.settings[kSettingHeight] = Clamp16(tile * 15, kMinScreen, kMaxHeight);
  }
  if (r.textIsUtf8 == 0 && r.settings[kSettingDataVersion] >= kUnversioned) {
    r.settings[kSettingDataVersion] = kUnversionedAs;
  }
}

int Decode(BasicDataRecord& record, DataFileReader& in, DataFileOpen opened, const std::string& path, bool allowBoxes) {
  if (opened == DataFileOpen::kMissing) {
    if (allowBoxes) {
      const std::string text = FormatMessageText(LocalizeMessage(kMissingMessage), path.c_str());
      SvcMessageBox(nullptr, text.c_str(), LocalizeMessage(kMissingCaption), kSvcButtonsOkCancel);
    }
    return 0;
  }
  // Read into a copy: a damaged file leaves the record, the locale row and
  // the message language as they were, rather than half read as the plain
  // rule would leave them, so a reload that fails cannot mix two files.
  BasicDataRecord next = record;
  GrowTo(next.optionBytes, kMinOptionBytes);
  GrowTo(next.strings, kMinStrings);
  GrowTo(next.settings, kMinSettings);
  const int oldRow = g_LocaleRow, oldLanguage = g_MessageLanguage;
  bool damaged = opened == DataFileOpen::kDamaged;
  if (!damaged) {
    next.textIsUtf8 = in.TextIsUtf8() ? 1 : 0;
    try {
      ReadFields(in, next, allowBoxes);
    } catch (const DataFileDamaged&) {
      damaged = true;
    }
  }
  in.Release();
  if (damaged) {
    g_LocaleRow = oldRow;
    g_MessageLanguage = oldLanguage;
    ReportDataFileError(LocalizeMessage(kDamagedMessage), allowBoxes);
    return 0;
  }
  ApplySettingRules(next);
  g_EditMarker = next.settings[kSettingEditMarker];
  record = std::move(next);
  return 1;
}
}  // namespace

int BasicDataRecord::Load(const std::string& path, bool allowBoxes) {
  DataFileReader in;
  const DataFileOpen opened = OpenDataFile(path.c_str(), kBasicDataHeader, kDataFileTypeMain, &in);
  return Decode(*this, in, opened, path, allowBoxes);
}

int BasicDataRecord::LoadBytes(const std::string& path, std::vector<uint8_t> bytes, bool allowBoxes) {
  DataFileReader in;
  const DataFileOpen opened = OpenDataFileBytes(std::move(bytes), kBasicDataHeader, kDataFileTypeMain, &in);
  return Decode(*this, in, opened, path, allowBoxes);
}

}  // namespace narv
