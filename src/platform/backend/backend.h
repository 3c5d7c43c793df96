// The presentation backends: SDL, or headless for tests and batch runs.
#pragma once

#include <memory>

#include "platform/state/backend_interface.h"

namespace narv::platform {

std::unique_ptr<Backend> MakeHeadlessBackend();
// nullptr when this build or machine has no window system to offer.
std::unique_ptr<Backend> MakeSdlBackend();

}  // namespace narv::platform
