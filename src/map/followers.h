// The step trail the hero leaves for its followers.
#pragma once

namespace narv {

// Records a step the hero took in keypad direction `direction` (the slide
// direction of a diagonal slide): at the front of the step trail, or as the
// step all followers repeat in the in-step mode.
void RecordHeroStep(int direction);

}  // namespace narv
