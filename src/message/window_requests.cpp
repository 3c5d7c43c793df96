/*
 * Writes message and choice requests into the message record of the game state block; nothing is
 * drawn or waited for here. A choice takes several calls in order: StartChoices clears the old
 * rows, AddChoiceRow appends new ones and AwaitChoice stores the waiter. Rows added before
 * StartChoices are lost.
 */
#include "message/window_requests.h"

#include "state/game_state.h"

namespace narv {
namespace {
constexpr size_t kOptionTexts = 10;
}  // namespace

void HandOverMessage(EventInterpreter& waiter, const std::string& text, int32_t openDelay) {
  MessageHandover& h = g_GameStateBlock.message;
  h.MessageWaitKind = 1;
  h.MessageWaiter = &waiter;
  h.PendingMessage = text.empty() ? std::string(" ") : text;
  // Keeps the text as given: an empty message stays empty here while PendingMessage holds one
  // blank.
  h.LastMessageText = text;
  h.MessageOpenDelay = openDelay;
  h.CloseMessageRequest = 0;
}

void SetMessageWithChoices(bool together) { g_GameStateBlock.message.MessageWithChoices = together ? 1 : 0; }

void StartChoices(int32_t rowCount) {
  MessageHandover& h = g_GameStateBlock.message;
  h.CloseChoiceRequest = 0;
  // Stored as given, not counted from the rows added later, so the caller must keep the two in
  // step.
  h.ChoiceCount = rowCount;
  h.ChoiceTexts.fill(std::string());
  h.PendingChoices.clear();
}

void AddChoiceRow(size_t index, const std::string& text) {
  MessageHandover& h = g_GameStateBlock.message;
  // The newline ends each row, the last one too: "A" and "B" give "A\nB\n".
  h.PendingChoices += text + "\n";
  // The editor writes at most ten options; further texts are shown as rows
  // but have no option text of their own.
  if (index < kOptionTexts) h.ChoiceTexts[index] = text;
}

void AwaitChoice(EventInterpreter& waiter, int32_t cancelValue, uint8_t flags, int32_t branchIndent) {
  MessageHandover& h = g_GameStateBlock.message;
  h.ChoiceCancelValue = cancelValue;
  h.ChoiceFlags = flags;
  h.ChoiceBranchIndent = branchIndent;
  h.ChoiceWaiter = &waiter;
}

void DropChoices() {
  MessageHandover& h = g_GameStateBlock.message;
  h.CloseChoiceRequest = 1;
  h.CloseMessageRequest = 0;
  h.PendingChoices.clear();
}

void RequestChoiceClose() { g_GameStateBlock.message.CloseChoiceRequest = 1; }
void RequestMessageClose() { g_GameStateBlock.message.CloseMessageRequest = 1; }

}  // namespace narv
