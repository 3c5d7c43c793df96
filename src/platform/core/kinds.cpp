// The delete routines of the handle kinds the platform owns. Families that
// register kinds at run time (the file layer) call RegisterKindDeleter.
#include <array>

#include "platform/audio/mixer.h"
#include "platform/core/handles.h"
#include "platform/gfx/images.h"
#include "platform/gfx/soft_images.h"
#include "platform/text/fonts.h"

namespace narv::platform {

void RegisterBuiltinKinds(std::array<KindDeleter, kKindCount>& table) {
  table[kKindImage] = &DeleteImageHandle;
  table[kKindSoftImage] = &DeleteSoftImageHandle;
  table[kKindFont] = &DeleteFontHandle;
  table[kKindSound] = &audio::DeleteSoundHandle;
}

}  // namespace narv::platform
