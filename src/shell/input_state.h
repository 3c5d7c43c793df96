// The input record lives with the shared records; the shell polls it (with
// its InputPoller) and runs the hot keys from it.
#pragma once

#include "state/input_state.h"
#include "shell/hotkeys.h"
#include "shell/input_poller.h"
