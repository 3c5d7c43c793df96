// Font files a game brings along, usable by face name for this process only.
#pragma once

// Registers every face of a .ttf / .ttc / .otf file under all its family
// names (localised ones included), found by those names before any
// installed font. The file is read whole as every game file is (from an
// archive, or a regular file inside the game folder) and its faces opened
// from those bytes. The path is relative to the current folder at the time
// of the call.
bool SvcAddPrivateFont(const char* path) noexcept;
// Forgets a file registered before; live font handles made from it keep
// working.
bool SvcRemovePrivateFont(const char* path) noexcept;
