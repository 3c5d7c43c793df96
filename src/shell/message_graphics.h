// The message text's icons and inline images, from the graphic cache.
#pragma once

#include "message/message_host.h"

namespace narv {

MessageGraphics& CachedMessageImages();

}  // namespace narv
