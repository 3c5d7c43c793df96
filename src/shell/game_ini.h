// The player's own settings file, Game.ini, in the game folder.
#pragma once

#include <string>

namespace narv {

struct GameIniCore {
  int startMarker = 0;
  int softMode = 0;
  int windowMode = 1;
  int soundMode = 3;
  int frameSkip = 0;
};

// Reads the settings from the text of a Game.ini into their globals and
// answers the start marker with the core values. Keys that are missing take
// their defaults.
GameIniCore ParseGameIni(const std::string& text);

// Reads Game.ini from the game folder into the globals and answers the start
// marker.
int ReadGameIni();

// The text WriteGameIni writes (before the line ends become CR LF).
std::string FormatGameIni(int startMarker, int frameSkip);

// A new system state takes the run's frame skip from the settings, held to
// 0..2, and the settings keep the held value: the title reload and a live
// load both start their new state so.
void AdoptIniFrameSkip();

// Writes Game.ini as the run leaves it at its end: the start marker
// cleared and the frame skip the game runs with. An end before the game
// took the file's frame skip writes back the file's own, and an end before
// the file was read reads it first: the player's settings are kept
// whenever the run ends. 1 when written, 0 after the failure box.
int WriteGameIniAtEnd();

// Writes Game.ini from the template with the given marker and frame skip and
// the current settings: 1 when written, 0 after the failure box (the old
// file is kept).
int WriteGameIni(int startMarker, int frameSkip);

}  // namespace narv
