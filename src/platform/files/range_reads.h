// Reading ranges of a file by its descriptor, whole or in pieces side by
// side.
#pragma once

#include <cstdint>

namespace narv::platform {

// Reads [pos, pos + want) into buf; the bytes got (fewer at the file's
// end), or -1 when the first read fails.
int64_t ReadRange(int fd, char* buf, int64_t want, int64_t pos);

// The same, a large range cut into pieces read side by side, one per core
// the process may run on, up to four: the kernel's copy and the faults of
// fresh pages then run on several cores. The bytes got are those before the
// first piece that came short, as one read from the start would answer.
int64_t ReadPieces(int fd, char* buf, int64_t want, int64_t pos);

}  // namespace narv::platform
