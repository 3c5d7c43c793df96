// Stepping through narrow strings character by character.
#pragma once

#include <cstddef>

namespace narv::platform {

// The byte count of the UTF-8 character that starts with `lead` (1-4), or -1
// for a continuation byte or a lead no character starts with.
int Utf8Length(unsigned char lead);

// Decodes the character at p (at most `avail` bytes). A broken sequence
// gives U+FFFD and consumes one byte, so text with stray bytes still draws.
char32_t DecodeUtf8(const char* p, size_t avail, int* consumed);

}  // namespace narv::platform
