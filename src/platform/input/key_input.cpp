// Key inputs: the line of text the player types, edited at its end.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/handles.h"
#include "platform/core/shutdown_hooks.h"
#include "platform/dx.h"
#include "platform/dx_key_input.h"
#include "platform/dx_keys.h"
#include "platform/dx_text.h"
#include "platform/state/state.h"
#include "platform/text/fonts.h"

namespace narv::platform {
namespace {

constexpr int kMaxKeyInputs = 64;
constexpr int kMaxBytes = 256;
// Positions in the colour list of DxSetKeyInputColors.
constexpr int kTextColour = 1, kCompositionColour = 3, kCaretColour = 5, kUnderlineColour = 7, kSelectedColour = 9;

struct KeyInput {
  std::string text;
  int maxBytes = kMaxBytes;
  bool cancelAllowed = false, halfOnly = false, digitsOnly = false, fullOnly = false, multiline = false;
  int state = 0;  // 0 editing, 1 confirmed, 2 cancelled
  // Presses of the editing keys already acted on.
  uint32_t enter = 0, numpadEnter = 0, esc = 0, back = 0;
};

int DeleteKeyInputHandle(int h);

// The inputs and their shared state are never destroyed: an input still
// open when the program ends is given back by the destructor of the event
// that holds it, which may run after function statics are gone.
HandleTable<KeyInput>& KeyInputs() {
  static auto& table = *new HandleTable<KeyInput>(kKindKeyInput, kMaxKeyInputs);
  [[maybe_unused]] static const bool registered = (RegisterKindDeleter(kKindKeyInput, &DeleteKeyInputHandle), true);
  return table;
}

struct KeyInputState {
  int active = 0;
  bool useIme = false;
  std::array<int, 34> colours{};
  bool coloursSet = false;
};
KeyInputState& Shared() {
  static auto& s = *new KeyInputState;
  return s;
}

// Typed text is asked for only while an active input is being edited; a
// composition left when it stops belongs to no input.
void UpdateWanted() {
  const KeyInput* k = KeyInputs().Get(Shared().active);
  InputDevices& in = State().input;
  in.textInputWanted = Shared().useIme && k && k->state == 0;
  if (!in.textInputWanted) {
    in.composition.clear();
    in.compositionCursor = in.compositionSelected = 0;
    in.compositionEnded = false;
  }
}

void ShutDownKeyInputs() {
  KeyInputs().Clear();
  Shared() = KeyInputState();
  State().input.textInputWanted = false;
}

int DeleteKeyInputHandle(int h) {
  if (!KeyInputs().Remove(h)) return -1;
  if (Shared().active == h) Shared().active = 0;
  UpdateWanted();
  return 0;
}

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool Accepts(const KeyInput& k, const std::string& ch) {
  const auto c = static_cast<unsigned char>(ch[0]);
  if (c < 0x20 || c == 0x7F) return false;  // control characters come as keys
  if (k.digitsOnly) return (c >= '0' && c <= '9') || (c == '-' && k.text.empty());
  if (k.halfOnly && ch.size() > 1) return false;
  if (k.fullOnly && ch.size() == 1) return false;
  return true;
}

void Append(KeyInput& k, const std::string& ch) {
  if (k.text.size() + ch.size() <= static_cast<size_t>(k.maxBytes)) k.text += ch;
}

void EraseLast(KeyInput& k) {
  if (k.text.empty()) return;
  size_t at = k.text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(k.text[at]) & 0xC0) == 0x80) --at;
  k.text.erase(at);
}

// New presses of a key since `seen`; `seen` catches up.
uint32_t NewPresses(int key, uint32_t& seen) {
  const uint32_t now = State().input.presses[static_cast<size_t>(key)];
  const uint32_t n = now - seen;
  seen = now;
  return n;
}

