// Save and load commands: a game saved or loaded, the input replay stored
// in a save started, and single values read out of saves or written into
// them. All three name a save by slot number or by file name, keep the
// name inside the game folder and finish in the frame in which they run.
#include <string>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "data/data_report.h"
#include "data/path_helpers.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"
#include "save/save_manager.h"
#include "save/save_values.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

constexpr const char* kSlotBaseName = "Save/SaveData";
constexpr const char* kNoText = "<<ERROR>>";
constexpr const char* kParallelLoad =
    "【エラー】クラッシュの危険があるため、並列実行イベント内でのロードはできません！";

enum SaveMode : int32_t { kSave = 0, kLoad = 1, kReplay = 2 };
// The fourth argument of the value commands.
constexpr int32_t kIdFromVariable = 1 << 0;

struct SaveName {
  int32_t slot = 0;
  std::string baseName;
};

SaveName FileName(const std::string& text) { return {0, FoldSaveNameBackslashes(text)}; }
SaveName Slot(EventInterpreter& it, int32_t reference) { return {it.ReadInt(reference), kSlotBaseName}; }

// The name must stay inside the game folder; otherwise the report, and the
// command does nothing more.
bool NameAllowed(const SaveName& name) {
  if (IsSafeRelativePath(name.baseName.c_str(), 1)) return true;
  ReportError(true, LocalizeMessage(kOutsideGameFolder), name.baseName, FormatEventLocation());
  return false;
}

// The event that ran on the main interpreter ends: it and every event it
// called stop where they stand. Nothing is freed here, since the command
// that loaded may still be running inside one of them; the ended children
// are dropped by their parents' next pass.
void EndMainInterpreterRun() {
  EventInterpreter* in = &g_MainInterpreter;
  while (in) {
    in->EndEvent();
    in = in->children.empty() ? nullptr : in->children.front().get();
  }
}

bool SaveOrLoad(EventInterpreter& it) {
  // Values written into saves reach their files before any save or load
  // reads or replaces them.
  FlushDeferredSaves();
  const EventCommand& c = *it.currentCommand;
  const int32_t mode = Arg(c, 1);
  const int32_t reference = Arg(c, 2);
  // A reference that names no text names a slot.
  const std::string text = it.ReadString(reference);
  const SaveName name = text != kNoText ? FileName(text) : Slot(it, reference);
  if (!NameAllowed(name)) return true;

  switch (mode) {
    case kSave:
      SaveGame(name.slot, name.baseName);
      break;
    case kLoad:
      if (it.parallelRun >= 1) {
        ReportError(true, LocalizeMessage(kParallelLoad), FormatEventLocation(), "");
        break;
      }
      if (g_SaveManager.LoadSaveFile(name.slot, LoadMode::kLive, name.baseName)) {
        ExecuteTransition();
        CurrentInterpreterShellHost().MarkGameJustLoaded();
        EndMainInterpreterRun();
      }
      break;
    case kReplay:
      if (g_SaveManager.LoadSaveFile(name.slot, LoadMode::kReplay, name.baseName)) {
        CurrentInterpreterShellHost().MarkGameJustLoaded();
      }
      break;
    default:
      break;
  }
  return true;
}

// The save and the ID inside it that a value command names.
struct SavedValue {
  SaveName name;
  int32_t id = 0;
};

SavedValue DecodeSavedValue(EventInterpreter& it) {
  const EventCommand& c = *it.currentCommand;
  const int32_t reference = Arg(c, 2);
  SavedValue v;
  v.name = IsNumericVariable(reference) ? Slot(it, reference) : FileName(it.ReadString(reference));
  v.id = Arg(c, 3);
  if (c.arguments.size() > 4 && (Arg(c, 4) & kIdFromVariable)) v.id = it.ReadInt(v.id);
  return v;
}

bool ReadSaveValues(EventInterpreter& it) {
  const SavedValue v = DecodeSavedValue(it);
  if (!NameAllowed(v.name)) return true;
  const int32_t target = Arg(*it.currentCommand, 1);
  if (IsNumericVariable(target)) {
    it.WriteInt(target, ReadSavedVariable(v.name.slot, v.id, v.name.baseName));
  } else {
    it.WriteString(target, ReadSavedString(v.name.slot, v.id, v.name.baseName));
  }
  return true;
}

bool WriteSaveValues(EventInterpreter& it) {
  const SavedValue v = DecodeSavedValue(it);
  if (!NameAllowed(v.name)) return true;
  const int32_t source = Arg(*it.currentCommand, 1);
  if (IsNumericVariable(source)) {
    WriteSavedVariable(v.name.slot, v.id, it.ReadInt(source), v.name.baseName);
  } else {
    WriteSavedString(v.name.slot, v.id, it.ReadString(source), v.name.baseName);
  }
  return true;
}
}  // namespace

void RegisterSaveCommands() {
  RegisterFamily({
      {Code::SaveLoad, &SaveOrLoad, CommandExit::kResult},
      {Code::ReadSaveValues, &ReadSaveValues, CommandExit::kResult},
      {Code::WriteSaveValues, &WriteSaveValues, CommandExit::kResult},
  });
}

}  // namespace narv::commands
