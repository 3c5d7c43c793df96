#include "platform/core/shutdown_hooks.h"

#include <algorithm>
#include <vector>

namespace narv::platform {
namespace {
std::vector<void (*)()>& ShutdownHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}
}  // namespace

void AddShutdownHook(void (*fn)()) {
  auto& hooks = ShutdownHooks();
  if (std::find(hooks.begin(), hooks.end(), fn) == hooks.end()) hooks.push_back(fn);
}

void RunShutdownHooks() {
  // A copy, so a hook that adds another one cannot break the walk.
  const std::vector<void (*)()> hooks = ShutdownHooks();
  for (auto fn : hooks) {
    try {
      fn();
    } catch (...) {
    }
  }
}

}  // namespace narv::platform
