// The sound command and the speech command that no longer exists.
#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "commands/families.h"
#include "interpreter/event_interpreter.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "sound/sound_command.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// The sound manager does the work; the command reads its values through the
// running event and expands a file name's control codes as a file name.
bool PlaySound(EventInterpreter& it) {
  const EventCommand* c = it.currentCommand;
  if (!c) return true;
  SoundCommandArgs args;
  args.ints.assign(c->arguments.begin(), c->arguments.end());
  args.read = [&it](int32_t v) { return it.ReadInt(v); };
  args.fileName = [&it, c] {
    std::string text = c->texts.empty() ? std::string() : c->texts[0];
    return EscapesToSourceCodes(ExpandControlCodes(it.mapEventId, it.commonEventId, g_MapState.currentMapId,
                                                   std::move(text), {.valuesOnly = true}));
  };
  RunSoundCommand(args);
  return true;
}

// Games of older editors may still hold it; it is reported and skipped.
bool SynthesizeSpeech(EventInterpreter&) {
  ReportError(true,
              LocalizeMessage("【合成音声】＜エラー＞ NARV RPGエディターVer2.00より、合成音声機能は使用できなくなりました。"),
              LocalizeMessage("この処理は実行されません。"), FormatEventLocation());
  return true;
}
}  // namespace

void RegisterSoundCommands() {
  RegisterFamily({
      {Code::Sound, &PlaySound, CommandExit::kNext},
      {Code::SpeechSynthesis, &SynthesizeSpeech, CommandExit::kNext},
  });
}

}  // namespace narv::commands
