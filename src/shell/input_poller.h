// The poll that fills the input record: reads the keyboard, mouse and pad
// once (or plays a replay back) and derives every form the game reads. What
// only the poll needs from one pass to the next lives here, not in the
// record.
#pragma once

#include <array>
#include <cstdint>

#include "state/input_state.h"

namespace narv {

class InputPoller {
 public:
  // Reads the devices once (or plays a replay back) and derives every form.
  void Poll(InputState& in);
  // Forgets the previous polls; the next poll sets the pad's dead zone again.
  void Reset() { *this = InputPoller(); }

 private:
  void ReadPad(InputState& in, bool active);
  void ReadDirections(InputState& in, bool active);
  void ReadMouse(InputState& in, bool active);
  void ReadLiveButtons(InputState& in, bool active);
  void ReadReplayButtons(InputState& in);
  void DerivePicks(InputState& in);
  void DeriveRepeat(InputState& in);
  void ReadFunctionKeys(InputState& in, bool active);

  // Held values of the previous poll, for the newly-pressed forms.
  struct Previous {
    uint8_t ctrl = 0, shift = 0, screenshot = 0, enter = 0, windowsKey = 0, esc = 0;
    std::array<uint8_t, 4> live{}, buttons{};
    uint8_t up = 0, down = 0, left = 0, right = 0;
    std::array<uint8_t, 11> function{};  // F2..F12
    int32_t direction8 = 0;
  } prev_;
  std::array<uint8_t, 256> deviceKeys_{};  // this poll's keys as read, before masks
  int32_t directionHeldPolls_ = 0;
  bool activeBefore_[2] = {false, false};  // the poll before and the one before that
  bool deadZonePending_ = true;
};

}  // namespace narv
