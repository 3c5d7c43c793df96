// Message, choice and key-input commands: the message and choice commands
// hand their prepared texts to the windows (message/window_requests.h) and
// keep the event waiting until a window releases it; the key commands read,
// inject and switch input.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "commands/command_operands.h"
#include "commands/families.h"
#include "data/path_helpers.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/integer_math.h"
#include "interpreter/interpreter_host.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "message/window_requests.h"
#include "platform/dx.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "state/run_settings.h"

namespace narv::commands {
namespace {
// Key codes 100 and up name the keyboard keys 0-255; anything outside
// lands on the nearest of them.
int32_t KeyIndex(int32_t code) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t{code} - 100, 0, 255)); }

namespace Code = EventCommandCode;

// Both bits belong to argument 2 of the key-input command.
constexpr int32_t kWaitBit = 0x80;
constexpr int32_t kWantedCodeBit = 0x1000;
// The masks run over bits 4 to 18, fifteen buttons, which gives the codes 301 to 315.
constexpr int32_t kPadMaskFirst = 0x10, kPadMaskLast = 0x40000;
constexpr int32_t kPadCodeFirst = 301;

// Step 7 of the message command: a message directly followed by a choice
// shows both; the choice is consumed with the message.
bool ShowChoicesOf(EventInterpreter& in, const EventCommand& command);

// Expands the text, hands it to the message window and, if the next command is a choice, prepares
// that too. While an earlier message or choice is pending it returns false before changing
// anything, so the pending text is not overwritten.
bool ShowMessage(EventInterpreter& in) {
  const MessageHandover& b = g_GameStateBlock.message;
  if (!b.PendingMessage.empty() || !b.PendingChoices.empty()) return false;
  const EventCommand& c = *in.currentCommand;
  const SystemState& s = g_SystemState;
  const std::string t = ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, Text(c, 0),
                                           {.addPrefixSuffix = true,
                                            .prefix = s.message.messagePrefix,
                                            .suffix = s.message.messageSuffix,
                                            .leadingNumberLine = true});
  in.messageWait = 1;
  HandOverMessage(in, t, s.message.messageOpenDelay);
  // A player may ask for every message on the clipboard (for a reader or a
  // translator); a refused copy changes nothing for the game.
  if (g_RunSettings.mainTextToClipBoard >= 1 && g_RunSettings.clipBoardUse >= 1) {
    CopyTextToClipboard(StripControlEscapes(t));
  }
  // The bounds are checked before looking ahead, since the message may be the last command of its
  // list.
  const EventCommandList* list = in.Commands();
  const size_t next = static_cast<size_t>(in.line) + 1;
  if (list && in.line >= 0 && next < list->size() && (*list)[next].Code() == Code::Choices) {
    // Moving the line onto the choice marks it as consumed, so it does not run a second time as a
    // command of its own.
    in.line += 1;
    SetMessageWithChoices(true);
    const EventCommand choice = (*list)[next];
    // False means that every row came out empty, so the mark set just before is taken back.
    if (!ShowChoicesOf(in, choice)) SetMessageWithChoices(false);
  }
  return true;
}

// Splits argument 1 into three fields of four bits: for 0x123, StartChoices gets 3, and
// AwaitChoice gets 2 - 2 = 0 and 1. Returns false if no row has any text left after expansion.
bool ShowChoicesOf(EventInterpreter& in, const EventCommand& command) {
  const int32_t w = Arg(command, 1);
  StartChoices(w & 0xF);
  bool anyText = false;
  for (size_t i = 0; i < command.texts.size(); ++i) {
    const std::string o = ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, command.texts[i]);
    // An empty row is still added under its own index, so the rows after it keep their numbers.
    AddChoiceRow(i, o);
    anyText = anyText || !o.empty();
  }
  in.messageWait = 1;
  AwaitChoice(in, ((w >> 4) & 0xF) - 2, static_cast<uint8_t>((w >> 8) & 0xF), command.indent);
  // With nothing to choose from, the rows are dropped and the branch is settled at once. The slot
  // takes bits 4-7 without the subtraction of 2, so 0x123 stores 2. The wait was set above and has
  // to be cleared here, or the event would wait for a choice that is not there.
  if (!anyText) {
    DropChoices();
    in.branchSlots[command.indent] = (w >> 4) & 0xF;
    in.messageWait = 0;
    return false;
  }
  return true;
}