// Presses made before the input opened (or while the input method
// composed) are not its own.
void CatchUp(KeyInput& k) {
  const auto& p = State().input.presses;
  k.enter = p[kKeyEnter];
  k.numpadEnter = p[kKeyNumpadEnter];
  k.esc = p[kKeyEsc];
  k.back = p[kKeyBackspace];
}

// The active input takes what was typed and pressed since it last looked.
void Feed(int h) {
  KeyInput* k = KeyInputs().Get(h);
  if (!k || h != Shared().active || k->state != 0) return;
  InputDevices& in = State().input;
  std::string typed;
  typed.swap(in.typed);
  for (size_t i = 0; i < typed.size();) {
    const size_t n = std::min(Utf8Length(static_cast<unsigned char>(typed[i])), typed.size() - i);
    const std::string ch = typed.substr(i, n);
    i += n;
    if (Accepts(*k, ch)) Append(*k, ch);
  }
  // While the input method composes, Enter commits, Backspace edits and Esc
  // drops its composition: those presses are the input method's.
  const bool composing = !in.composition.empty() || in.compositionEnded;
  in.compositionEnded = false;
  if (composing) {
    CatchUp(*k);
    return;
  }
  for (uint32_t n = NewPresses(kKeyBackspace, k->back); n > 0; --n) EraseLast(*k);
  const uint32_t enter = NewPresses(kKeyEnter, k->enter) + NewPresses(kKeyNumpadEnter, k->numpadEnter);
  const bool ctrl = in.down[kKeyLeftCtrl] || in.down[kKeyRightCtrl];
  if (NewPresses(kKeyEsc, k->esc) > 0 && k->cancelAllowed) {
    k->state = 2;
  } else if (enter > 0) {
    if (k->multiline && !ctrl) {
      for (uint32_t n = enter; n > 0; --n) Append(*k, "\n");
    } else {
      k->state = 1;
    }
  }
  if (k->state != 0) UpdateWanted();
}

// The end of `count` characters from byte `from` (the text's end when it
// has fewer).
size_t BytesOfCharacters(const std::string& s, size_t from, int count) {
  size_t at = std::min(from, s.size());
  for (int i = 0; i < count && at < s.size(); ++i) {
    at = std::min(s.size(), at + Utf8Length(static_cast<unsigned char>(s[at])));
  }
  return at;
}

// The text cut to `bytes` on a character boundary.
std::string CutOnCharacter(const std::string& s, size_t bytes) {
  if (s.size() <= bytes) return s;
  size_t at = bytes;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return s.substr(0, at);
}

}  // namespace
}  // namespace narv::platform

using namespace narv::platform;

