#include "pictures_fixture.h"

#include "message/message_resources.h"
#include "pictures/picture_list.h"
#include "screen/mask_layer.h"
#include "state/game_state.h"

namespace narv::test {

void PicturesTest::ResetLibraries() {
  ResetPictureListGlobals();
  ResetScreenGlobals();
  // Font handles die with the platform between tests: none may be kept.
  ResetMessageResources();
  ResetGameStateGlobals();
}

}  // namespace narv::test
