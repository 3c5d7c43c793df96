// The hero's party settings of SystemState, saved with the game: shadows,
// the followers' gap and graphics, and how the hero moves. The map library
// (narv_map) owns them: the hero, its followers and the move routes read
// them; commands and system values set them through its calls
// (map/map_settings.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace narv {

struct PartySettings {
  int16_t partyShadowNumber = 0;
  int16_t followerGap = 2;
  // One per follower, -1: the party's. Five at least; a save may hold more,
  // and the list keeps them.
  std::vector<int32_t> followerShadowNumbers = std::vector<int32_t>(5, -1);
  std::vector<std::string> rememberedPartyGraphics;
  uint8_t followersCopyHero = 1;
  uint8_t movesDuringEvents = 0;
  int32_t forcedRouteNoWait = 0;
  int32_t diagonalSpeedPercentX = 100, diagonalSpeedPercentY = 100;
};

}  // namespace narv
