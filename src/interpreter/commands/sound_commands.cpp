// The sound command and the speech command that no longer exists.
#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "interpreter/commands/families.h"
#include "interpreter/event_interpreter.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// This command does nothing yet: no sound plays.
bool PlaySound(EventInterpreter&) { return true; }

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
