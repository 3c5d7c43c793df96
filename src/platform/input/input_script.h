// Timed input for headless runs, one event a line, keyed by the number of
// frames presented so far:
//   FRAME key NAME|DIK down|up     FRAME tap NAME|DIK (down, up one frame later)
//   FRAME mouse X Y BUTTONS        FRAME wheel N
//   FRAME pad BITS                 FRAME text UTF8...
//   FRAME active 0|1               FRAME close
//   FRAME compose [UTF8...]        (the input method's composition, its
//                                   cursor at the end; none ends it)
//   FRAME touch ID X Y             (finger ID down at, or moved to, X Y in
//                                   screen pixels)
//   FRAME touch ID up              (finger ID lifted)
// FRAME may be FRAME+MS: MS milliseconds of the platform clock after that
// frame was presented, for a modal screen that waits without presenting
// (a tap's release then follows 20 ms later, or with the next frame).
// Blank lines and lines starting with '#' are skipped. Key names: ESC ENTER
// SPACE UP DOWN LEFT RIGHT SHIFT CTRL A-Z F1-F12.
#pragma once

#include <string>
#include <vector>

namespace narv::platform {

struct PlatformState;

struct ScriptEvent {
  enum Type { kKeyDown, kKeyUp, kMouse, kWheel, kPad, kText, kCompose, kActive, kClose, kTouch, kLift };
  int frame = 0;
  int delayMs = 0;  // after the frame was presented
  Type type = kKeyDown;
  int a = 0, b = 0, c = 0;
  std::string text;
};

class InputScript {
 public:
  bool Parse(const std::string& text, std::string* error);
  bool LoadFile(const std::string& path, std::string* error);
  bool Loaded() const { return loaded_; }
  void Clear();
  // Applies every event whose frame has been reached; true when there was one.
  bool ApplyDue(PlatformState& s);
  // True while an event is still to come for the frames presented so far,
  // now or after its delay; later frames' events wait for frames presented.
  bool HasMoreForThisFrame(const PlatformState& s) const;

 private:
  bool Due(const ScriptEvent& e, const PlatformState& s) const;

  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  bool loaded_ = false;
};

InputScript& ActiveInputScript();

// A key by name or number; -1 when unknown.
int KeyCodeFromName(const std::string& name);

}  // namespace narv::platform
