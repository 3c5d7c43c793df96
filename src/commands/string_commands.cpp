// The string operation command: texts built, cut, searched and replaced;
// text typed by the player; text files read and written and folders listed
// inside the game folder; queries about files, sounds, names and text
// widths.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/common_event.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/file_layer.h"
#include "data/game_database.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "interpreter/interpreter_host.h"
#include "platform/dx.h"
#include "platform/dx_key_input.h"
#include "platform/dx_sound.h"
#include "platform/services_files.h"
#include "platform/services_write.h"

#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/integer_math.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "message/message_host.h"
#include "message/message_resources.h"
#include "pictures/picture_images.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "state/run_requests.h"
#include "state/run_settings.h"

namespace narv::commands {
namespace {

constexpr const char* kNotFound = "<<NotFound>>";
constexpr const char* kErrorText = "<<ERROR>>";

// Bytes of the character at `pos`: an escape by its length byte plus one,
// UTF-8 by its lead byte, at least one and within the text.
size_t CharBytes(const std::string& text, size_t pos) {
  const auto b = static_cast<uint8_t>(text[pos]);
  size_t n = 1;
  if (b == 1 && pos + 1 < text.size()) {
    n = static_cast<uint8_t>(text[pos + 1]) + size_t{1};
  } else if (b >= 0xF0) {
    n = 4;
  } else if (b >= 0xE0) {
    n = 3;
  } else if (b >= 0xC0) {
    n = 2;
  }
  return std::min(std::max<size_t>(n, 1), text.size() - pos);
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

int Find(const std::string& text, const std::string& pattern, int start) {
  return pattern.empty() ? -1 : FindOutsideEscapes(text, pattern, start);
}

// ---- Reports --------------------------------------------------------------------------------

constexpr const char* kBadFirstByte =
    "【文字列操作】処理に失敗しました。ファイル読み込み時の文字コードが違う可能性があります(内部処理はUTF-8)";
constexpr const char* kTestOnlyOutside = "[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。";
constexpr const char* kEmptyWriteName = "[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。";
constexpr const char* kWriteFailed = "【テキスト出力】 ファイルを出力できませんでした。";
constexpr const char* kWriteFailedWhy = "フォルダが存在しないか、アクセス制限されている可能性があります";
constexpr const char* kFolderMissing = "【文字列操作】指定されたフォルダが存在しません。";

void Report(const char* key, std::string second, std::string third) {
  ReportError(true, LocalizeMessage(key), std::move(second), std::move(third));
}

// ---- Files ----------------------------------------------------------------------------------

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kNoFile = "<NoFile>";

bool BasicDataIsUtf8() { return g_BasicData.textIsUtf8 != 0; }
bool HasByteOrderMark(std::string_view text) { return text.substr(0, kByteOrderMark.size()) == kByteOrderMark; }

// Names with a drive or a parent folder are refused before anything else;
// only test play says why.
bool RefusedAsAbsoluteOrParent(const std::string& name) {
  if (name.find(':') == std::string::npos && name.find("..") == std::string::npos) return false;
  if (TestPlay()) Report(kTestOnlyOutside, LocalizeMessage(kOutsideGameFolder), FormatEventLocation());
  return true;
}

// Every other path that leads out of the game folder (an absolute path, a
// link out) is refused in every mode.
bool RefusedOutsideGameFolder(const std::string& name) {
  if (IsSafeRelativePath(name.c_str(), 1)) return false;
  Report(kOutsideGameFolder, name, FormatEventLocation());
  return true;
}

// The file a read names, whole; nullopt when the name is refused (the
// command then stores nothing), "<NoFile>" when it cannot be opened.
std::optional<std::string> ReadNamedFile(const std::string& operand, bool base64, int encoding) {
  const std::string name = EscapesToSourceCodes(operand);
  if (RefusedAsAbsoluteOrParent(name) || RefusedOutsideGameFolder(name)) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!FileLayer::ReadWholeFile(name.c_str(), &bytes)) return std::string(kNoFile);
  if (base64) return Base64Encode(bytes.data(), bytes.size());
  std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
  const bool convert = !BasicDataIsUtf8() ||
                       (!HasByteOrderMark(text) && (encoding == 2 || (encoding == 0 && !IsValidUtf8(text.c_str()))));
  if (convert) text = CodePageToUtf8(text.c_str(), CurrentLocaleName());
  if (HasByteOrderMark(text)) text.erase(0, kByteOrderMark.size());
  return text;
}

// Writes `contents` into the file the operand names, as a text file: every
// line feed becomes CR LF. The file is replaced whole or not at all.
void WriteNamedFile(const std::string& operand, const std::string& contents, int bom) {
  if (operand.empty() && TestPlay()) {
    Report(kEmptyWriteName, FormatEventLocation(), "");
    return;
  }
  if (RefusedAsAbsoluteOrParent(operand)) return;
  const std::string name = EscapesToSourceCodes(operand);
  if (RefusedOutsideGameFolder(name)) return;
  CreateFolderPath(name, GetExeFolder());
  if (NamesBasicDataFile(name)) {
    Report(kBasicDataWrite, name, FormatEventLocation());
    return;
  }
  std::string bytes = EscapesToSourceCodes(contents);
  if (!BasicDataIsUtf8()) bytes = WideToCodePage(CurrentLocaleName(), Utf8ToWide(bytes.c_str()));
  if (bom == 1 && !HasByteOrderMark(bytes)) bytes.insert(0, kByteOrderMark);
  bytes = ReplaceAll(bytes, "\n", "\r\n");
  const std::string path = JoinGamePath(GetExeFolder(), name);
  if (name.empty() || !SvcWriteFileAtomic(path.c_str(), bytes.data(), bytes.size())) {
    ReportError(true, LocalizeMessage(kWriteFailed), LocalizeMessage(kWriteFailedWhy), name);
  }
}

// The names in the folder the operand names, a line feed between two;
// nullopt when the command stores nothing.
std::optional<std::string> ListNamedFolder(const std::string& operand) {
  const std::string name = EscapesToSourceCodes(operand);
  if (!IsSafeRelativePath(name.c_str(), 1)) {
    if (TestPlay()) Report(kTestOnlyOutside, name, FormatEventLocation());
    return std::nullopt;
  }
  std::string folder = JoinGamePath(GetExeFolder(), name);
  if (!name.empty() && !SvcPathExists(folder.c_str())) {
    Report(kFolderMissing, name, FormatEventLocation());
    return std::nullopt;
  }
  std::replace(folder.begin(), folder.end(), '\x01', '\\');
  if (!SvcIsDirectory(folder.empty() ? "." : folder.c_str())) return std::string(kErrorText);
  std::string list;
  DxFileInfo info;
  const intptr_t search = DxFileFindFirst(JoinGamePath(folder, "*").c_str(), &info);
  for (int more = search == -1 ? -1 : 0; more == 0; more = DxFileFindNext(search, &info)) {
    if (info.name == "." || info.name == "..") continue;
    if (!list.empty()) list += '\n';
    list += info.name;
  }
  if (search != -1) DxFileFindClose(search);
  return list;
}

// ---- Queries --------------------------------------------------------------------------------

// The answer of a query, or nullopt when a path the query names is refused.
using QueryAnswer = std::optional<std::string>;

QueryAnswer SoundLength(const std::string& path) {
  if (RefusedOutsideGameFolder(path)) return std::nullopt;
  std::vector<uint8_t> image;
  const int sound = FileLayer::ReadWholeFile(path.c_str(), &image) && !image.empty()
                        ? DxLoadSoundFromMemory(image.data(), static_cast<int>(std::min<size_t>(image.size(), INT32_MAX)))
                        : -1;
  if (sound == -1) return std::string("-1");
  const int64_t ms = DxGetSoundLength(sound);
  DxDeleteHandle(sound);
  return std::to_string(ms);
}

QueryAnswer FileExists(const std::string& path) {
  if (RefusedOutsideGameFolder(path)) return std::nullopt;
  FileInfo info;
  const intptr_t search = FileLayer::FindFirst(path.c_str(), &info);
  if (search == -1) return std::string("0");
  FileLayer::FindClose(search);
  return std::string("1");
}

QueryAnswer MapEventIdFromName(const std::string& name) {
  const auto it = g_MapState.eventIdsByName.find(name);
  return std::to_string(it == g_MapState.eventIdsByName.end() ? -1 : it->second);
}

QueryAnswer MapEventNameFromId(const std::string& arg) {
  const int32_t id = LeadingNumber(arg);
  std::string name = kNotFound;
  for (const Game_Event& e : g_MapState.events) {
    if (e.Id == id) name = e.Definition.name;
  }
  return name;
}

QueryAnswer CommonEventIdFromName(const std::string& name) {
  const auto it = g_CommonEventNameIndex.find(name);
  return std::to_string(it == g_CommonEventNameIndex.end() ? -1 : it->second);
}

// The text of a string picture, the file or figure name of any other.
QueryAnswer PictureFileName(const std::string& arg) { return GetPictureText(LeadingNumber(arg)); }

QueryAnswer TileFileName(const std::string& arg) {
  const int32_t index = LeadingNumber(arg);
  if (index < 0 || index >= kTileSetImages) return std::string(kNotFound);
  return g_MapState.tileSet.imageFiles[static_cast<size_t>(index)];
}

QueryAnswer MapEventFileName(const std::string& arg) {
  const int32_t id = LeadingNumber(arg);
  for (const Game_Event& e : g_MapState.events) {
    if (e.Id != id) continue;
    if (e.TileGraphic >= 0) return "<TILE>" + std::to_string(e.TileGraphic + 32);
    std::string names = e.ChipFileName;
    for (const std::string& overlay : e.OverlayChipFileNames) names += "\n" + overlay;
    return names;
  }
  return std::string(kNotFound);
}

QueryAnswer TextWidth(EventInterpreter& it, const std::string& arg) {
  std::string text = ReplaceAll(ReplaceAll(arg, "\x01\x02\x01", "X"), "\\", "X");
  text = StripControlEscapes(ExpandForEvent(it, text));
  text = ReplaceAll(ReplaceAll(text, "\r\n", ""), "\n", "");
  return std::to_string(Utf8DisplayWidth(text.c_str()));
}

struct QueryResult {
  bool isQuery = false;
  QueryAnswer answer;
};

QueryResult AnswerQuery(EventInterpreter& it, const std::string& operand) {
  struct Keyword {
    std::string_view word;
    QueryAnswer (*answer)(EventInterpreter&, const std::string&);
  };
  static constexpr Keyword kKeywords[] = {
      {"<<GET_SOUNDTIME>>", [](EventInterpreter&, const std::string& a) { return SoundLength(a); }},
      {"<<GET_FILE_EXIST>>", [](EventInterpreter&, const std::string& a) { return FileExists(a); }},
      {"<<GET_MAPEVENT_ID_FROM_NAME>>", [](EventInterpreter&, const std::string& a) { return MapEventIdFromName(a); }},
      {"<<GET_MAPEVENT_NAME_FROM_ID>>", [](EventInterpreter&, const std::string& a) { return MapEventNameFromId(a); }},
      {"<<GET_COMMONEVENT_ID_FROM_NAME>>",
       [](EventInterpreter&, const std::string& a) { return CommonEventIdFromName(a); }},
      {"<<GET_FILENAME_FROM_PICTURE>>", [](EventInterpreter&, const std::string& a) { return PictureFileName(a); }},
      {"<<GET_TILE_FILENAME>>", [](EventInterpreter&, const std::string& a) { return TileFileName(a); }},
      {"<<GET_MAPEV_FILENAME>>", [](EventInterpreter&, const std::string& a) { return MapEventFileName(a); }},
      {"<<GET_STRING_WIDTH_COUNT>>", [](EventInterpreter& in, const std::string& a) { return TextWidth(in, a); }},
  };
  for (const Keyword& k : kKeywords) {
    if (operand.compare(0, k.word.size(), k.word) == 0) return {true, k.answer(it, operand.substr(k.word.size()))};
  }
  return {};
}

// A number destination takes the text's decimal value.
void Store(EventInterpreter& it, int32_t dest, const std::string& text) {
  if (IsNumericVariable(dest)) {
    it.WriteInt(dest, LeadingNumber(text));
  } else {
    it.WriteString(dest, text);
  }
}

// ---- String input ---------------------------------------------------------------------------

constexpr std::string_view kBackslashEscape = "\x01\x02\x01";
constexpr int kOldInputVersion = 202;   // up to this version Esc always ends an input
constexpr int kByteLimitVersion = 230;  // below it the limit counts code-page bytes
constexpr int kMinInputLength = 4, kMaxInputLength = 5000;

// The typed text is drawn with the platform's default font, so that font
// takes the message font's face, size and thickness while the input is open.
void UseMessageFontForInput() {
  // The size may be any int (a save's, a system value's); one the platform
  // cannot make is refused there and the last size stays.
  DxSetDefaultFontSize(Saturate32(int64_t{g_SystemState.defaultFontSize} * g_RunSettings.screenScale));
  const std::string& fallback = g_MessageResources.DefaultFace();
  const auto& faces = g_MessageResources.SlotFaces;
  const std::string& face = !faces.empty() && !faces[0].empty() ? faces[0] : fallback;
  DxChangeDefaultFont(face.c_str(), -1);
  DxSetDefaultFontThickness(g_SystemState.message.FontThickness);
  DxSetDefaultFontType(g_BasicData.Option(kOptionGlyphSetting) == 0 ? kDxFontTypeAntialiasing : kDxFontTypeNormal);
}

// Opens the player's text input for the command; false while another one
// is open anywhere. The destination then receives `prefix` and what the
// player types, once the runner sees the input finished.
bool OpenStringInput(EventInterpreter& it, int32_t option, int32_t dest, int32_t maxLength, std::string prefix) {
  if (g_GameStateBlock.StringInputOpen) return false;
  OpenTextInput();
  UseMessageFontForInput();
  DxSetUseIme(1);
  int32_t length = maxLength;
  if (g_BasicData.DataVersion() < kByteLimitVersion || !BasicDataIsUtf8()) {
    length = static_cast<int32_t>(static_cast<int64_t>(length) * 3 / 2);
  }
  length = std::clamp(length, kMinInputLength, kMaxInputLength);
  const bool mayCancel = (option >> 12 & 1) != 0;
  it.textInputHandle = DxCreateKeyInput(length, mayCancel ? 1 : 0, 0, 0, 0, 0);
  it.textInputNoCancel = mayCancel ? 0 : 1;
  DxSetActiveKeyInput(it.textInputHandle);
  if (option >> 13 & 1) {
    DxSetKeyInputText(ReplaceAll(it.ReadString(dest), std::string(kBackslashEscape), "\\").c_str(), it.textInputHandle);
  }
  it.textInputTarget = dest;
  it.textInputPrefix = std::move(prefix);
  return true;
}

// The byte length of the first character, or -1 when the first byte does
// not begin a UTF-8 character.
int FirstCharBytes(const std::string& text) {
  if (text.empty()) return 0;
  const auto b = static_cast<uint8_t>(text[0]);
  if ((b >= 0x80 && b < 0xC0) || b >= 0xF8) return -1;
  return static_cast<int>(CharBytes(text, 0));
}
}  // namespace

bool OperateStringCommand(EventInterpreter& it) {
  const EventCommand* c = it.currentCommand;
  if (!c) return true;
  const int32_t option = Arg(*c, 2);
  const int kind = option & 0xF, op = option >> 8 & 0xF;
  const bool variant = (option >> 18 & 1) != 0;
  const int32_t source = Arg(*c, 3);
  if (kind > 3) return true;
  const int32_t dest = (option & 0x10) ? it.ReadInt(Arg(*c, 1)) : Arg(*c, 1);
  const bool readsOld = !variant && (op == 1 || op == 6 || op == 8 || op == 9 || op == 10 || op == 11 || op == 15);
  // A number destination's old text is its decimal value.
  std::string old = !readsOld                ? std::string()
                    : IsNumericVariable(dest) ? std::to_string(it.ReadInt(dest))
                                              : it.ReadString(dest);
  if (kind == 3) {
    // The destination is emptied at once; the typed text follows later.
    if (!OpenStringInput(it, option, dest, it.ReadInt(source), std::move(old))) return false;
    Store(it, dest, std::string());
    return true;
  }
  std::string operand = kind == 0   ? ExpandForEvent(it, Text(*c, 0))
                        : kind == 1 ? it.ReadString(source)
                        : IsNumericVariable(source) ? it.ReadString(it.ReadInt(source))
                                                    : it.ReadString(source);
  // What the cutting operations leave in their source variable.
  auto keepRest = [&](const std::string& rest, bool errorRule) {
    if (kind == 1) {
      it.WriteString(source, rest);
    } else if (kind == 2) {
      const bool throughValue = errorRule ? it.ReadString(source) == kErrorText : IsNumericVariable(source);
      it.WriteString(throughValue ? it.ReadInt(source) : source, rest);
    }
  };
  if (variant && op == 0) {
    operand = StripControlEscapes(operand);
  } else if (variant && op == 1) {
    size_t last = 0;
    for (size_t pos = 0; pos < operand.size(); pos += CharBytes(operand, pos)) last = pos;
    keepRest(operand.substr(0, last), true);
    operand = operand.substr(last);
  } else if (!variant && (op == 2 || op == 3)) {
    operand = WithoutCarriageReturns(operand);
    const int p = Find(operand, "\n", 0);
    if (op == 3) keepRest(p < 0 ? std::string() : operand.substr(static_cast<size_t>(p) + 1), false);
    if (p >= 0) operand.resize(static_cast<size_t>(p));
  } else if (!variant && op == 4) {
    int n = FirstCharBytes(operand);
    if (n < 0) {
      Report(kBadFirstByte, operand, FormatEventLocation());
      n = 1;
    }
    keepRest(operand.substr(static_cast<size_t>(n)), true);
    operand.resize(static_cast<size_t>(n));
  } else if (!variant && op == 5) {
    QueryResult query = AnswerQuery(it, operand);
    std::optional<std::string> answer = query.isQuery ? std::move(query.answer) : ReadNamedFile(operand, false, Arg(*c, 4));
    if (!answer) return true;
    operand = std::move(*answer);
  } else if (!variant && op == 14) {
    std::optional<std::string> bytes = ReadNamedFile(operand, true, 0);
    if (!bytes) return true;
    operand = std::move(*bytes);
  } else if (!variant && op == 6) {
    WriteNamedFile(operand, old, Arg(*c, 4));
    return true;
  } else if (!variant && op == 7) {
    std::optional<std::string> list = ListNamedFolder(operand);
    if (!list) return true;
    operand = std::move(*list);
  } else if (!variant && op == 8) {
    old = RemoveAllOutsideEscapes(old, operand);
    operand.clear();
  } else if (!variant && op == 9) {
    // The search goes on after each occurrence in the old text, which is
    // where it stands after the inserted replacement; the result is built
    // apart so that many occurrences cost no more than one pass.
    const std::string replacement = ExpandForEvent(it, Text(*c, 1));
    std::string replaced;
    size_t kept = 0;
    for (int p = Find(old, operand, 0); p >= 0; p = Find(old, operand, static_cast<int>(kept))) {
      replaced.append(old, kept, static_cast<size_t>(p) - kept).append(replacement);
      kept = static_cast<size_t>(p) + operand.size();
    }
    if (kept > 0) old = replaced.append(old, kept, std::string::npos);
    operand.clear();
  } else if (!variant && (op == 10 || op == 11)) {
    operand = WithoutCarriageReturns(operand);
    const int p = Find(old, operand, 0);
    old = p < 0        ? std::string(kNotFound)
          : op == 10 ? old.substr(0, static_cast<size_t>(p))
                     : old.substr(static_cast<size_t>(p) + operand.size());
    operand.clear();
  }
  Store(it, dest, old + ExpandForEvent(it, operand));
  return true;
}

bool StringInputWaits(EventInterpreter& it) {
  const bool esc = g_Input.escPressed != 0;
  const int status = DxCheckKeyInput(it.textInputHandle);
  const bool ends = (esc && (g_BasicData.DataVersion() <= kOldInputVersion || it.textInputNoCancel == 0)) ||
                    g_Input.forcedEnterCopy != 0 || status != 0;
  if (!ends) return true;
  const bool cancelled = esc || status == 2;
  EndTextInput(cancelled ? TextInputEnd::kCancelled : TextInputEnd::kEntered);
  const int handle = it.textInputHandle;
  it.textInputHandle = 0;
  if (cancelled) {
    DxDeleteKeyInput(handle);
    it.WriteString(it.textInputTarget, it.textInputPrefix);
    it.textInputNoCancel = 0;
    return false;
  }
  std::string typed(kMaxInputLength * 4 + 1, '\0');
  const bool read = DxGetKeyInputText(typed.data(), static_cast<int>(typed.size()), handle) >= 0;
  typed.resize(read ? std::strlen(typed.c_str()) : 0);
  DxDeleteKeyInput(handle);
  std::erase(typed, '\x01');
  it.WriteString(it.textInputTarget, it.textInputPrefix + ReplaceAll(typed, "\\", std::string(kBackslashEscape)));
  return false;
}

void CloseStringInput(EventInterpreter& it) {
  DxDeleteKeyInput(it.textInputHandle);
  EndTextInput(TextInputEnd::kCancelled);
  it.textInputNoCancel = 0;
}

}  // namespace narv::commands
