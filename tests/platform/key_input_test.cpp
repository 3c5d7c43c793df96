#include <gtest/gtest.h>

#include <string>

#include "platform/dx.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

using KeyInput = narv::test::PlatformTest;

std::string TextOf(int h, int bufBytes = 64) {
  std::string buf(static_cast<size_t>(bufBytes), '\0');
  const int n = DxGetKeyInputText(buf.data(), bufBytes, h);
  return n < 0 ? "<bad>" : buf.substr(0, static_cast<size_t>(n));
}

TEST_F(KeyInput, TheActiveInputTakesTypingUntilEnter) {
  PlatformTest_Text("before");
  const int h = DxCreateKeyInput(7, 1, 0, 0, 0, 0);
  ASSERT_GT(h, 0);
  ASSERT_EQ(DxSetActiveKeyInput(h), 0);
  PlatformTest_Text("a\xE3\x81\x82\t");
  PlatformTest_KeyDown(kKeyBackspace);  // takes back the whole three-byte character
  PlatformTest_Text("b\xE3\x81\x84" "cde");
  EXPECT_EQ(DxCheckKeyInput(h), 0);
  EXPECT_EQ(TextOf(h), "ab\xE3\x81\x84" "cd") << "seven bytes at most, control characters dropped";
  EXPECT_EQ(TextOf(h, 4), "ab") << "a short buffer never splits a character";
  PlatformTest_KeyDown(kKeyEnter);
  PlatformTest_Text("late");
  EXPECT_EQ(DxCheckKeyInput(h), 1);
  EXPECT_EQ(TextOf(h), "ab\xE3\x81\x84" "cd");
  EXPECT_EQ(DxDeleteKeyInput(h), 0);
  EXPECT_EQ(DxCheckKeyInput(h), -1);
}

TEST_F(KeyInput, EscCancelsOnlyWhenAllowed) {
  const int locked = DxCreateKeyInput(10, 0, 0, 0, 0, 0);
  const int open = DxCreateKeyInput(10, 1, 0, 0, 0, 0);
  ASSERT_EQ(DxSetKeyInputText("pre", open), 0);
  DxSetActiveKeyInput(locked);
  PlatformTest_KeyDown(kKeyEsc);
  EXPECT_EQ(DxCheckKeyInput(locked), 0);
  DxSetActiveKeyInput(open);
  PlatformTest_KeyDown(kKeyEsc);
  EXPECT_EQ(DxCheckKeyInput(open), 2);
  EXPECT_EQ(TextOf(open), "pre");
  EXPECT_EQ(DxDeleteHandle(locked), 0);
  EXPECT_EQ(DxCheckKeyInput(locked), -1);
}

}  // namespace
}  // namespace narv::platform
