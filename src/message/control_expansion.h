// Turns a text written in an event command into a prepared text: value
// codes become the current values, display codes become control escapes.
#pragma once

#include <string>
#include <string_view>

namespace narv {

// What the expansion asks of owners that sit above the message library (the
// screen width and the test-play flag come from the run settings). The
// shell installs it at start-up; the default answers as if none were there.
class ControlCodeHost {
 public:
  virtual ~ControlCodeHost() = default;
  // The text of picture n; "" by default.
  virtual std::string PictureText(int number);
};
ControlCodeHost& CurrentControlCodeHost();
// Installs the host (null puts the default back); the caller keeps it
// alive while it is installed.
void SetControlCodeHost(ControlCodeHost* host);
// The default back.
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
