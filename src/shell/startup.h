// From the process entry to a running game, and back out.
#pragma once

#include <string>

namespace narv {

// Reads the command line, sets up folders, display and settings, starts the
// platform and runs the title and data (re)load and the run-state loop.
// Answers -1 after a fatal start-up box, 0 when the loop has ended.
int StartUp(const std::string& commandLine);

// The one orderly end: releases everything, stores the settings with the
// start marker cleared, unregisters the private fonts, ends the platform and
// exits with the code (0, or 1 after a start that failed).
void ShutDown(int exitCode = 0);

// -1 the game's caption; 0 to 4 the start-up caption with that many filled
// gauge cells.
void SetWindowTitleText(int stage);
std::string GameCaptionText();
std::string StartUpCaptionText(int stage);

// Loads every image again after the graphics device was rebuilt (the
// platform's callback) or the screen mode switched (flag 1).
void RestoreGraphicsCallback();
void RestoreGraphics();

}  // namespace narv
