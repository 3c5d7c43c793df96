#pragma once

#include <memory>
#include <string>

namespace narv {

class GameScene;

// "BasicData/CommonEvent.dat" of the game's data folder.
std::string CommonEventFilePath();

// The title and data (re)load: drops every image, reads the basic data and
// the common events again and replaces every part of the game state with a
// freshly built one. Answers false, after the loader's box, when the common
// events, a database or the tile sets cannot be loaded.
bool ReloadTitleAndData(GameScene& scene, bool databasesJustLoaded);

// Runs the (re)load and the run-state loop until the game quits or the
// window closes; destroys the scene and writes pending saves at the end.
int RunGame(std::unique_ptr<GameScene> scene, bool databasesJustLoaded);

}  // namespace narv
