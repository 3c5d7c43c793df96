// The mask layer and display options of the effect command (code 290):
// which pictures, characters and tile layers are drawn through the mask
// layer, its fills and its mask images.
#pragma once

#include <cstdint>

#include "interpreter/event_interpreter.h"

namespace narv::commands {

// Carries out option `code` (bits 4-11 of the command's first argument) for
// the command the interpreter runs; codes it does not know do nothing.
void ApplyMaskEffect(EventInterpreter& in, int32_t code);

}  // namespace narv::commands
