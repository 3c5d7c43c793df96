// The text the player types into an open string input, drawn over the game
// every drawn frame in the colours of the system database and at the place
// the system values give it.
#pragma once

namespace narv {

class EventInterpreter;

// Follows the calls of `interpreter` down to the innermost called event and,
// when that one has a string input open, gives the input its colours and
// the default font its smoothing, then draws the input (text, caret and
// what the input method is composing) at the text-input place.
void ApplyKeyInputColors(EventInterpreter& interpreter);

// ApplyKeyInputColors for the main interpreter, every map event's
// interpreter and every parallel common event's interpreter, in that order.
void DrawOpenKeyInputs();

}  // namespace narv
