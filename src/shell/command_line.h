#pragma once

#include <string>
#include <vector>

namespace narv {

// The game's command line as start-up reads it: at most 50 tokens split at
// white space, each cut to 255 bytes.
std::vector<std::string> TokenizeCommandLine(const std::string& line);

// The tokens start-up examines: the first 40, up to the first empty one.
std::vector<std::string> ExaminedTokens(const std::vector<std::string>& tokens);

}  // namespace narv
