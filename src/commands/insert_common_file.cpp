// The insert-common-file command (code 300): a call of a common event by its
// name, or of the first event of a ".common" export file, which is imported
// into the common events the first time it is named.
#include <algorithm>
#include <map>
#include <vector>
#include <string>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "data/common_event.h"
#include "data/data_report.h"
#include "data/game_database.h"
#include "data/path_helpers.h"
#include "data/storage_generation.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "interpreter/interpreter_host.h"
#include "message/control_expansion.h"

namespace narv::commands {
namespace {

constexpr const char* kNotInParallel = "【エラー】並列イベント中では.commonファイルの読み込みはできません。";
constexpr const char* kTestPlayNotice =
    "【テストプレイ専用メッセージ】.commonファイル読み込み機能は2.00でサポート対象外になりました。";
constexpr const char* kTestPlayNoticeDetail = "正常動作は保証できませんのでご了承ください";
constexpr const char* kTooDeep = "コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。";

constexpr int32_t kMaxCallDepth = 500;
constexpr size_t kCommonSelfInts = 100, kCommonSelfStrings = 5;

bool NamesCommonFile(const std::string& name) { return name.find(".common") != std::string::npos; }

// Drops every entry of `index` that names a common event at or past `end`.
// The list only ever holds `end` events when an import starts, so such an
// entry names an event that a later read of the common events dropped, and
// would otherwise name whatever the import now puts in its place.
template <typename Map>
void ForgetFrom(Map& index, int32_t end) {
  std::erase_if(index, [end](const auto& entry) { return entry.second >= end; });
}

// Imports the file `name` behind the common events there are. The index of
// its first event, or -1 when nothing was added: a file that cannot be
// read, is no ".common" file or holds no record adds nothing.
int32_t ImportFile(const std::string& name) {
  if (!IsSafeRelativePath(name.c_str(), 1)) {
    ReportError(true, LocalizeMessage(kOutsideGameFolder), name, FormatEventLocation());
    return -1;
  }
  const int32_t first = static_cast<int32_t>(g_CommonEvents.size());
  const int read = ImportCommonEventFile(name, first);
  if (read <= 0) {
    ResizeCommonEvents(static_cast<size_t>(first));
    return -1;
  }
  // The import stops at a damaged record; what stands from there on is
  // nothing the file holds.
  ResizeCommonEvents(static_cast<size_t>(first) + static_cast<size_t>(read));

  // Each added event gets its self variables, at its own index.
  const size_t events = g_CommonEvents.size();
  if (g_VariableStore.CommonSelfInts.size() < events) {
    g_VariableStore.CommonSelfInts.resize(events, std::vector<int32_t>(kCommonSelfInts, 0));
  }
  if (g_VariableStore.CommonSelfStrings.size() < events) {
    g_VariableStore.CommonSelfStrings.resize(events, std::vector<std::string>(kCommonSelfStrings));
  }
  RaiseStorageGeneration();

  ForgetFrom(g_ImportedCommonFiles, first);
  ForgetFrom(g_CommonEventNameIndex, first);
  g_ImportedCommonFiles[name] = first;
  for (size_t i = static_cast<size_t>(first); i < events; ++i) {
    g_CommonEventNameIndex[g_CommonEvents[i].name] = static_cast<int>(i);
  }
  return first;
}

// The common event a ".common" name calls, or -1.
int32_t CommonFileEvent(EventInterpreter& in, const std::string& name) {
  const auto known = g_ImportedCommonFiles.find(name);
  // A file whose events a later read of the common events dropped is
  // imported again.
  const int32_t id = known != g_ImportedCommonFiles.end() && CommonEventExists(known->second)
                         ? known->second
                         : ImportFile(name);
  if (id < 0) return -1;
  // The running event goes on in the list as it now lies; the rewrite
  // below prepares the added events and renews every other list.
  if (in.commonEventId != -1 && CommonEventExists(in.commonEventId)) {
    in.listCommonEvent = in.commonEventId;
    in.commands = &g_CommonEvents[static_cast<size_t>(in.commonEventId)].commands;
  }
  g_VariableStore.SpeedUpCommonEvents();
  return id;
}

}  // namespace

bool InsertCommonFile(EventInterpreter& in) {
  // An import grows the list the running command may lie in, and the
  // rewrite changes it: the command is read from a copy.
  const EventCommand c = *in.currentCommand;
  const int32_t w = Arg(c, 2);
  const int32_t ints = w & 0xF, strings = (w >> 4) & 0xF;

  std::string name = Text(c, 0);
  if (w >> 8 & 1) {
    name = ExpandControlCodes(in.mapEventId, in.commonEventId, CurrentInterpreterGameHost().CurrentMapId(),
                              std::move(name), {.valuesOnly = true});
  }

  int32_t id = -1;
  if (NamesCommonFile(name)) {
    if (!in.isMain) {
      ReportError(true, LocalizeMessage(kNotInParallel), FormatEventLocation(), "");
      return true;
    }
    if (TestPlay()) {
      ReportError(true, LocalizeMessage(kTestPlayNotice), LocalizeMessage(kTestPlayNoticeDetail),
                  FormatEventLocation());
    }
    id = CommonFileEvent(in, name);
  } else if (const auto it = g_CommonEventNameIndex.find(name); it != g_CommonEventNameIndex.end()) {
    id = it->second;
  }
  // A name that names nothing, or an event a later read of the common
  // events dropped, calls nothing.
  if (!CommonEventExists(id)) return true;

  if (in.callDepth > kMaxCallDepth) ReportError(true, LocalizeMessage(kTooDeep), FormatEventLocation(), "");

  const int32_t selfBase = 15'000'000 + (id % 100'000) * 100;
  size_t next = 3;
  for (int32_t k = 0; k < ints; ++k) g_VariableStore.WriteInt(selfBase + k, in.ReadInt(Arg(c, next++)));
  // Every string argument holds its argument slot, also one taken from a
  // text of the command, so the arguments after it stay in place.
  for (int32_t k = 0; k < strings; ++k, ++next) {
    const bool literalText = k < 8 && ((w >> (12 + k)) & 1);
    const std::string value =
        literalText ? ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId,
                                         Text(c, static_cast<size_t>(k) + 1))
                    : in.ReadString(Arg(c, next));
    g_VariableStore.WriteString(selfBase + 5 + k, nullptr, value);
  }

  EventInterpreter& child = in.AddChild();
  child.Clear();
  child.selfMapId = CurrentInterpreterGameHost().CurrentMapId();
  child.commonEventId = id;
  child.mapEventId = in.mapEventId;
  child.StartCommonEvent(id);
  child.callDepth = in.callDepth + 1;
  child.isMain = in.isMain;
  child.parallelRun = in.parallelRun;

  in.returnTarget = 0;
  const int32_t slot = g_CommonEvents[static_cast<size_t>(id)].returnSlot;
  if ((w >> 24 & 1) && slot != -1) {
    // A map event's self variable without a map event is reported; the
    // child runs all the same, without a value to hand back.
    const int32_t target = in.WritableVariableId(Arg(c, next));
    if (target != -1) {
      in.returnSource = 15'000'000 + id * 100 + slot;
      in.returnTarget = target;
    }
  }
  return true;
}

}  // namespace narv::commands
