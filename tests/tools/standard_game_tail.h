// The part every small headless game of these tests shares after its own
// maps, events and images: one sound, the tile set and a system database
// with one map, the hero's start, the window images and the colours. Put
// it right after the game's own text, whose last line ends a block.
#pragma once

#include <string>

namespace narv::test {

// The start every small headless game of the screen-effect tests shares: the
// basic data named `title`, no common event, and a map of grass with one
// stone whose event 1, the director, runs the commands that follow this text
// automatically as the game starts. After them the test ends the page with
// "cmd 173 -1 0" and writes its further events and the map's END.
inline std::string DirectorGameHead(const std::string& title) {
  return "dir Data/BasicData\ngamedat Data/BasicData/Game.dat <<END\nstring 0 " + title +
         "\noption 0 32\noption 3 0\nEND\ncommonevents Data/BasicData/CommonEvent.dat <<END\nevent Nothing\nEND\n"
         "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\ntile 0 12 9 3\nfill 1 100000\n"
         "fill 2 100000\nevent 1 2 2 Director\ntrigger 0\npage\ntrigger 1\n";
}

inline const std::string kStandardGameTail = R"GAME(sound Data/Sound/tune.wav wav frames=22050
tilesets Data/BasicData/TileSetData.dat <<END
set Tiles
image 0 MapChip/Tiles.png
END
database Data/BasicData/SysDataBase <<END
type Maps
field string file
field int bgm
field int bgs
field int loop
field int panorama
data Start
row MapData/Start.mps | 0 | -2 | 0 | -2
type BGM list
field string file
field int volume 100
field int tempo 100
field int pan
data Tune
row Sound/tune.wav | 100 | 100 | 0
type BGS list
field string file
field int volume 100
field int tempo 100
field int pan
type SE list
field string file
field int volume 100
field int tempo 100
field int pan
type Type 4
field int value
type Type 5
field int value
type Type 6
field int value
type Start position
field int map
field int x
field int y
data Hero start
row 0 | 4 | 5
type Type 8
field int value
type Shadows
field string file
data Round
row CharaChip/Shadow.png
type Window images
field string file
field int frames
data Page cursor
row SystemFile/PageCursor.png | 3
data Choice window
row SystemFile/ChoiceWindow.png | 1
data Choice cursor
row SystemFile/ChoiceCursor.png | 1
type Type 11
field int value
type Colours
field int red
field int green
field int blue
row 255 | 255 | 255
row 255 | 120 | 120
row 120 | 160 | 255
row 120 | 255 | 120
row 255 | 230 | 100
row 200 | 120 | 255
row 100 | 230 | 230
row 160 | 160 | 160
row 255 | 180 | 80
row 255 | 140 | 200
row 255 | 255 | 255
row 255 | 255 | 255
row 80 | 120 | 200
row 255 | 255 | 200
type Type 13
field int value
type Normal variables
field int value
rows 100
type Type 15
field int value
type Type 16
field int value
type Type 17
field int value
type Type 18
field int value
type Type 19
field int value
type Type 20
field int value
type Type 21
field int value
type Type 22
field int value
type Type 23
field int value
END

database Data/BasicData/DataBase <<END
END
database Data/BasicData/CDataBase <<END
END
)GAME";

}  // namespace narv::test