// A choice without a message directly before it. It holds back like ShowMessage while something is
// pending, and clears the mark that ties choices to a message. It returns true even if all rows
// were empty, because ShowChoicesOf has then already set the branch.
bool ShowChoices(EventInterpreter& in) {
  const MessageHandover& b = g_GameStateBlock.message;
  if (!b.PendingMessage.empty() || !b.PendingChoices.empty()) return false;
  SetMessageWithChoices(false);
  const EventCommand command = *in.currentCommand;
  ShowChoicesOf(in, command);
  return true;
}

bool CloseChoices(EventInterpreter&) {
  RequestChoiceClose();
  return true;
}

bool CloseMessage(EventInterpreter&) {
  RequestMessageClose();
  return true;
}

// The pad code of the lowest pressed button, or 0.
int32_t LowestPadCode(int32_t bits) {
  // Mask and code advance together, so bits 0x40 give 303; with several buttons down the lowest
  // bit wins.
  int32_t code = kPadCodeFirst;
  for (int32_t mask = kPadMaskFirst; mask <= kPadMaskLast; mask <<= 1, ++code)
    if (bits & mask) return code;
  return 0;
}

// Tenths of a degree, 0 pointing right and 900 down.
int32_t StickAngle(int32_t x, int32_t y) {
  if (x == 0 && y == 0) return 0;
  const double a = std::atan2(static_cast<double>(x), static_cast<double>(-y)) / -3.1415926535 * 1800.0;
  // The angle before this step lies in -1800..1800, so the sum stays positive and the remainder
  // needs no correction. A stick pushed right gives 2700 + 900 = 3600, hence 0; pushed down it
  // gives 2700 + 1800 = 4500, hence 900.
  return (2700 - static_cast<int32_t>(a)) % 3600;
}
int32_t StickLength(int32_t x, int32_t y) {
  // The squares are formed as doubles so that large values cannot overflow an int; the root is cut
  // to a whole number, so (1, 1) gives 1.
  return static_cast<int32_t>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

// Selected buttons are tested first and return 10, 11 or 12; a direction counts only if none of
// them is active. When waiting, fresh presses and repeats are read, otherwise what is held now.
int32_t ReadButtonsAndDirections(int32_t w, int32_t sub, bool waiting) {
  const InputState& in = g_Input;
  const SystemState& s = g_SystemState;
  const int32_t repeat[2] = {s.decideKeyRepeat, s.cancelKeyRepeat};
  const int32_t repeatPoll[2] = {in.decideRepeat, in.cancelRepeat};
  for (int button = 0; button < 3; ++button) {
    if (!(w & (0x10 << button))) continue;
    bool active = waiting ? in.buttonPressed[button] != 0 : in.buttonHeld[button] != 0;
    // Only the first two buttons can repeat; the third needs a new press.
    if (waiting && button < 2 && repeat[button] == 1 && repeatPoll[button]) active = true;
    if (active) return 10 + button;
  }
  // A held button with repeat switched on blocks the repeated directions, even if the command did
  // not select that button.
  bool r = true;
  for (int button = 0; button < 2; ++button)
    if (repeat[button] == 1 && in.buttonHeld[button]) r = false;
  const auto side = [&](uint8_t held, uint8_t pressed, int32_t code) -> int32_t {
    if (!waiting) return held ? code : 0;
    // A fresh press counts regardless of r; a direction merely held needs the direction trigger
    // and r as well.
    return pressed || (held && in.direction4Trigger != 0 && r) ? code : 0;
  };
  // Directions are numbered as on a numeric keypad: 8 up, 2 down, 4 left, 6 right.
  switch (sub) {
    case 1: return waiting ? (r ? in.direction4Trigger : 0) : in.direction4;
    case 2: return waiting ? (r ? in.direction8Trigger : 0) : in.direction8;
    case 3: return side(in.upHeld, in.upPressed, 8);
    case 4: return side(in.downHeld, in.downPressed, 2);
    case 5: return side(in.leftHeld, in.leftPressed, 4);
    case 6: return side(in.rightHeld, in.rightPressed, 6);
    case 7: return waiting ? (r ? in.verticalTrigger : 0) : in.verticalDirection;
    case 8: return waiting ? (r ? in.horizontalTrigger : 0) : in.horizontalDirection;
    default: return 0;
  }
}

int32_t ReadMouse(int32_t w, int32_t sub, bool waiting) {
  const InputState& in = g_Input;
  switch (sub) {
    case 0: {
      const uint8_t held[3] = {in.mouseLeftHeld, in.mouseRightHeld, in.mouseMiddleHeld};
      const uint8_t pressed[3] = {in.mouseLeftPressed, in.mouseRightPressed, in.mouseMiddlePressed};
      // Bits 4 to 6 select left, right and middle; the first active one in that order gives 20, 21
      // or 22.
      for (int i = 0; i < 3; ++i)
        if ((w & (0x10 << i)) && (waiting ? pressed[i] : held[i])) return 20 + i;
      return 0;
    }
    case 1: return in.mouseX;
    case 2: return in.mouseY;
    case 3: return in.mouseWheel;
    default: return 0;
  }
}

int32_t ReadAnalogue(int32_t sub) {
  const InputState& in = g_Input;
  switch (sub) {
    case 1: return in.stickY;
    case 2: return in.stickX;
    case 3: return StickAngle(in.stickX, in.stickY);
    case 4: return StickLength(in.stickX, in.stickY);
    case 5: return in.stickRy;
    case 6: return in.stickRx;
    case 7: return StickAngle(in.stickRx, in.stickRy);
    case 8: return StickLength(in.stickRx, in.stickRy);
    // Scales 0..255 to 0..1000, multiplying first to keep precision: 128 gives 501.
    case 9: return in.leftTrigger * 1000 / 255;
    case 10: return in.rightTrigger * 1000 / 255;
    case 11: return in.stickZ;
    default: return 0;
  }
}

int32_t ReadHat(int32_t sub) {
  const int32_t raw = g_Input.hatRaw;
  // -1 is the centred hat, and must be caught before the range tests, where it would count as up.
  if (raw == -1) return 0;
  const auto in = [raw](int32_t lo, int32_t hi) { return raw >= lo && raw <= hi; };
  // The hat angle is in hundredths of a degree, clockwise from up. Up needs two ranges because it
  // wraps past zero. Neighbouring ranges share their end values, so 4500 counts as both up and
  // right.
  const bool up = raw <= 4500 || raw >= 31500, down = in(13500, 22500);
  const bool left = in(22500, 31500), right = in(4500, 13500);
  switch (sub) {
    case 1:
      switch (g_Input.hatDirection) {
        case 0: return 8;
        case 9000: return 6;
        case 18000: return 2;
        case 27000: return 4;
        default: return 0;
      }
    case 2: {
      static constexpr int32_t kEight[8] = {8, 9, 6, 3, 2, 1, 4, 7};
      // Only exact multiples of 45 degrees count: 13500 gives index 3 and so 3, down and right,
      // while 13000 gives 0.
      return raw % 4500 == 0 && raw / 4500 < 8 ? kEight[raw / 4500] : 0;
    }
    case 3: return up ? 8 : 0;
    case 4: return down ? 2 : 0;
    case 5: return left ? 4 : 0;
    case 6: return right ? 6 : 0;
    case 7: return down ? 2 : (up ? 8 : 0);
    case 8: return left ? 4 : (right ? 6 : 0);
    default: return 0;
  }
}

// Finger i on the touch screen, in game pixels held within the screen; -1
// while there is no such finger.
int32_t ReadTouch(int32_t i, int32_t sub) {
  int x = 0, y = 0, id = 0, device = 0;
  if (i >= DxGetTouchCount() || DxGetTouchPoint(i, &x, &y, &id, &device) != 0) return -1;
  const int32_t scale = g_RunSettings.screenScale;
  switch (sub) {
    // The limit is divided by the same scale as the point, so both are in game pixels; the limit
    // itself can be returned.
    case 1: return std::clamp(DivideOrKeep(x, scale), 0, DivideOrKeep(g_RunSettings.screenWidth, scale));
    case 2: return std::clamp(DivideOrKeep(y, scale), 0, DivideOrKeep(g_RunSettings.screenHeight, scale));
    // The id is widened first because the absolute value of the lowest 32-bit number does not fit
    // in 32 bits.
    case 3: return Saturate32(std::abs(int64_t{id}));
    default: return -1;
  }
}

}  // namespace

