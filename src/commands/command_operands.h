// Reading a command's own arguments and texts, expanding a text's control
// codes for the event that runs it, and what the file commands share.
#pragma once

#include <cstdint>
#include <string>

#include "data/event_command.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/integer_math.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "message/control_expansion.h"
#include "state/run_settings.h"

namespace narv::commands {

// Arguments and texts the command does not have read as 0 and empty.
inline int32_t Arg(const EventCommand& c, size_t i) { return i < c.arguments.size() ? c.arguments[i] : 0; }
inline std::string Text(const EventCommand& c, size_t i) { return i < c.texts.size() ? c.texts[i] : std::string(); }

// Every control code of `text` replaced, self variables those of the running event.
inline std::string ExpandForEvent(EventInterpreter& it, std::string text) {
  return ExpandControlCodes(it.mapEventId, it.commonEventId, g_MapState.currentMapId, std::move(text));
}

// Leading blanks, an optional sign and the digits up to the first other
// character; 0 without digits, the nearest 32-bit bound beyond them.
inline int32_t LeadingNumber(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > (int64_t{1} << 32)) v = int64_t{1} << 32;
  }
  return Saturate32(negative ? -v : v);
}

// Whether the editor test-plays the game: some reports are for its author only.
inline bool TestPlay() { return g_RunSettings.testPlay != 0; }

// The report of a file name that leads out of the game folder.
inline constexpr const char* kOutsideGameFolder =
    "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

// The game's own data files are never overwritten by a file an event
// writes: a name inside a folder named BasicData that names a ".dat" or
// ".project" file, in any case, is refused with this report.
inline constexpr const char* kBasicDataWrite =
    "【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。";
inline bool NamesBasicDataFile(const std::string& name) {
  std::string up = name;
  for (char& ch : up) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  const bool inFolder = up.find("BASICDATA\\") != std::string::npos || up.find("BASICDATA/") != std::string::npos;
  return inFolder && (up.find(".DAT") != std::string::npos || up.find(".PROJECT") != std::string::npos);
}

}  // namespace narv::commands
