// Move routes: the list of move commands a character runs one after
// another, as a forced route given by the set-move-route command or as a
// custom-moving event's page route.
#pragma once

#include <cstdint>

#include "map/game_character.h"

namespace narv {

enum class RouteKind {
  kForced,  // the route of the set-move-route command, any character
  kPage,    // a map event's own page route, with the event's touch checks
};

// Runs the route's commands for this frame.
void RunRouteStep(Game_Character& c, RouteKind kind);

// Gives c the forced route `route` as the set-move-route command does: a
// running forced route is replaced, the page route kept aside, and the
// first step taken at once (twice when forced routes do not wait).
void GiveForcedRoute(Game_Character& c, MoveRoute route);

// Route flags (option byte 5 of a route).
inline constexpr uint8_t kRouteRepeat = 0x01;
inline constexpr uint8_t kRouteSkipBlocked = 0x02;
inline constexpr uint8_t kRouteWaitForEnd = 0x04;

}  // namespace narv