// Reads the chosen device once for the key-input command and stores the result. InputKey calls it
// directly for a command that does not wait; with keyWait set, it serves the waiting command
// instead.
void PollKeyInput(EventInterpreter& in) {
  if (CurrentInterpreterShellHost().GameJustLoaded() || g_SystemState.textInputResult == 1) return;
  const EventCommandList* list = in.Commands();
  // During a wait the line already stands one past the key-input command, so the command is found
  // at line - 1.
  const int32_t at = in.keyWait ? in.line - 1 : in.line;
  if (!list || at < 0 || static_cast<size_t>(at) >= list->size()) return;
  const EventCommand& c = (*list)[static_cast<size_t>(at)];
  const int32_t w = Arg(c, 2);
  const bool waiting = in.keyWait != 0;
  const int32_t device = (w >> 8) & 0xF;
  const int32_t sub = w & 0xF;
  int32_t r = 0;
  switch (device) {
    case 0: r = ReadButtonsAndDirections(w, sub, waiting); break;
    case 1: r = QueryKeyboardCode(false, waiting, in.lastKeyboardCode, in.keyInputWanted); break;
    case 2: r = QueryPadCode(false, waiting, in.lastPadCode, in.keyInputWanted); break;
    case 3: r = ReadMouse(w, sub, waiting); break;
    case 4: r = ReadAnalogue(sub); break;
    case 5: r = ReadHat(sub); break;
    case 6: r = ReadTouch(in.ReadInt(Arg(c, 3)), sub); break;
    default: break;
  }
  // Without a wait even 0 is stored, meaning no input. During a wait 0 leaves both the variable
  // and the wait untouched.
  if (!waiting) {
    in.WriteInt(Arg(c, 1), r);
  } else if (r != 0) {
    in.WriteInt(Arg(c, 1), r);
    in.keyWait = 0;
  }
}

