// The fixture of the numbered-picture tests: the screen tests' base, with
// the picture list, its image cache, the window resources and the shared
// records starting empty for every test.
#pragma once

#include "screen/screen_fixtures.h"

namespace narv::test {

class PicturesTest : public ScreenTest {
 protected:
  void ResetLibraries() override;
};

}  // namespace narv::test
