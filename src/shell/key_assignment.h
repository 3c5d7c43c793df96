// The keys and pad buttons of the three configurable buttons (0 decide,
// 1 cancel, 2 sub): a keyboard code is 100 + the key's index (100-355), a pad
// code 301 and up names the mask 0x10 << (code - 301).
#pragma once

#include <cstdint>
#include <string>

namespace narv {

struct SystemState;

// Assigns a code to a button of `state` (null: the live state). A button
// that already holds the code receives the target's old one, so no two
// buttons share a key. An invalid code changes nothing and is reported in
// test play.
void SetKeyAssignment(int32_t code, int button, bool keyboard, SystemState* state);
// The button's keyboard code, or its pad code (301-315); 0 for another
// button or a pad mask outside 0x10-0x40000.
int32_t GetKeyAssignment(int button, bool keyboard, const SystemState* state);
// The display name of a key index 0-255 ("???" for keys without one).
std::string GetKeyName(int index);
// The name of the live state's key or pad button of a button; empty for
// another button or a pad mask without a name.
std::string GetKeyAssignmentName(int button, bool keyboard);

}  // namespace narv
