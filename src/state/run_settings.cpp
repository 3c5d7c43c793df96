#include "state/run_settings.h"

namespace narv {

RunSettings g_RunSettings;

}  // namespace narv
