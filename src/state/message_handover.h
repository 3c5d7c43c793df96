// The hand-over of messages and choices from the event commands to the
// message and choice windows, a slice of GameStateBlock. The message library
// (narv_message) owns it: its windows show what the message and choice
// commands (narv_commands) hand over through message/window_requests.h,
// write the cursor row and the window flags, and release the waiting
// interpreter.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace narv {

class EventInterpreter;

struct MessageHandover {
  // A waiter is the interpreter that stays on its command until the window
  // releases it; none when null (an interpreter that goes away unlinks
  // itself).
  std::string PendingMessage;
  std::string PendingChoices;       // one row per line, each ended by "\n"
  std::string LastMessageText;      // the message as expanded, before a blank stood in for an empty one
  std::array<std::string, 10> ChoiceTexts{};
  int32_t MessageWaitKind = -1;     // 1 while a message command waits for its window
  EventInterpreter* MessageWaiter = nullptr;
  EventInterpreter* ChoiceWaiter = nullptr;
  int32_t ChoiceCancelValue = 0;    // result of a cancel; -1 when cancelling is not possible
  uint8_t ChoiceFlags = 0;          // bit 0 left key, bit 1 right key, bit 2 close request ends with 100
  int32_t ChoiceBranchIndent = -1;  // -1 none
  int32_t ChoiceResult = -1;        // the row under the cursor while a choice shows
  int32_t MessageOpenDelay = 0;     // the opening delay the message command handed over
  uint8_t WindowOpen = 0;           // a message or choice window is open
  uint8_t MessageWithChoices = 0;   // a message is shown together with the next choice
  uint8_t CloseMessageAfterChoice = 0;
  int32_t MessageShowing = 0;
  uint8_t MessageTyped = 0;         // the message on screen is typed out
  uint8_t CloseMessageRequest = 0;
  uint8_t CloseChoiceRequest = 0;

  // Rows of the choice window that is open (the message layout sizes its
  // per-line lists to it); 1 when the basic data is of version 202 or lower,
  // which draws size differences with the old offsets.
  int32_t ChoiceCount = 0;
  uint8_t OldTextOffsets = 0;

  // Whatever waits for a window on an interpreter's behalf follows it when
  // it moves, or forgets it when it goes away (`to` null). The interpreters
  // call this from below the message library.
  void RelinkWaiters(const EventInterpreter* from, EventInterpreter* to) {
    if (MessageWaiter == from) MessageWaiter = to;
    if (ChoiceWaiter == from) ChoiceWaiter = to;
  }
};

}  // namespace narv
