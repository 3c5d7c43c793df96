#include <gtest/gtest.h>

#include <string>

#include "platform/dx.h"
#include "platform/dx_key_input.h"
#include "platform/dx_keys.h"
#include "platform/state/state.h"
#include "platform/testing.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

using KeyInputs = narv::test::PlatformTest;

std::string TextOf(int h, int bytes = 300) {
  std::string buf(static_cast<size_t>(bytes), '\0');
  if (DxGetKeyInputText(buf.data(), bytes, h) != 0) return "<none>";
  return buf.c_str();
}

void Tap(int key) {
  PlatformTest_KeyDown(key);
  PlatformTest_KeyUp(key);
}

TEST_F(KeyInputs, TypedTextFillsTheActiveInputAndEnterConfirms) {
  Tap(kKeyEnter);  // a press from before the input is not its own
  PlatformTest_Text("early");
  const int h = DxCreateKeyInput(10, 1, 0, 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(DxSetUseIme(1), 0);
  EXPECT_EQ(DxSetActiveKeyInput(h), 0);
  EXPECT_TRUE(State().input.textInputWanted);
  EXPECT_EQ(DxCheckKeyInput(h), 0);
  EXPECT_EQ(TextOf(h), "");
  PlatformTest_Text("Héllo");
  Tap(kKeyBackspace);
  EXPECT_EQ(DxCheckKeyInput(h), 0);
  EXPECT_EQ(TextOf(h), "Héll") << "backspace takes a whole character";
  PlatformTest_Text("o wörld!");
  EXPECT_EQ(DxCheckKeyInput(h), 0);
  EXPECT_EQ(TextOf(h), "Héllo wö") << "the limit is in bytes and splits no character";
  EXPECT_EQ(TextOf(h, 4), "Hé");
  Tap(kKeyEnter);
  EXPECT_EQ(DxCheckKeyInput(h), 1);
  EXPECT_FALSE(State().input.textInputWanted);
  PlatformTest_Text("late");
  EXPECT_EQ(DxCheckKeyInput(h), 1);
  EXPECT_EQ(TextOf(h), "Héllo wö") << "a confirmed input takes no more";
  EXPECT_EQ(DxDeleteKeyInput(h), 0);
  EXPECT_EQ(DxCheckKeyInput(h), -1);
  EXPECT_EQ(DxDeleteHandle(h), -1);
}

TEST_F(KeyInputs, EscCancelsOnlyWhenAllowed) {
  for (const int allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    const int h = DxCreateKeyInput(20, allowed, 0, 0);
    DxSetActiveKeyInput(h);
    Tap(kKeyEsc);
    EXPECT_EQ(DxCheckKeyInput(h), allowed ? 2 : 0);
    DxDeleteHandle(h);
  }
}

TEST_F(KeyInputs, FiltersPresetTextAndInactiveInputs) {
  const int digits = DxCreateKeyInput(8, 0, 0, 1);
  DxSetActiveKeyInput(digits);
  PlatformTest_Text("-12a3-4");
  DxCheckKeyInput(digits);
  EXPECT_EQ(TextOf(digits), "-1234");
  const int half = DxCreateKeyInput(8, 0, 1, 0);
  EXPECT_EQ(DxSetKeyInputText("abcdefghij", half), 0);
  EXPECT_EQ(TextOf(half), "abcdefgh");
  PlatformTest_Text("x");
  DxCheckKeyInput(half);
  EXPECT_EQ(TextOf(half), "abcdefgh") << "only the active input takes typing";
  DxSetActiveKeyInput(half);
  DxSetKeyInputText("ab", half);
  PlatformTest_Text("cé");
  DxCheckKeyInput(half);
  EXPECT_EQ(TextOf(half), "abc");
  EXPECT_EQ(DxDrawKeyInput(0, 0, half, 1), 0);
  EXPECT_EQ(DxDrawKeyInput(0, 0, 12345, 1), -1);
  DxDeleteKeyInput(half);
  DxDeleteKeyInput(digits);
}

}  // namespace
}  // namespace narv::platform
