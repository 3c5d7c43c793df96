/*
 * Turns a text script into a list of events ordered by frame and delay, then replays them into the
 * platform's input state as frames are presented. Parse either builds the whole list or leaves it
 * empty, and LoadFile reads a file and hands its text to Parse. ApplyDue moves a cursor forward
 * through the ordered list, so the first event not yet due holds back those behind it.
 * ActiveInputScript gives callers one shared script.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/dx_keys.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {
// Long enough for one poll of a modal wait (a 16 ms step) to see the key.
constexpr int kDelayedTapMs = 20;

struct KeyName {
  std::string_view name;
  int code;
};

// The names a script may give a key by.
constexpr KeyName kKeyNames[] = {
    {"ESC", kKeyEsc}, {"ENTER", kKeyEnter}, {"RETURN", kKeyEnter}, {"SPACE", kKeySpace},
    {"UP", kKeyUp}, {"DOWN", kKeyDown}, {"LEFT", kKeyLeft}, {"RIGHT", kKeyRight},
    {"SHIFT", kKeyLeftShift}, {"CTRL", kKeyLeftCtrl}, {"TAB", kKeyTab}, {"BACK", kKeyBackspace},
    {"F1", kKeyF1}, {"F2", kKeyF2}, {"F3", kKeyF3}, {"F4", kKeyF4},
    {"F5", kKeyF5}, {"F6", kKeyF6}, {"F7", kKeyF7}, {"F8", kKeyF8},
    {"F9", kKeyF9}, {"F10", kKeyF10}, {"F11", kKeyF11}, {"F12", kKeyF12},
    {"A", kKeyA}, {"B", kKeyB}, {"C", kKeyC}, {"D", kKeyD},
    {"E", kKeyE}, {"F", kKeyF}, {"G", kKeyG}, {"H", kKeyH},
    {"I", kKeyI}, {"J", kKeyJ}, {"K", kKeyK}, {"L", kKeyL},
    {"M", kKeyM}, {"N", kKeyN}, {"O", kKeyO}, {"P", kKeyP},
    {"Q", kKeyQ}, {"R", kKeyR}, {"S", kKeyS}, {"T", kKeyT},
    {"U", kKeyU}, {"V", kKeyV}, {"W", kKeyW}, {"X", kKeyX},
    {"Y", kKeyY}, {"Z", kKeyZ}, {"1", kKey1}, {"2", kKey2},
    {"3", kKey3}, {"4", kKey4}, {"5", kKey5}, {"6", kKey6},
    {"7", kKey7}, {"8", kKey8}, {"9", kKey9}, {"0", kKey0},
    {"PRINT", kKeyPrintScreen}, {"ALT", kKeyLeftAlt},
};

// Base 0 lets std::stol read decimal, 0x hex and leading-zero octal: "0x1C" gives 28 and "010"
// gives 8. Leftover characters fail, as in "12a", where pos stops at 2 of 3. The limit of a
// billion either way fits a 32-bit int and leaves room for the small additions a tap makes to its
// frame or delay. The output is written only on success.
bool ParseInt(const std::string& s, int* out) {
  if (s.empty()) return false;
  size_t pos = 0;
  try {
    const long v = std::stol(s, &pos, 0);
    if (pos != s.size() || v < -1000000000L || v > 1000000000L) return false;
    *out = static_cast<int>(v);
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

int KeyCodeFromName(const std::string& name) {
  std::string upper = name;
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const auto& k : kKeyNames) {
    if (k.name == upper) return k.code;
  }
  // Numbers are tried after names, so a single digit means the digit key: "1" gives kKey1, while
  // "01" gives code 1 and "10" gives code 10.
  int v = 0;
  if (ParseInt(name, &v) && v >= 0 && v <= 255) return v;
  return -1;
}

void InputScript::Clear() {
  events_.clear();
  next_ = 0;
  loaded_ = false;
}

bool InputScript::Parse(const std::string& text, std::string* error) {
  Clear();
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    // Events from the lines before the bad one are dropped too. loaded_ is still false from the
    // Clear at the start, so a failed parse leaves nothing to replay.
    events_.clear();
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    // LoadFile reads in binary, so a Windows line ending leaves a carriage return here. Token
    // reading would skip it as white space, but text and compose take the raw rest of the line and
    // would keep it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string frameText, verb;
    if (!(in >> frameText) || frameText[0] == '#') continue;
    ScriptEvent e;
    const size_t plus = frameText.find('+');
    // Without a '+', plus is npos and substr takes the whole token. "120+50" gives frame 120 and
    // delay 50; "+50" and "120+" fail because ParseInt refuses an empty string.
    if (!ParseInt(frameText.substr(0, plus), &e.frame) || e.frame < 0 ||
        (plus != std::string::npos && (!ParseInt(frameText.substr(plus + 1), &e.delayMs) || e.delayMs < 0))) {
      return fail("bad frame number '" + frameText + "'");
    }
    if (!(in >> verb)) return fail("missing event");
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    auto needInts = [&](size_t n, int* out) {
      if (args.size() != n) return false;
      for (size_t i = 0; i < n; ++i) {
        if (!ParseInt(args[i], &out[i])) return false;
      }
      return true;
    };
    int v[3] = {0, 0, 0};
    if (verb == "key" || verb == "tap") {
      const size_t want = verb == "key" ? 2 : 1;
      if (args.size() != want) return fail(verb + " takes " + std::to_string(want) + " argument(s)");
      const int code = KeyCodeFromName(args[0]);
      if (code < 0) return fail("unknown key '" + args[0] + "'");
      e.a = code;
      // A tap makes two events: the press is pushed here, then the same e is changed into the
      // release and pushed at the end of the loop. "10 tap A" presses at frame 10 and releases at
      // 11; "10+50 tap A" presses at 50 ms and releases at 70 ms, both on frame 10.
      if (verb == "tap") {
        e.type = ScriptEvent::kKeyDown;
        events_.push_back(e);
        if (e.delayMs > 0) {
          e.delayMs += kDelayedTapMs;
        } else {
          e.frame += 1;
        }
        e.type = ScriptEvent::kKeyUp;
      } else if (args[1] == "down") {
        e.type = ScriptEvent::kKeyDown;
      } else if (args[1] == "up") {
        e.type = ScriptEvent::kKeyUp;
      } else {
        return fail("key needs down or up");
      }
    } else if (verb == "mouse") {
      if (!needInts(3, v)) return fail("mouse takes X Y BUTTONS");
      e.type = ScriptEvent::kMouse;
      e.a = v[0], e.b = v[1], e.c = v[2];
    } else if (verb == "wheel") {
      if (!needInts(1, v)) return fail("wheel takes N");
      e.type = ScriptEvent::kWheel;
      e.a = v[0];
    } else if (verb == "pad") {
      if (!needInts(1, v)) return fail("pad takes BITS");
      e.type = ScriptEvent::kPad;
      e.a = v[0];
    } else if (verb == "touch") {
      if (args.size() == 2 && args[1] == "up" && ParseInt(args[0], &v[0])) {
        e.type = ScriptEvent::kLift;
      } else if (needInts(3, v)) {
        e.type = ScriptEvent::kTouch;
      } else {
        return fail("touch takes ID X Y, or ID up");
      }
      e.a = v[0], e.b = v[1], e.c = v[2];
    } else if (verb == "active") {
      if (!needInts(1, v)) return fail("active takes 0 or 1");
      e.type = ScriptEvent::kActive;
      e.a = v[0];
    } else if (verb == "close") {
      if (!args.empty()) return fail("close takes no argument");
      e.type = ScriptEvent::kClose;
    } else if (verb == "text") {
      // The frame token is already known to be a number, so the first match is the verb itself.
      // Skipping 5 drops the verb and one separator, and further spaces belong to the text. The
      // min covers a line that ends right after the verb, where substr would otherwise start past
      // the end and throw.
      const auto at = line.find("text");
      e.type = ScriptEvent::kText;
      e.text = line.substr(std::min(line.size(), at + 5));
    } else if (verb == "compose") {
      const auto at = line.find("compose");
      e.type = ScriptEvent::kCompose;
      e.text = line.substr(std::min(line.size(), at + 8));
    } else {
      return fail("unknown event '" + verb + "'");
    }
    events_.push_back(e);
  }
  // Sorting is needed even for a script written in order, since two taps on frame 10 are pushed as
  // frames 10, 11, 10, 11. It must be stable so that events with the same frame and delay keep
  // their order in the script.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ScriptEvent& x, const ScriptEvent& y) {
                     return x.frame != y.frame ? x.frame < y.frame : x.delayMs < y.delayMs;
                   });
  loaded_ = true;
  return true;
}

bool InputScript::LoadFile(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream all;
  all << f.rdbuf();
  return Parse(all.str(), error);
}

// A delay counts only while its own frame is the latest one presented; once a later frame is out,
// the event is due however long its delay. The product is taken in 64 bits because a delay of
// 3,000,000 ms already overflows 32 bits in microseconds.
bool InputScript::Due(const ScriptEvent& e, const PlatformState& s) const {
  if (e.frame != s.framesPresented) return e.frame < s.framesPresented;
  return e.delayMs == 0 || s.clock.Micros() - s.presentedAtMicros >= int64_t{e.delayMs} * 1000;
}

bool InputScript::HasMoreForThisFrame(const PlatformState& s) const {
  return next_ < events_.size() && events_[next_].frame <= s.framesPresented;
}

bool InputScript::ApplyDue(PlatformState& s) {
  const size_t first = next_;
  // Stopping at the first event not due is enough, because the ones after it have a later frame or
  // at least the same delay.
  while (next_ < events_.size() && Due(events_[next_], s)) {
    const ScriptEvent& e = events_[next_++];
    auto& in = s.input;
    switch (e.type) {
      case ScriptEvent::kKeyDown: in.KeyDown(e.a); break;
      case ScriptEvent::kKeyUp: in.KeyUp(e.a); break;
      case ScriptEvent::kMouse:
        in.mouseX = e.a;
        in.mouseY = e.b;
        in.SetMouseButtons(e.c);
        break;
      // Wheel steps and typed text add up, as several such events can fall due in one call; mouse
      // and pad events replace the earlier values.
      case ScriptEvent::kWheel: in.wheel += e.a; break;
      case ScriptEvent::kPad:
        in.padConnected = true;
        in.padBits = e.a;
        break;
      case ScriptEvent::kText: in.typed += e.text; break;
      case ScriptEvent::kCompose: {
        int characters = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3
        // A9 make one character.
        for (unsigned char c : e.text) characters += (c & 0xC0) != 0x80;
        in.Compose(e.text, characters, 0);
        break;
      }
      case ScriptEvent::kTouch: in.Touch(e.a, e.b, e.c, kHeadlessTouchDevice); break;
      case ScriptEvent::kLift: in.Lift(e.a); break;
      case ScriptEvent::kActive: s.extras.active = e.a != 0; break;
      case ScriptEvent::kClose: s.closed = true; break;
    }
  }
  return next_ != first;
}

InputScript& ActiveInputScript() {
  static InputScript script;
  return script;
}

}  // namespace narv::platform
