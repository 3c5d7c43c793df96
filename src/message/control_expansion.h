// Turns a text written in an event command into a prepared text: value
// codes become the current values, display codes become control escapes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace narv {

// What the expansion asks of owners that sit above the message library (the
// screen width and the test-play flag come from the run settings). The
// shell installs them at start-up; an unset member answers its default.
struct ControlCodeHost {
  std::function<std::string(int)> pictureText;  // the text of picture n; "" by default
};
void SetControlCodeHost(ControlCodeHost host);
// Every member back to its default.
void ResetControlCodeHost();

// A text longer than this after a replacement stops the expansion with a
// report: a text that keeps bringing in codes cannot take every byte.
inline constexpr size_t kMaxExpandedText = size_t{8} << 20;

// What an expansion does beyond replacing every code.
struct ExpansionOptions {
  // Only the value codes are replaced; display codes keep their source form.
  bool valuesOnly = false;
  // The prefix and suffix (empty: nothing) surround the text before
  // expansion.
  bool addPrefixSuffix = false;
  std::string_view prefix = {}, suffix = {};
  // A first line "@n" stores n into system value 0 and is removed.
  bool leadingNumberLine = false;
};

// mapEventId and commonEventId (-1 none) name whose self variables "\self["
// and "\cself[" read, mapId the map of "\self[".
std::string ExpandControlCodes(int mapEventId, int commonEventId, int mapId, std::string text,
                               const ExpansionOptions& options = {});

}  // namespace narv
