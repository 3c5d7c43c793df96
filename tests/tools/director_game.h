// The start every small headless game of the screen-effect tests shares.
#pragma once

#include <string>

#include "fixture/small_game.h"

namespace narv::test {

// The basic data named `title`, no common event, and a map of grass with one
// stone whose event 1, the director, runs the commands that follow this text
// automatically as the game starts. After them the test ends the page with
// "cmd 173 -1 0" and writes its further events and the map's END.
inline std::string DirectorGameHead(const std::string& title) {
  return fixture::SmallGameHeadText(title) +
         "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\ntile 0 12 9 3\nfill 1 100000\n"
         "fill 2 100000\nevent 1 2 2 Director\ntrigger 0\npage\ntrigger 1\n";
}

}  // namespace narv::test
