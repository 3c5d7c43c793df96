// The windowed message box: a small modal window of our own, drawn with the
// platform's fonts, so a text in any script reads as it does in the game.
#pragma once

struct SDL_Window;

namespace narv::platform {

// Shows the box centred on `owner` (on the screen when null) and waits for
// its answer: kSvcOk or kSvcCancel; -1 when no box can be shown. Without a
// font to draw with, SDL's own box is shown instead.
int ShowOwnMessageBox(SDL_Window* owner, const char* text, const char* caption, int buttons);

}  // namespace narv::platform
