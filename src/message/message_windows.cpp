#include "message/message_windows.h"

namespace narv {

void SelectDefaultFonts() {}
void LoadMessageIcons() {}

}  // namespace narv
