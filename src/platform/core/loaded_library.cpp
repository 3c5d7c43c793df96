#include "platform/core/loaded_library.h"

#include <dlfcn.h>

namespace narv::platform {

// Bound at once, so a library whose version lacks an entry point fails here
// rather than at its first call; kept local, so its names never stand in for
// another library's.
LoadedLibrary::LoadedLibrary(const char* soname) : handle_(soname ? dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr) {}

void* LoadedLibrary::Find(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace narv::platform
