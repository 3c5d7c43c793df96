#include "shell/game_ini.h"

#include <cstdlib>

#include "catalogue/message_catalogue.h"
#include "data/file_layer.h"
#include "data/path_helpers.h"
#include "data/text_helpers.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/services_write.h"
#include "shell/shell_globals.h"
#include "shell/system_box.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr size_t kMaxIniBytes = 5000;
constexpr char kGameIniName[] = "Game.ini";

// How much of a key's value is read.
enum class ValueForm { kNumber, kOneChar, kTwoChars, kRestOfLine };

// atoi: leading white space, a sign, digits; no digits read as 0.
int AtoI(const std::string& s) { return std::atoi(s.c_str()); }

// The value after the first "KEY=" anywhere in the text; false when absent.
bool FindValue(const std::string& text, const char* key, ValueForm form, std::string* out) {
  const size_t at = text.find(std::string(key) + "=");
  if (at == std::string::npos) return false;
  const size_t from = at + std::char_traits<char>::length(key) + 1;
  switch (form) {
    case ValueForm::kNumber: {
      const size_t end = text.find('\n', from);
      *out = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
      break;
    }
    case ValueForm::kOneChar: *out = text.substr(from, 1); break;
    case ValueForm::kTwoChars: *out = text.substr(from, 2); break;
    case ValueForm::kRestOfLine: {
      // Less the one character before the line feed: the CR of a CR LF line.
      const size_t end = text.find('\n', from);
      const size_t stop = end == std::string::npos ? text.size() : end;
      *out = stop > from ? text.substr(from, stop - from - 1) : std::string();
      break;
    }
  }
  return true;
}

int IntValue(const std::string& text, const char* key, ValueForm form, int fallback) {
  std::string v;
  return FindValue(text, key, form, &v) ? AtoI(v) : fallback;
}

// Every key of the file, in the template's order: how much of its value is
// read, its default and where it lives. The start marker and the frame skip
// are written from the values the writer is given.
struct IniKey {
  const char* key;
  ValueForm form;
  int fallback;
  int* number;        // null for the start marker, which the caller keeps
  std::string* text;  // the text settings, whose default is empty
  int callValue;      // 0 the writer's start marker, 1 its frame skip, -1 none
};

const IniKey kIniKeys[] = {
    {"Start", ValueForm::kNumber, 0, nullptr, nullptr, 0},
    {"SoftModeFlag", ValueForm::kOneChar, 0, &g_RunSettings.softMode, nullptr, -1},
    {"WindowModeFlag", ValueForm::kTwoChars, 1, &g_RunSettings.windowMode, nullptr, -1},
    {"SEandBGM", ValueForm::kOneChar, 3, &g_RunSettings.soundMode, nullptr, -1},
    {"FrameSkip", ValueForm::kOneChar, 0, &g_GameIni.frameSkip, nullptr, 1},
    {"Proxy", ValueForm::kRestOfLine, 0, nullptr, &g_Proxy, -1},
    {"ProxyPort", ValueForm::kRestOfLine, 0, nullptr, &g_ProxyPort, -1},
    {"ScreenShotFlag", ValueForm::kOneChar, 1, &g_GameIni.screenShotFlag, nullptr, -1},
    {"F12_Reset", ValueForm::kOneChar, 1, &g_GameIni.f12Reset, nullptr, -1},
    {"Display_Number", ValueForm::kOneChar, 0, &g_GameIni.displayNumber, nullptr, -1},
    {"Old_DirectX_Use", ValueForm::kOneChar, 0, &g_GameIni.oldDirectXUse, nullptr, -1},
    {"ClipBoard_Use", ValueForm::kOneChar, 1, &g_RunSettings.clipBoardUse, nullptr, -1},
    {"MainText_to_ClipBoard", ValueForm::kOneChar, 0, &g_RunSettings.mainTextToClipBoard, nullptr, -1},
    {"SelectedText_to_ClipBoard_F2", ValueForm::kOneChar, 0, &g_GameIni.selectedTextToClipBoardF2, nullptr, -1},
};

constexpr char kTemplate[] =
    "[DEFAULT]\r\nStart=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ "
    "3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\nDisplay_Number=%d\nOld_"
    "DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\nSelectedText_to_ClipBoard_F2=%d\n";

std::string GameIniPath() { return GetExeFolder() + kGameIniName; }

// At most the first maxBytes of the file, up to its first zero byte; empty
// when it cannot be opened.
std::string ReadFileStart(const std::string& path, size_t maxBytes) {
  const int h = FileLayer::OpenFile(path.c_str());
  if (h == 0) return {};
  std::string text(maxBytes, '\0');
  const int64_t n = FileLayer::ReadFile(text.data(), static_cast<int64_t>(maxBytes), h);
  DxDeleteHandle(h);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}
}  // namespace

GameIniCore ParseGameIni(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (char c : raw) {
    if (c != ' ') text += c;
  }
  GameIniCore core;
  for (const IniKey& k : kIniKeys) {
    if (k.text) {
      std::string v;
      *k.text = FindValue(text, k.key, k.form, &v) ? v : std::string();
    } else if (k.number) {
      *k.number = IntValue(text, k.key, k.form, k.fallback);
    } else {
      core.startMarker = IntValue(text, k.key, k.form, k.fallback);
    }
  }
  core.softMode = g_RunSettings.softMode;
  core.windowMode = g_RunSettings.windowMode;
  core.soundMode = g_RunSettings.soundMode;
  core.frameSkip = g_GameIni.frameSkip;
  return core;
}

void AdoptIniFrameSkip() {
  g_SystemState.SetFrameSkip(g_GameIni.frameSkip);
  g_GameIni.frameSkip = g_SystemState.frameSkip;
  g_GameIni.frameSkipAdopted = true;
}

int ReadGameIni() {
  const int startMarker = ParseGameIni(ReadFileStart(GameIniPath(), kMaxIniBytes)).startMarker;
  g_GameIni.fileRead = true;
  return startMarker;
}

int WriteGameIniAtEnd() {
  if (!g_GameIni.fileRead) ReadGameIni();
  return WriteGameIni(0, g_GameIni.frameSkipAdopted ? g_SystemState.frameSkip : g_GameIni.frameSkip);
}

std::string FormatGameIni(int startMarker, int frameSkip) {
  // The template of the message language, its placeholders filled in the
  // order of the keys.
  const std::string form = LocalizeMessage(kTemplate);
  const int given[2] = {startMarker, frameSkip};
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] == '%' && i + 1 < form.size() && (form[i + 1] == 'd' || form[i + 1] == 's') &&
        next < std::size(kIniKeys)) {
      const IniKey& k = kIniKeys[next++];
      if (k.text) {
        out += *k.text;
      } else {
        out += std::to_string(k.callValue >= 0 ? given[k.callValue] : *k.number);
      }
      ++i;
    } else {
      out += form[i];
    }
  }
  return out;
}

int WriteGameIni(int startMarker, int frameSkip) {
  const std::string onDisk = ReplaceAll(FormatGameIni(startMarker, frameSkip), "\n", "\r\n");
  // Written only when its bytes change: most calls store what the file
  // already holds (the exit after a start, which cleared the marker).
  if (SvcWriteFileAtomicUnlessSame(GameIniPath().c_str(), onDisk.data(), onDisk.size())) return 1;
  ShowSystemBox("Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。", "書き込みエラー");
  return 0;
}

}  // namespace narv
