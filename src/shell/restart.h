// Starting the program again from inside a game: the process ends and a new
// one starts with the arguments this one was given.
#pragma once

#include <string>
#include <vector>

namespace narv {

// The arguments after the program name, as the program was started with
// them; kept once at entry, in the folder it was started in, where a first
// argument naming the game folder is recognised.
void SetLaunchArguments(std::vector<std::string> args);
const std::vector<std::string>& LaunchArguments();
bool LaunchNamesGameFolder();

// The arguments the new process gets: the launch arguments, with a game
// folder argument named absolutely (`exeFolder`), since the new process
// starts in the game folder rather than where this one was started.
std::vector<std::string> RestartArguments(const std::vector<std::string>& launch, bool namesGameFolder,
                                          const std::string& exeFolder);

// Closes the debug window, drops every image, sound and font and ends the
// platform, writes Game.ini, returns to the game folder, unregisters the
// private fonts, starts the new process and ends this one with code 0.
void RestartProgram();

}  // namespace narv
