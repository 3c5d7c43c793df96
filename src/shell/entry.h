// The program's entry, shared by the player and the headless runner.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace narv {

// narv-player [GAME_FOLDER] [tokens...]: when the first argument names an
// existing folder it is the game folder, otherwise the current folder is;
// the remaining arguments, joined by single blanks, are the game's command
// line. A first argument that looks like a path (it holds "/" or names an
// existing file) but is no folder is a mistyped game folder, not a token:
// it is kept in `notAFolder` and the player refuses to start.
struct Invocation {
  std::string gameFolder;
  std::string commandLine;
  std::string notAFolder;
};
Invocation ParseInvocation(const std::vector<std::string>& args);

// Enters the game folder and runs the game: start-up, the run-state loop,
// shut-down. Answers the exit code when the game could not start (2 for a
// mistyped game folder, 1 otherwise); otherwise the process ends through
// the platform's exit function.
int RunPlayer(int argc, char** argv);
int RunPlayer(const Invocation& inv);

// Called after every pass of the frame loop with the pass number (from 1,
// counted since the observer was set), once the pass's frame has been
// presented. The headless runner stops and captures through it.
using FramePassObserver = std::function<void(int pass)>;
void SetFramePassObserver(FramePassObserver observer);
void NotifyFramePass();

// Which passes a run wants drawn, by the number the observer gets: a run that
// looks at only some frames leaves out the pixels of the others. Such a pass
// runs all of its drawing as ever, so the game plays exactly as when it is
// drawn, but the back buffer keeps the last frame drawn in full: the next
// present shows it again, and whatever reads the screen (a capture into a
// picture, a screen filter) reads that frame. Without a filter every pass
// the frame skip allows is drawn.
using PassDrawingFilter = std::function<bool(int pass)>;
void SetPassDrawingFilter(PassDrawingFilter filter);
// Whether the pass under way is drawn in full.
bool PassDrawingWanted();

}  // namespace narv
