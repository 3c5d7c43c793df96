// Operations whose families are not built yet. Start-up, reload and
// shut-down call them, so they answer success and change nothing. A family
// that lands takes its functions out of this file.
#include "platform/dx.h"
#include "platform/state/state.h"

int DxCreateMaskScreen() noexcept { return 0; }
int DxDeleteMaskScreen() noexcept { return 0; }
int DxSetUseMaskScreen(int on) noexcept {
  narv::platform::State().draw.useMask = on != 0;
  return 0;
}
int DxDeleteAllMasks() noexcept { return 0; }
