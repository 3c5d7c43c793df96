/*
 * Splits a command line into length-limited tokens at white space and narrows such a list to the
 * part start-up looks at, keeping no state between calls.
 */
#include "shell/command_line.h"

namespace narv {
namespace {
constexpr size_t kMaxTokens = 50;
constexpr size_t kMaxTokenBytes = 255;
constexpr size_t kExaminedTokens = 40;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::vector<std::string> TokenizeCommandLine(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (tokens.size() < kMaxTokens) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    // i already stands at the token's real end, so the excess is dropped: 300 bytes give one token
    // of 255, not a second of 45.
    tokens.push_back(line.substr(start, std::min(i - start, kMaxTokenBytes)));
  }
  return tokens;
}

std::vector<std::string> ExaminedTokens(const std::vector<std::string>& tokens) {
  std::vector<std::string> out;
  for (size_t i = 0; i < tokens.size() && i < kExaminedTokens; ++i) {
    if (tokens[i].empty()) break;
    out.push_back(tokens[i]);
  }
  return out;
}

}  // namespace narv
