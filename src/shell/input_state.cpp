#include "shell/input_state.h"

namespace narv {

void HandleHotkeys() {}

}  // namespace narv
