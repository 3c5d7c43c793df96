// One frame of an interpreter: the step guard, called events, waits, the
// main interpreter's automatic starts, then commands until one waits.
#include <utility>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/dispatcher.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "platform/dx.h"

namespace narv {
namespace {
constexpr const char* kStepLimitMessage = "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります";
constexpr const char* kSlowFrameMessage =
    "1フレームの処理時間が %d msになっています、1フレームの処理はなるべく%dms以下にしてください";
constexpr const char* kDbAccessMessage = "Ev%d Common%d Line%d DBの存在しない部分を読みに行こうとしました";
// A runaway event pauses this many frames after its report.
constexpr int32_t kPauseAfterLimit = 3;

// Called again just before the commands run, because a called event's RunFrame puts its own
// position into these globals.
void NoteRunning(const EventInterpreter& in) {
  g_RunningMapEventId = in.mapEventId;
  g_RunningCommonEventId = in.commonEventId;
  g_RunningLine = in.line;
}

// The slow-frame text is added from 17 ms per frame step, while the text itself names 16. With
// frameStep 2, a frame of 34 ms or more gets it, and the limit shown is 32.
void ReportStepLimit() {
  const int frameStep = g_RunSettings.frameStep;
  const int64_t ms = (DxGetTickMicros() - g_GameStateBlock.FrameStartMicros[0]) / 1000;
  std::string slow;
  if (ms >= 17 * frameStep) {
    slow = FormatMessageText(LocalizeMessage(kSlowFrameMessage), static_cast<int>(ms), 16 * frameStep);
  }
  ReportError(true, LocalizeMessage(kStepLimitMessage), slow, FormatEventLocation());
}

bool Stopped() { return CurrentInterpreterShellHost().GameJustLoaded() || g_GameStateBlock.RunState <= 0; }

// The slots 5 to 9 of a common event's self variables hold texts.
bool IsCommonSelfStringSlot(int32_t id) {
  const int32_t slot = id % 100;
  return slot >= 5 && slot <= 9;
}
}  // namespace

// Clearing the flag makes one failed access give one report.
void ReportFailedDbAccess(const EventInterpreter& in) {
  if (g_DbAccessError < 1) return;
  ReportError(true, FormatMessageText(LocalizeMessage(kDbAccessMessage), in.mapEventId, in.commonEventId, in.line),
              "", "");
  g_DbAccessError = 0;
}

// Each turn of the loop checks every wait again, since the command just run may have started one.
// Commands keep running in the same frame until something holds or ExecuteCommands() returns
// false.
void EventInterpreter::RunFrame() {
  if (CurrentInterpreterShellHost().GameJustLoaded()) return;
  NoteRunning(*this);
  for (;;) {
    // The counter is global, so the steps of called events count toward the same limit as those of
    // their caller.
    if (++g_CommandStepCounter > kCommandStepLimit) {
      ReportStepLimit();
      waitFrames = kPauseAfterLimit;
      g_CommandStepCounter = 0;
    }

    // Only the front child runs; later ones queue behind it.
    if (!children.empty()) {
      EventInterpreter& child = *children.front();
      child.RunFrame();
      if (Stopped()) return;
      if (!child.Running()) {
        // The result must be copied before the child is erased. The source slot decides the kind:
        // 15,000,307 ends in slot 7, so it is copied as text.
        if (returnTarget != 0) {
          if (IsCommonSelfStringSlot(returnSource)) {
            WriteString(returnTarget, ReadString(returnSource));
          } else {
            WriteInt(returnTarget, ReadInt(returnSource));
          }
          returnTarget = returnSource = 0;
        }
        children.erase(children.begin());
      }
      // With another child queued, this interpreter goes no further until the next frame.
      if (!children.empty()) return;
    }

    if (textInputHandle != 0 && CurrentInterpreterGameHost().StringInputWaits(*this)) return;
    if (downloadWait != 0) {
      if (CurrentInterpreterGameHost().DownloadWaitHolds(downloadWait)) return;
      downloadWait = 0;
    }
    if (messageWait) return;
    if (CurrentInterpreterGameHost().TransitionHolds()) return;
    if (routeWaitCharacter != kNoRouteWait) {
      if (CurrentInterpreterMapHost().RouteWaitHolds(*this)) return;
      routeWaitCharacter = kNoRouteWait;
    }
    if (movesWait) {
      if (CurrentInterpreterMapHost().AnyForcedRoute()) return;
      movesWait = 0;
    }
    if (scrollWait) {
      if (CurrentInterpreterMapHost().ScrollRemains()) return;
      scrollWait = 0;
    }
    if (keyWait) {
      CurrentInterpreterGameHost().PollKeyInput(*this);
      return;
    }
    // The frame that uses up the wait still returns. At frameStep 1 a wait of 3 holds three
    // frames; at frameStep 2 it goes 3, 1, -1 and holds two.
    if (waitFrames > 0) {
      waitFrames -= g_RunSettings.frameStep;
      return;
    }
    if (CurrentInterpreterGameHost().TransferHolds()) return;
    if (g_GameStateBlock.RunState == 0) return;

    // Only an idle main interpreter outside any call looks for an event to start.
    if (commands == nullptr && isMain && callDepth == 0) PickAutoStartEvent();
    // A common event's list is found again by id: a load or an import may
    // have moved or removed it.
    commands = Commands();
    if (commands == nullptr) {
      if (listCommonEvent >= 0) EndEvent();
      return;
    }

    NoteRunning(*this);
    CurrentInterpreterMapHost().MarkEventRefresh();
    // Set after the children have run, as each of them sets it to itself.
    g_RunningInterpreter = this;
    const bool finished = ExecuteCommands();
    if (!finished) return;
    if (g_GameStateBlock.RunState <= 0) return;
    ReportFailedDbAccess(*this);
    if (CurrentInterpreterShellHost().GameJustLoaded()) return;
    // The line moves on only after the access report above, which prints the line of the command
    // that failed.
    ++line;
  }
}

void EventInterpreter::PickAutoStartEvent() {
  CurrentInterpreterMapHost().RefreshEventsIfPending();
  if (g_ReservedCommonEvent >= 0) {
    const int32_t id = g_ReservedCommonEvent;
    // Cleared before the existence check, so a reservation for a missing event is dropped instead
    // of being tried again each frame.
    g_ReservedCommonEvent = -1;
    if (!CommonEventExists(id)) return;
    const int32_t keptMapEvent = mapEventId;
    // A copy becomes the interpreter's own list, so the run does not depend on g_CommonEvents
    // staying unchanged.
    EventCommandList list = g_CommonEvents[static_cast<size_t>(id)].commands;
    Clear();
    mapEventId = keptMapEvent;
    selfMapId = CurrentInterpreterGameHost().CurrentMapId();
    commonEventId = id;
    StartOwnCommands(std::move(list));
    return;
  }
  if (CurrentInterpreterMapHost().StartRequestedMapEvent(*this)) return;
  // The first event in list order whose condition holds starts, and the rest wait for a later
  // pick.
  for (const CommonEvent& e : autoRunEvents) {
    if (!CommonEventConditionHolds(e)) continue;
    // List and ID are taken before Clear(), so nothing is read from e after the interpreter has
    // been reset.
    EventCommandList list = e.commands;
    const int32_t id = e.id;
    Clear();
    selfMapId = CurrentInterpreterGameHost().CurrentMapId();
    mapEventId = -1;
    commonEventId = id;
    StartOwnCommands(std::move(list));
    return;
  }
}

}  // namespace narv
