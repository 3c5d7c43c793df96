#include "platform/backend/backend.h"

namespace narv::platform {

// The windowed backend is not part of this build yet: every run is headless.
std::unique_ptr<Backend> MakeSdlBackend() { return nullptr; }

int ShowWindowedMessageBox(const char*, const char*, int) { return -1; }

}  // namespace narv::platform
