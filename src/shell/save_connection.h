// The shell's side of the saves: the replay record, the frame-skip setting
// and the test-play reload of the common events, which live above them.
#pragma once

namespace narv {

// Installs the shell's services in the saves.
void ConnectSaves();

}  // namespace narv
