// Opening the files a game reads and writes. An entry that is no regular
// file (a named pipe, a device, a socket, a folder) is refused before it is
// opened, and again by its descriptor after an open that never waits: a
// named pipe would otherwise hold the open, or the first read or write,
// until some other program took its other end.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace narv::platform {

// Whether `name` in the folder `dir` (a descriptor) exists as something
// that is neither a regular file nor a symbolic link. A link is not looked
// through: the callers never open through one, and replacing one replaces
// the link.
bool IsSpecialEntryAt(int dir, const char* name);

// Opens `name` in `dir` with the open flags given (O_CREAT makes a missing
// file), never through a symbolic link in its place. Answers a descriptor
// that blocks as usual, or -1 with errno set when the entry is not a
// regular file (EISDIR for a folder, ENXIO for anything else) or the open
// fails. `opened`, when given, gets the status of the file opened.
int OpenRegularFileAt(int dir, const char* name, int flags, mode_t mode = 0644, struct stat* opened = nullptr);

// Opens the game file at `path` (resolved as every game path is) for
// reading; a descriptor, or -1.
int OpenGameFileForReading(const char* path, struct stat* opened);

}  // namespace narv::platform
