// Functions DxEnd runs before it closes the backend.
#pragma once

namespace narv::platform {

// A function added twice runs once.
void AddShutdownHook(void (*fn)());

}  // namespace narv::platform
