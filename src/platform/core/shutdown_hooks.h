// Functions DxEnd runs before it closes the backend.
#pragma once

namespace narv::platform {

// A function added twice runs once.
void AddShutdownHook(void (*fn)());

// Runs every hook in the order added; a hook that throws does not stop the
// others.
void RunShutdownHooks();

}  // namespace narv::platform
