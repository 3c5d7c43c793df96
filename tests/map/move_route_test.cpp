// Move routes of any length run to their end.
#include <gtest/gtest.h>

#include "map/character_test_support.h"
#include "map/move_route.h"

namespace narv {
namespace {

class MoveRouteTest : public test::CharacterMapTest {};

// Routes longer than a 16-bit index can count: every command runs, the last
// one too, and the route ends after it.
TEST_F(MoveRouteTest, ALongRouteRunsToItsLastCommand) {
  for (const size_t length : {size_t{32'768}, size_t{40'001}, size_t{65'536}}) {
    SCOPED_TRACE(length);
    Game_Character c = At(4, 4);
    MoveRoute route;
    route.routeFlags = 0;
    route.commands.assign(length - 1, MoveCommand{42, {}, ""});  // no effect
    route.commands.push_back(MoveCommand{58, {7}, ""});           // height := 7
    GiveForcedRoute(c, route);
    EXPECT_EQ(c.Height, 7) << "the last command ran";
    EXPECT_EQ(c.ForcedRouteActive, 0) << "and the route ended";
  }
}

}  // namespace
}  // namespace narv
