// The message boxes the shell shows on its own: no owner window, text and
// caption looked up in the message catalogue.
#pragma once

#include "platform/services.h"

namespace narv {

// Answers the platform's button answer (kSvcOk, kSvcCancel).
int ShowSystemBox(const char* textKey, const char* captionKey, int buttons = kSvcButtonsOk);

}  // namespace narv
