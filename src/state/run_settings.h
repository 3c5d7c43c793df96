// The settings of this run that every subsystem reads: the screen, the tile
// size, the frame step, the drawing modes and the folders. The shell fills
// the record at start-up (the display set-up, Game.ini, the game's data); the
// map, the windows, the pictures, the sound and the interpreter only read it.
// The start values are the ones a run has before start-up decides; the
// shell's reset (ResetShellGlobals) puts them back. The screen scale, the
// tile size and the frame step are never below 1, whatever the game's data
// says: readers divide by them and count frames with them.
#pragma once

#include <string>

namespace narv {

struct RunSettings {
  int screenWidth = 640;  // drawing-screen size in pixels, already scaled
  int screenHeight = 480;
  int screenScale = 1;  // 2 for a 320 x 240 game, else 1
  int tileSize = 32;
  int frameStep = 1;  // game frames one pass of the frame loop stands for
  int softMode = 0;   // 1: software rendering, which keeps sprites below full opacity
  int drawSampling = 0;  // the game's sampling of scaled drawing
  int windowMode = 1;    // 0 full screen
  int soundMode = 3;     // "SEandBGM": 0 none, 1 SE only, 2 BGM and BGS only, 3 all
  int midiAvailable = 0;  // the MIDI player loaded
  int testPlay = 0;       // 1 while the editor test-plays the game
  // "ClipBoard_Use" and "MainText_to_ClipBoard" of Game.ini: texts may go to
  // the clipboard at all, and every shown message does.
  int clipBoardUse = 1;
  int mainTextToClipBoard = 0;
  // The inner margins of the choice window a fresh system state starts with:
  // -999 (the layout of older games) for game data before version 230, else
  // 14 / screenScale. Start-up sets it from the data version, which this
  // floor cannot read.
  int choicePadding = -999;
  std::string dataFolder = "Data/";  // relative to the game folder, ends in "/"
  std::string dataFolderPath;        // the game folder and the data folder
};

extern RunSettings g_RunSettings;

}  // namespace narv
