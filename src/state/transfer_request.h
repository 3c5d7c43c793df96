// The hero's move to a map and a place on it, a slice of GameStateBlock. The
// shell (narv_shell) owns it: the commands (narv_commands) ask for a move
// through Request, and the shell's frame update carries it out and takes it
// back with Take. A title load puts the game's start position here, not
// pending.
#pragma once

#include <cstdint>

namespace narv {

struct TransferRequest {
  uint8_t pending = 0;
  int32_t mapId = 0;
  int32_t x = 0;  // half tiles
  int32_t y = 0;

  void Request(int32_t toMap, int32_t toX, int32_t toY) {
    pending = 1;
    mapId = toMap;
    x = toX;
    y = toY;
  }
  // The request is carried out; its target stays for the hero's placing.
  void Take() { pending = 0; }
};

}  // namespace narv