namespace {
bool InputKey(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t w = Arg(c, 2);
  // Set before the poll, which passes it to the keyboard and pad queries. A command with fewer
  // than four arguments has no wanted code and gets 0.
  in.keyInputWanted = (w & kWantedCodeBit) && c.arguments.size() >= 4 ? in.ReadInt(Arg(c, 3)) : 0;
  if (!(w & kWaitBit)) {
    PollKeyInput(in);
    return true;
  }
  in.keyWait = 1;
  // Only a new press ends the wait: what is held now is remembered.
  const int32_t device = (w >> 8) & 0xF;
  if (device == 1) QueryKeyboardCode(true, false, in.lastKeyboardCode, -1);
  else if (device == 2) in.lastPadCode = LowestPadCode(g_Input.padBits);
  return true;
}

bool PressKeysAutomatically(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t w = Arg(c, 1);
  InputState& input = g_Input;
  // The top four bits choose the device; the unsigned cast keeps the shift from giving a negative
  // number when the highest bit is set.
  switch (static_cast<uint32_t>(w) >> 28) {
    case 0:
      // Flags are only raised here, so inputs the word does not name keep their state.
      for (int i = 0; i < 3; ++i)
        if (w & (1 << i)) input.forcedButton[static_cast<size_t>(i)] = 1;
      if (w & 0x10) input.forcedDown = 1;
      if (w & 0x20) input.forcedLeft = 1;
      if (w & 0x40) input.forcedRight = 1;
      if (w & 0x80) input.forcedUp = 1;
      break;
    case 1: {
      // Code 130 forces key 30; the clamp in KeyIndex keeps the index inside the 256 keys.
      const int32_t k = KeyIndex(in.ReadInt(Arg(c, 2)));
      input.forcedKeys[static_cast<size_t>(k)] = 1;
      break;
    }
    case 2:
      if (w & 1) input.forcedMouseLeft = 1;
      if (w & 2) input.forcedMouseRight = 1;
      if (w & 4) input.forcedMouseMiddle = 1;
      if (w & 8) {
        input.forcedMouseX = in.ReadInt(Arg(c, 2));
        input.forcedMouseY = in.ReadInt(Arg(c, 3));
      }
      if (w & 0x10) {
        input.forcedWheel = 1;
        input.forcedWheelValue = in.ReadInt(Arg(c, 2));
      }
      break;
    default:
      break;
  }
  return true;
}

bool SetKeyPermission(EventInterpreter& in) {
  const EventCommand& c = *in.currentCommand;
  const int32_t w = Arg(c, 1);
  InputState& input = g_Input;
  switch (static_cast<uint32_t>(w) >> 28) {
    case 0: {
      // Bits 8 and 9 give three states: neither set allows both uses, bit 8 alone refuses only the
      // hero's, and bit 9 refuses both. For 0x181, slots 0 and 3 get input 1 and hero 0.
      const uint8_t e = (w & 0x200) ? 0 : 1;
      const uint8_t h = (w & 0x300) == 0 ? 1 : 0;
      // Bits 0 decide, 1 cancel, 2 sub, 4 down, 5 left, 6 right, 7 up; the
      // permission lists run decide, cancel, sub, up, down, left, right.
      static constexpr struct {
        int bit;
        size_t slot;
      } kInputs[] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 3}};
      for (const auto& i : kInputs) {
        // Inputs that are not selected keep their earlier permission.
        if (!(w & (1 << i.bit))) continue;
        input.inputEnabled[i.slot] = e;
        input.heroEnabled[i.slot] = h;
      }
      break;
    }
    case 1: {
      // For whole devices bit 8 is the one that refuses, unlike the button case above.
      const uint8_t e = (w & 0x100) ? 0 : 1;
      switch (w & 0xF) {
        case 0:
          // The raw argument is compared before ReadInt, so only a literal -1 means all keys; a
          // variable holding -1 lands on key 0 through KeyIndex.
          if (Arg(c, 2) == -1) {
            input.keyEnabled.fill(e);
          } else {
            const int32_t k = KeyIndex(in.ReadInt(Arg(c, 2)));
            input.keyEnabled[static_cast<size_t>(k)] = e;
          }
          break;
        case 1: input.mouseEnabled = e; break;
        case 2: input.padEnabled = e; break;
        case 3:
          input.keyEnabled.fill(e);
          input.mouseEnabled = input.padEnabled = e;
          break;
        default: break;
      }
      break;
    }
    default:
      break;
  }
  return true;
}
}  // namespace

// ShowMessage and ShowChoices can return false, so they need kResult for that answer to count. The
// two commands registered with kNext only change input state and have nothing to wait for.
void RegisterMessageCommands() {
  RegisterFamily({
      {Code::Message, &ShowMessage, CommandExit::kResult},
      {Code::Choices, &ShowChoices, CommandExit::kResult},
      {Code::CloseChoices, &CloseChoices, CommandExit::kYield},
      {Code::CloseMessage, &CloseMessage, CommandExit::kYield},
      {Code::KeyInput, &InputKey, CommandExit::kResult},
      {Code::AutoKeyInput, &PressKeysAutomatically, CommandExit::kNext},
      {Code::KeyInputPermission, &SetKeyPermission, CommandExit::kNext},
  });
}

}  // namespace narv::commands
