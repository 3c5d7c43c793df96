/*
 * Routes the deletion of a handle to the routine registered for the kind held in its bits.
 */
#include "platform/core/handles.h"

#include <array>

#include "platform/dx.h"

namespace narv::platform {

namespace {
std::array<KindDeleter, kKindCount>& Deleters() {
  static std::array<KindDeleter, kKindCount> table{};
  return table;
}
}  // namespace

void RegisterKindDeleter(int kind, KindDeleter fn) {
  if (kind > 0 && kind < kKindCount) Deleters()[kind] = fn;
}

KindDeleter KindDeleterFor(int kind) {
  return (kind > 0 && kind < kKindCount) ? Deleters()[kind] : nullptr;
}

}  // namespace narv::platform

int DxDeleteHandle(int handle) noexcept {
  auto fn = narv::platform::KindDeleterFor(narv::platform::HandleKindOf(handle));
  // Zero and negative handles count as kind 0, which cannot be registered, so they end here too.
  if (!fn) return -1;
  try {
    return fn(handle);
  } catch (...) {
    return -1;
  }
}