namespace narv {

int DxSetUseIme(int on) noexcept {
  Shared().useIme = on != 0;
  UpdateWanted();
  return 0;
}

int DxCreateKeyInput(int maxBytes, int cancelAllowed, int halfOnly, int digitsOnly, int fullOnly,
                     int multiline) noexcept {
  try {
    AddShutdownHook(&ShutDownKeyInputs);
    KeyInput k;
    k.maxBytes = std::clamp(maxBytes, 0, kMaxBytes);
    k.cancelAllowed = cancelAllowed != 0;
    k.halfOnly = halfOnly != 0;
    k.digitsOnly = digitsOnly != 0;
    k.fullOnly = fullOnly != 0;
    k.multiline = multiline != 0;
    CatchUp(k);
    return KeyInputs().Add(std::move(k));
  } catch (...) {
    return -1;
  }
}

int DxSetActiveKeyInput(int h) noexcept {
  KeyInput* k = KeyInputs().Get(h);
  if (!k) {
    Shared().active = 0;
    UpdateWanted();
    return h <= 0 ? 0 : -1;
  }
  if (Shared().active != h) {
    // Text typed while no input was active belongs to none.
    State().input.typed.clear();
    CatchUp(*k);
  }
  Shared().active = h;
  UpdateWanted();
  return 0;
}

int DxSetKeyInputText(const char* s, int h) noexcept {
  KeyInput* k = KeyInputs().Get(h);
  if (!k || !s) return -1;
  try {
    k->text = CutOnCharacter(s, static_cast<size_t>(k->maxBytes));
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxCheckKeyInput(int h) noexcept {
  try {
    Feed(h);
  } catch (...) {
    return -1;
  }
  const KeyInput* k = KeyInputs().Get(h);
  return k ? k->state : -1;
}

int DxGetKeyInputText(char* buf, int bufBytes, int h) noexcept {
  const KeyInput* k = KeyInputs().Get(h);
  if (!k || !buf || bufBytes < 1) return -1;
  try {
    const std::string out = CutOnCharacter(k->text, static_cast<size_t>(bufBytes - 1));
    std::memcpy(buf, out.c_str(), out.size() + 1);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxDeleteKeyInput(int h) noexcept { return DeleteKeyInputHandle(h); }

int DxDrawKeyInput(int x, int y, int h, int) noexcept {
  try {
    Feed(h);
    const KeyInput* k = KeyInputs().Get(h);
    if (!k) return -1;
    const KeyInputState& s = Shared();
    // Unset colours draw white.
    const auto colour = [&](int position) {
      const int c = s.colours[static_cast<size_t>(position - 1)];
      return s.coloursSet && c != -1 ? static_cast<unsigned>(c) : DxGetColor(255, 255, 255);
    };
    // The position after a colour is its edge, black unless set.
    const auto edge = [&](int position) {
      const int c = s.colours[static_cast<size_t>(position)];
      return s.coloursSet && c != -1 ? static_cast<unsigned>(c) : 0u;
    };
    DxDrawString(x, y, k->text.c_str(), colour(kTextColour), edge(kTextColour));
    if (k->state != 0 || h != s.active) return 0;
    const size_t lineStart = k->text.rfind('\n') == std::string::npos ? 0 : k->text.rfind('\n') + 1;
    const int lines = static_cast<int>(std::count(k->text.begin(), k->text.end(), '\n'));
    const Font* font = DefaultFont();
    const int height = std::max(1, font ? font->Height() : 16);
    const auto width = [](const std::string& t) { return DxGetStringWidth(t.c_str(), static_cast<int>(t.size())); };
    const int lineY = y + lines * height;
    const int textEnd = x + width(k->text.substr(lineStart));
    InputDevices& in = State().input;
    int caretX = textEnd;
    // The composition stands where the typed text goes on, underlined; its
    // selected segment (the part being converted) underlined thicker.
    if (in.textInputWanted && !in.composition.empty()) {
      const std::string& c = in.composition;
      DxDrawString(textEnd, lineY, c.c_str(), colour(kCompositionColour), edge(kCompositionColour));
      DxDrawBox(textEnd, lineY + height - 1, textEnd + width(c), lineY + height, colour(kUnderlineColour), 1);
      const size_t cursor = BytesOfCharacters(c, 0, in.compositionCursor);
      if (in.compositionSelected > 0) {
        const size_t end = BytesOfCharacters(c, cursor, in.compositionSelected);
        const int from = textEnd + width(c.substr(0, cursor)), to = textEnd + width(c.substr(0, end));
        DxDrawBox(from, lineY + height - 2, to, lineY + height, colour(kSelectedColour), 1);
      }
      caretX = textEnd + width(c.substr(0, cursor));
    }
    DxDrawBox(caretX, lineY, caretX + 2, lineY + height, colour(kCaretColour), 1);
    in.PlaceCaret(caretX, lineY, height);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxSetKeyInputColors(const std::array<int, 34>& colours) noexcept {
  KeyInputState& s = Shared();
  if (!s.coloursSet) s.colours.fill(-1);
  for (size_t i = 0; i < colours.size(); ++i)
    if (colours[i] != -1) s.colours[i] = colours[i];
  s.coloursSet = true;
  return 0;
}

}  // namespace narv
