/*
 * Checks that a command line is split at runs of spaces, tabs and line ends, with separate limits
 * on token length, token count and tokens examined.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace narv {
namespace {

TEST(CommandLine, TokensSplitAtWhiteSpaceAndAreBounded) {
  EXPECT_EQ(TokenizeCommandLine("  a\tbb  c \r\n"), (std::vector<std::string>{"a", "bb", "c"}));
  EXPECT_TRUE(TokenizeCommandLine("").empty());

  const auto cut = TokenizeCommandLine(std::string(300, 'x'));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].size(), 255u) << "a longer token is cut to 255 bytes";

  std::string many;
  for (int i = 0; i < 60; ++i) many += "t" + std::to_string(i) + " ";
  const auto tokens = TokenizeCommandLine(many);
  EXPECT_EQ(tokens.size(), 50u);
  // Tokens t40 to t49 survive the split but fall outside the examined ones.
  const auto examined = ExaminedTokens(tokens);
  ASSERT_EQ(examined.size(), 40u) << "a token after the 40th is never examined";
  EXPECT_EQ(examined.back(), "t39");
}

}  // namespace
}  // namespace narv
