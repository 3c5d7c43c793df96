// Stepping through narrow strings character by character.
#pragma once

namespace narv::platform {

// The byte count of the UTF-8 character that starts with `lead` (1-4), or -1
// for a continuation byte or a lead no character starts with. Only the lead
// pattern counts, as callers stepping through text expect.
int Utf8Length(unsigned char lead);

}  // namespace narv::platform
