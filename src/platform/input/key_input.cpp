// Text inputs: typed text goes to the active one, cut to its byte limit at
// a character boundary.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dx.h"
#include "platform/input/devices.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {

constexpr int kMaxKeyInputBytes = 256 * 1024;

// The length of `text`'s longest prefix of whole UTF-8 characters within
// `limit` bytes.
size_t WholeCharsWithin(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t cut = limit;
  while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void Append(KeyInputRecord& k, const std::string& more) {
  for (const char ch : more) {
    // Control characters are keys, not text.
    if (static_cast<uint8_t>(ch) < 0x20 || ch == 0x7F) continue;
    k.text += ch;
  }
  k.text.resize(WholeCharsWithin(k.text, static_cast<size_t>(k.maxBytes)));
}

int DeleteKeyInputHandle(int h) {
  InputDevices& in = State().input;
  if (!in.keyInputs.Remove(h)) return -1;
  if (in.activeKeyInput == h) in.activeKeyInput = 0;
  return 0;
}

InputDevices& Input() {
  [[maybe_unused]] static const bool registered = (RegisterKindDeleter(kKindKeyInput, &DeleteKeyInputHandle), true);
  return State().input;
}

}  // namespace

void InputDevices::FeedActiveKeyInput() {
  KeyInputRecord* k = ActiveKeyInput();
  if (k && k->status == 0 && !typed.empty()) Append(*k, typed);
  if (k) typed.clear();
}

}  // namespace narv::platform

using narv::platform::Append;
using narv::platform::Input;
using narv::platform::KeyInputRecord;
using narv::platform::kMaxKeyInputBytes;
using narv::platform::WholeCharsWithin;

int DxSetUseIme(int on) noexcept {
  Input().imeWanted = on != 0;
  return 0;
}

int DxCreateKeyInput(int maxBytes, int cancelAllowed, int, int, int, int) noexcept {
  try {
    KeyInputRecord k;
    k.maxBytes = std::clamp(maxBytes, 1, kMaxKeyInputBytes);
    k.cancelAllowed = cancelAllowed != 0;
    return Input().keyInputs.Add(std::move(k));
  } catch (...) {
    return -1;
  }
}

int DxSetActiveKeyInput(int h) noexcept {
  auto& in = Input();
  if (h != 0 && !in.keyInputs.Get(h)) return -1;
  in.activeKeyInput = h;
  // Text typed before the input opened is not part of it.
  in.typed.clear();
  return 0;
}

int DxSetKeyInputText(const char* text, int h) noexcept {
  try {
    KeyInputRecord* k = Input().keyInputs.Get(h);
    if (!k) return -1;
    k->text.clear();
    Append(*k, text ? text : "");
    return 0;
  } catch (...) {
    return -1;
  }
}

int DxCheckKeyInput(int h) noexcept {
  auto& in = Input();
  KeyInputRecord* k = in.keyInputs.Get(h);
  if (!k) return -1;
  if (in.activeKeyInput == h) in.FeedActiveKeyInput();
  return k->status;
}

int DxGetKeyInputText(char* buf, int bufBytes, int h) noexcept {
  auto& in = Input();
  KeyInputRecord* k = in.keyInputs.Get(h);
  if (!k || !buf || bufBytes <= 0) return -1;
  if (in.activeKeyInput == h) in.FeedActiveKeyInput();
  const size_t n = WholeCharsWithin(k->text, static_cast<size_t>(bufBytes - 1));
  std::memcpy(buf, k->text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

int DxDeleteKeyInput(int h) noexcept {
  Input();
  return narv::platform::DeleteKeyInputHandle(h);
}
