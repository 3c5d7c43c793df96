// The special command: program-level services an event asks for by sub-code
// (restart, folder, screenshot, copy, the tile drawer's map-setting list).
#include <cstdint>
#include <string>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "data/data_report.h"
#include "data/path_helpers.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/interpreter_host.h"
#include "map/map_settings.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "state/run_requests.h"
#include "state/run_settings.h"

namespace narv::commands {
namespace {

constexpr int32_t kRestart = 14;
constexpr int32_t kCreateFolder = 16;
constexpr int32_t kScreenshot = 17;
constexpr int32_t kCopyFile = 18;
constexpr int32_t kMapSetting = 20;

constexpr int kScreenshotQuality = 95;
// The highest attribute index a cell can have: a plain tile below 100,000
// plus 32. An entry past it could serve no cell, and its slot would make the
// list longer than any map reaches.
constexpr int32_t kMaxMapSettingEntry = 100'031;

// The operand's codes replaced as for a file name, back in source form.
std::string FileOperand(EventInterpreter& it, const EventCommand& c) {
  return EscapesToSourceCodes(
      ExpandControlCodes(it.mapEventId, it.commonEventId, g_MapState.currentMapId, Text(c, 0), {.valuesOnly = true}));
}

// False, after the report, for a path that leaves the game folder.
bool PathAllowed(const std::string& path) {
  if (IsSafeRelativePath(path.c_str(), 1)) return true;
  ReportError(true, LocalizeMessage(kOutsideGameFolder), path, FormatEventLocation());
  return false;
}

std::string GamePath(const std::string& rel) { return JoinGamePath(GetExeFolder(), rel); }

void CreateFolder(const EventCommand& c) {
  // Taken as stored: a code's letters stay part of the name.
  const std::string path = Text(c, 0);
  if (!PathAllowed(path)) return;
  SvcCreateDirectory(GamePath(path).c_str());
}

void SaveScreenshot(EventInterpreter& it, const EventCommand& c) {
  const std::string path = FileOperand(it, c);
  if (!PathAllowed(path)) return;
  DxSaveScreenToFile(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, GamePath(path).c_str(),
                     kScreenshotQuality, 1);
}

void CopyNamedFile(EventInterpreter& it, const EventCommand& c) {
  const std::string text = FileOperand(it, c);
  const size_t cut = text.find(">>");
  if (cut == std::string::npos) {
    ReportError(true, "[Copy Error] Not found \">>\"", FormatEventLocation(), "");
    return;
  }
  const std::string source = text.substr(0, cut), destination = text.substr(cut + 2);
  if (!PathAllowed(source) || !PathAllowed(destination)) return;
  SvcCopyFile(GamePath(source).c_str(), GamePath(destination).c_str(), true);
}

// The text up to `separator`, which is taken off `rest` with it; the whole
// rest when it holds no separator.
std::string TakeField(std::string& rest, const char* separator) {
  const size_t cut = rest.find(separator);
  std::string field;
  if (cut == std::string::npos) {
    field.swap(rest);
  } else {
    field = rest.substr(0, cut);
    rest.erase(0, cut + 1);
  }
  return field;
}

// A decimal number after any white space, with one sign; 0 without digits.
int32_t FieldNumber(const std::string& field) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
  return LeadingNumber(field.substr(i));
}

void ChangeMapSettingList(EventInterpreter& it, const EventCommand& c) {
  const std::string text = FileOperand(it, c);
  if (text == "RESET") {
    ClearMapSettingList();
    RequestTileRefresh();
    return;
  }
  const size_t arrow = text.find("=>");
  if (arrow == std::string::npos) {
    ReportError(true, "[MapSetting Error] Not found \"=>\"", FormatEventLocation(), "");
    return;
  }
  const std::string image = text.substr(0, arrow);
  std::string rest = text.substr(arrow + 2);
  const int32_t entry = FieldNumber(TakeField(rest, ","));
  const int32_t offsetX = FieldNumber(TakeField(rest, ","));
  const int32_t offsetY = FieldNumber(TakeField(rest, "/"));
  const int32_t frames = FieldNumber(TakeField(rest, ","));
  const int32_t wait = FieldNumber(TakeField(rest, ","));
  if (entry <= 0 || entry > kMaxMapSettingEntry) return;
  SetMapSettingEntry(static_cast<size_t>(entry) + 1, image, offsetX, offsetY, frames, wait);
  // The next frame refreshes the tile drawer, which loads the list's images
  // again in tile-image mode.
  RequestTileRefresh();
}

}  // namespace

bool RunSpecialCommand(EventInterpreter& it) {
  const EventCommand* c = it.currentCommand;
  if (!c) return true;
  switch (Arg(*c, 1)) {
    case kRestart:
      // Ends the process; returns only where no shell is connected.
      CurrentInterpreterShellHost().RestartProgram();
      break;
    case kCreateFolder: CreateFolder(*c); break;
    case kScreenshot: SaveScreenshot(it, *c); break;
    case kCopyFile: CopyNamedFile(it, *c); break;
    case kMapSetting: ChangeMapSettingList(it, *c); break;
    default: break;  // 19 and the codes the command does not know do nothing
  }
  return true;
}

}  // namespace narv::commands
