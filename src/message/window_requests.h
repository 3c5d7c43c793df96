// What the message and choice commands hand the windows through the block's
// hand-over (MessageHandover), which the message library owns: they ask
// here instead of writing the fields. A waiter stays on its command until
// the window releases it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace narv {

class EventInterpreter;

// A prepared message for the window; an empty one still shows, and waits,
// as a single blank. Any earlier request to close the message is dropped.
void HandOverMessage(EventInterpreter& waiter, const std::string& text, int32_t openDelay);
// Whether the handed-over message shows together with the next choice.
void SetMessageWithChoices(bool together);

// A choice is handed over row by row: Start empties the rows and sets the
// window's row count, each row is added in order (the first ten are also
// the option texts), and Await names the waiter, the value a cancel gives,
// the key flags and the indent of the branches.
void StartChoices(int32_t rowCount);
void AddChoiceRow(size_t index, const std::string& text);
void AwaitChoice(EventInterpreter& waiter, int32_t cancelValue, uint8_t flags, int32_t branchIndent);
// A choice without any text shows nothing: its rows go and the window is
// asked to close it.
void DropChoices();

// The close-choice and close-message commands.
void RequestChoiceClose();
void RequestMessageClose();

}  // namespace narv
