#include "shell/test_play_viewers.h"

namespace narv {

// Neither viewer shows anything yet.
void ShowPictureViewer() {}
void ShowVariableViewer(bool) {}

}  // namespace narv
