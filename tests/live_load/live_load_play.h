// Plays a small game in this process and lays saves over it, through the
// game's own load command as a player's load would: over the running game,
// or from the title, just after a return to it. The sweep tests and the
// save fuzz target's live mode share it; it needs no test framework.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace narv::test {

// The description of a small game that shows every kind of picture and
// runs the screen's effects. Its start map's event shows a file picture, a
// string picture, a typing string picture, a window picture, a figure, a
// picture placed by its corners, a movie and a screen capture, copies and
// moves one, moves and zooms them with every picture effect code run on
// them (the pattern animations, blinks, swell and filters still running
// when the game is saved), starts a tone change, a flash, a shake and a map
// zoom, and moves the hero to the second map with a wipe;
// that map has an event of its own and the map's music plays. Its common
// events load slot 1 whenever variable 0 is 1 and return to the title
// whenever variable 1 is 1, each setting its variable back to 0 first.
std::string LiveLoadGameText();

// The parts of a save in the order of the file.
enum SavePart : size_t { kMapPart, kSystemPart, kVariablesPart, kHeroPart, kPicturesPart, kVariableDbPart, kSaveParts };
inline constexpr std::array<const char*, kSaveParts> kSavePartNames{"map", "system", "variables", "hero", "picture",
                                                                      "variable database"};

// The running game laid out as a plain save (no key, so no check byte), and
// where each of its parts lies in the file, [begin, end).
struct BaseSave {
  struct Range {
    size_t begin = 0, end = 0;
    // Where the part's 4-byte fields begin, in the file: every int32 the
    // reader of the part takes, counts and the counts of texts included.
    std::vector<size_t> words;
  };
  std::vector<uint8_t> bytes;
  std::array<Range, kSaveParts> parts;
};
using MakeSaves = std::function<std::vector<std::vector<uint8_t>>(const BaseSave&)>;

// Where a save is loaded: over the game running `warmUp` passes after its
// start, its pictures shown and its wipe running; or from the title, in the
// first pass after a return to it.
enum class LoadFrom { kRunningGame, kTitle };

// What became of a load: the load command took the save and its frames were
// played; it refused the save, and the game went on; or the game ended,
// through its own shut-down, in the load or in the frames after it (as a
// map cell that names no tile ends it).
enum class LoadOutcome { kPlayed, kRefused, kGameEnded };

struct LiveLoadRun {
  bool started = false;  // the game reached the saves
  // Per load, in the order of the loads, up to the last one handled.
  std::vector<LoadOutcome> outcomes;
};

// Plays the game written into `folder` (headless, in this process, which
// then has the game's state). After `warmUp` passes `make` is handed the
// running game as a save and answers the saves to lay over it. Each save in
// turn is loaded once for each of `from`, in that order, by the game's load
// command, and played for `frames` passes. A load from the title is made
// just after a return to the title; a load over the running game over the
// frames of the load before it. A load that ends the game is followed by a
// new start, whose first `warmUp` passes are played before the next load.
// `beforeLoad`, when given, is told the number of each load as it is asked
// for.
LiveLoadRun PlayLiveLoads(const std::string& folder, int warmUp, const MakeSaves& make, int frames,
                          const std::vector<LoadFrom>& from,
                          const std::function<void(size_t load)>& beforeLoad = nullptr);

}  // namespace narv::test
