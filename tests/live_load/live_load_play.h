// Plays a small game in this process and lays saves over it while it runs,
// through the game's own load command, as a player's load would. The sweep
// tests and the save fuzz target's live mode share it; it needs no test
// framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace narv::test {

// The description of a small game: a start map with the hero, a picture
// that an event shows, the map's music and a variable database type, which
// every save that loads into the running game needs. Its common event loads
// slot 1 whenever variable 0 is 1, and sets variable 0 back to 0 first.
std::string LiveLoadGameText();

// The running game laid out as a plain save (no key, so no check byte), and
// where three of its parts lie in the file, [begin, end).
struct BaseSave {
  struct Range {
    size_t begin = 0, end = 0;
    // Where the part's 4-byte fields begin, counts included.
    std::vector<size_t> words;
  };
  std::vector<uint8_t> bytes;
  Range system, player, pictures;
};
using MakeSaves = std::function<std::vector<std::vector<uint8_t>>(const BaseSave&)>;

struct LiveLoadRun {
  bool started = false;  // the game reached the saves
  int played = 0;        // saves whose frames were all played
  std::vector<bool> loaded;  // per save played: the load command took it
};

// Plays the game written into `folder` (headless, in this process, which
// then has the game's state). After `warmUp` passes `make` is handed the
// running game as a save and answers the saves to lay over it; each in turn
// is written into slot 1, loaded by the game's load command, and played for
// `frames` passes.
LiveLoadRun PlayLiveLoads(const std::string& folder, int warmUp, const MakeSaves& make, int frames);

}  // namespace narv::test
