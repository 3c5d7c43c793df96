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

std::string StringValue(const std::string& text, const char* key) {
  std::string v;
  return FindValue(text, key, ValueForm::kRestOfLine, &v) ? v : std::string();
}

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
  core.startMarker = IntValue(text, "Start", ValueForm::kNumber, 0);
  core.softMode = IntValue(text, "SoftModeFlag", ValueForm::kOneChar, 0);
  core.windowMode = IntValue(text, "WindowModeFlag", ValueForm::kTwoChars, 1);
  core.soundMode = IntValue(text, "SEandBGM", ValueForm::kOneChar, 3);
  core.frameSkip = IntValue(text, "FrameSkip", ValueForm::kOneChar, 0);
  g_Proxy = StringValue(text, "Proxy");
  g_ProxyPort = StringValue(text, "ProxyPort");
  g_ScreenShotFlag = IntValue(text, "ScreenShotFlag", ValueForm::kOneChar, 1);
  g_F12Reset = IntValue(text, "F12_Reset", ValueForm::kOneChar, 1);
  g_DisplayNumber = IntValue(text, "Display_Number", ValueForm::kOneChar, 0);
  g_OldDirectXUse = IntValue(text, "Old_DirectX_Use", ValueForm::kOneChar, 0);
  g_ClipBoardUse = IntValue(text, "ClipBoard_Use", ValueForm::kOneChar, 1);
  g_MainTextToClipBoard = IntValue(text, "MainText_to_ClipBoard", ValueForm::kOneChar, 0);
  g_SelectedTextToClipBoardF2 = IntValue(text, "SelectedText_to_ClipBoard_F2", ValueForm::kOneChar, 0);
  return core;
}

int ReadGameIni() {
  const GameIniCore core = ParseGameIni(ReadFileStart(GameIniPath(), kMaxIniBytes));
  g_SoftMode = core.softMode;
  g_WindowMode = core.windowMode;
  g_SoundMode = core.soundMode;
  g_FrameSkip = core.frameSkip;
  return core.startMarker;
}

std::string FormatGameIni(int startMarker, int frameSkip) {
  return FormatMessageText(
      LocalizeMessage("[DEFAULT]\r\nStart=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし "
                      "1:SEのみ 2:BGMのみ 3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_"
                      "Reset=%d\nDisplay_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%"
                      "d\nSelectedText_to_ClipBoard_F2=%d\n"),
      startMarker, g_SoftMode, g_WindowMode, g_SoundMode, frameSkip, g_Proxy.c_str(), g_ProxyPort.c_str(),
      g_ScreenShotFlag, g_F12Reset, g_DisplayNumber, g_OldDirectXUse, g_ClipBoardUse, g_MainTextToClipBoard,
      g_SelectedTextToClipBoardF2);
}

int WriteGameIni(int startMarker, int frameSkip) {
  const std::string onDisk = ReplaceAll(FormatGameIni(startMarker, frameSkip), "\n", "\r\n");
  if (SvcWriteFileAtomic(GameIniPath().c_str(), onDisk.data(), onDisk.size())) return 1;
  ShowSystemBox("Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。", "書き込みエラー");
  return 0;
}

}  // namespace narv
