#include "shell/edited_data_reload.h"

namespace narv {

// Nothing is read again yet.
void ReloadEditedData() {}

}  // namespace narv
