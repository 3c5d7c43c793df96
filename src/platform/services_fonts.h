// Font files a game brings along, usable by face name for this process only.
#pragma once

// Registers every face of a .ttf / .ttc / .otf file under all its family
// names (localised ones included). The path is relative to the current
// folder at the time of the call.
bool SvcAddPrivateFont(const char* path) noexcept;
// Forgets a file registered before; live font handles made from it keep
// working.
bool SvcRemovePrivateFont(const char* path) noexcept;
