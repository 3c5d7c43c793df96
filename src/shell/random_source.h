// The game's one random number generator. Every random value that game logic
// draws comes from it, and its whole state is one 32-bit seed that saves
// carry and a replay restores, so the same seed with the same inputs plays
// the same game.
#pragma once

#include <cstdint>

namespace narv {

// mode 0: draws the next value (1..2,000,000,000) and makes it the seed;
// mode 2: the seed becomes value; any other mode (1 by convention) changes
// nothing. Every mode answers the seed, except that a seed of 0 is never
// answered: the seed is then set from the millisecond tick count, which is
// answered instead. The seed starts from the tick count on first use.
int32_t RandomSource(int32_t mode, int32_t value = 0);

// Forgets the seed, as at program load: the next use seeds from the tick
// count again. For tests.
void ResetRandomSource();

}  // namespace narv
