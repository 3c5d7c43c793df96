// Pad 1 from SDL: a game controller in the XInput button order, or a raw
// joystick with its own button numbers.
#pragma once

namespace narv::platform {

struct InputDevices;

class PadReader {
 public:
  PadReader() = default;
  ~PadReader();
  PadReader(const PadReader&) = delete;
  PadReader& operator=(const PadReader&) = delete;

  // Device events: the joystick device index when one arrives, its instance
  // id when one goes.
  void Added(int deviceIndex, InputDevices& in);
  void Removed(int instanceId, InputDevices& in);
  // Copies the open pad's state into the input record.
  void Poll(InputDevices& in);
  void Close(InputDevices& in);

 private:
  void* controller_ = nullptr;  // SDL_GameController*
  void* joystick_ = nullptr;    // SDL_Joystick*, the raw device or the controller's own
  int instance_ = -1;
};

}  // namespace narv::platform
