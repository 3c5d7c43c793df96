/*
 * Checks the text input that a game creates by handle, activates, polls with DxCheckKeyInput and
 * draws. Typed text and key taps are queued through PlatformTest_ calls and reach the active input
 * when it is polled, so expectations on the text follow a poll. The poll answers 0 while editing
 * goes on, 1 once confirmed, 2 once cancelled and -1 for a handle that is gone. The drawing tests
 * give each part its own colour and search the back buffer for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/dx.h"
#include "platform/dx_key_input.h"
#include "platform/dx_keys.h"
#include "platform/dx_text.h"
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

// Press and release both happen before the next poll, so this relies on short taps being latched.
void Tap(int key) {
  PlatformTest_KeyDown(key);
  PlatformTest_KeyUp(key);
}

TEST_F(KeyInputs, TypedTextFillsTheActiveInputAndEnterConfirms) {
  Tap(kKeyEnter);  // a press from before the input is not its own
  PlatformTest_Text("early");
  // The limit of 10 counts bytes, and the 1 lets Esc cancel.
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
  // "Héll" holds 5 bytes as é takes two. "o w" brings it to 8 and ö to 10, so the text is full and
  // "rld!" is dropped.
  PlatformTest_Text("o wörld!");
  EXPECT_EQ(DxCheckKeyInput(h), 0);
  EXPECT_EQ(TextOf(h), "Héllo wö") << "the limit is in bytes and splits no character";
  // Four bytes hold H, the two bytes of é and the closing zero.
  EXPECT_EQ(TextOf(h, 4), "Hé");
  Tap(kKeyEnter);
  EXPECT_EQ(DxCheckKeyInput(h), 1);
  EXPECT_FALSE(State().input.textInputWanted);
  // Confirming is final: the poll keeps answering 1 and later typing changes nothing, until the
  // handle is deleted.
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
    // Where cancelling is not allowed, Esc leaves the input in its editing state instead of
    // confirming or closing it.
    EXPECT_EQ(DxCheckKeyInput(h), allowed ? 2 : 0);
    DxDeleteHandle(h);
  }
}

TEST_F(KeyInputs, FiltersPresetTextAndInactiveInputs) {
  const int digits = DxCreateKeyInput(8, 0, 0, 1);
  DxSetActiveKeyInput(digits);
  // The digits filter drops the letter and takes a minus sign at the start alone, so the second
  // one disappears.
  PlatformTest_Text("-12a3-4");
  DxCheckKeyInput(digits);
  EXPECT_EQ(TextOf(digits), "-1234");
  const int half = DxCreateKeyInput(8, 0, 1, 0);
  // Preset text obeys the same byte limit as typing: 8 of the 10 letters stay.
  EXPECT_EQ(DxSetKeyInputText("abcdefghij", half), 0);
  EXPECT_EQ(TextOf(half), "abcdefgh");
  PlatformTest_Text("x");
  DxCheckKeyInput(half);
  EXPECT_EQ(TextOf(half), "abcdefgh") << "only the active input takes typing";
  DxSetActiveKeyInput(half);
  DxSetKeyInputText("ab", half);
  // This input was created with its third argument set, and é is dropped although 4 of the 8 bytes
  // would still be free after it.
  PlatformTest_Text("cé");
  DxCheckKeyInput(half);
  EXPECT_EQ(TextOf(half), "abc");
  EXPECT_EQ(DxDrawKeyInput(0, 0, half, 1), 0);
  EXPECT_EQ(DxDrawKeyInput(0, 0, 12345, 1), -1);
  DxDeleteKeyInput(half);
  DxDeleteKeyInput(digits);
}

// The input method's composition: drawn after the text in its own colour,
// underlined, its selected segment underlined in another, with the caret
// inside it; the Enter, Backspace and Esc of a composition are not the
// input's.
TEST_F(KeyInputs, TheCompositionShowsUnderlinedAndItsKeysStayWithTheInputMethod) {
  DxSetGraphMode(320, 120, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  DxSetDefaultFontType(kDxFontTypeNormal);
  // Five distinct colours, so that counting exact matches tells the parts of the drawing from one
  // another.
  constexpr unsigned kText = 0xFF0000, kComposition = 0x00FF00, kCaret = 0x0000FF, kUnderline = 0xFFFF00,
                     kSelected = 0xFF00FF;
  std::array<int, 34> colours;
  colours.fill(-1);
  colours[0] = kText;
  colours[2] = kComposition;
  colours[4] = kCaret;
  colours[6] = kUnderline;
  colours[8] = kSelected;
  DxSetKeyInputColors(colours);
  const int h = DxCreateKeyInput(40, 1, 0, 0);
  DxSetUseIme(1);
  DxSetActiveKeyInput(h);
  PlatformTest_Text("ab");

  struct Span {
    // An empty span has its minimum far right and its maximum at -1, so the first matching pixel
    // sets both ends.
    int count = 0, x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
  };
  const auto draw = [h] {
    // Without clearing, pixels of the previous drawing would be counted again.
    DxClearDrawScreen();
    EXPECT_EQ(DxDrawKeyInput(10, 10, h, 1), 0);
  };
  const auto span = [](unsigned rgb) {
    const auto& b = *State().back;
    Span s;
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        // The top byte of a pixel is masked off, since the colours compared here have just 24
        // bits.
        if ((b.Row(y)[x] & 0xFFFFFF) != rgb) continue;
        ++s.count;
        s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x);
        s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
      }
    }
    return s;
  };
  draw();
  const Span text = span(kText);
  ASSERT_GT(text.count, 0);
  EXPECT_EQ(span(kComposition).count, 0);
  EXPECT_EQ(span(kUnderline).count, 0);
  EXPECT_GT(span(kCaret).x0, text.x1);

  // The cursor stands after two characters and nothing is selected.
  PlatformTest_Compose("kana", 2, 0);
  draw();
  const Span composition = span(kComposition), underline = span(kUnderline), caret = span(kCaret);
  ASSERT_GT(composition.count, 0);
  EXPECT_GT(composition.x0, text.x1) << "the composition follows the text";
  EXPECT_LE(underline.x0, composition.x0);
  EXPECT_GE(underline.x1, composition.x1);
  EXPECT_EQ(underline.y0, underline.y1) << "one line";
  EXPECT_GT(caret.x0, composition.x0) << "the caret stands inside the composition";
  EXPECT_LT(caret.x0, composition.x1);
  EXPECT_EQ(State().input.caretX, caret.x0) << "the candidate list opens at the caret";
  EXPECT_EQ(span(kSelected).count, 0);

  // Now two characters from the cursor on, "na", are the selected segment, so its underline starts
  // no further left than the caret.
  PlatformTest_Compose("kana", 2, 2);
  draw();
  const Span selected = span(kSelected);
  ASSERT_GT(selected.count, 0);
  EXPECT_GE(selected.x0, caret.x0);
  // One pixel of slack, as an underline may reach just past the last drawn pixel of the glyphs.
  EXPECT_LE(selected.x1, composition.x1 + 1);

  // Keys while composing, and at the commit, are the input method's.
  Tap(kKeyBackspace);
  Tap(kKeyEsc);
  Tap(kKeyEnter);
  EXPECT_EQ(DxCheckKeyInput(h), 0);
  EXPECT_EQ(TextOf(h), "ab");
  PlatformTest_Text("KANA");
  // The commit comes as text followed by an empty composition. The Enter tapped before the next
  // poll still belongs to it, so the input takes "KANA" but stays open.
  PlatformTest_Compose("", 0, 0);
  Tap(kKeyEnter);
  EXPECT_EQ(DxCheckKeyInput(h), 0) << "the Enter that committed the composition";
  EXPECT_EQ(TextOf(h), "abKANA");
  draw();
  EXPECT_EQ(span(kComposition).count, 0);
  // With the composition over, the keys are the input's again. Both taps are handled in one poll:
  // Backspace removes the last A, then Enter confirms.
  Tap(kKeyBackspace);
  Tap(kKeyEnter);
  EXPECT_EQ(DxCheckKeyInput(h), 1);
  EXPECT_EQ(TextOf(h), "abKAN");

  // A composition left when the input stops belongs to no input.
  const int next = DxCreateKeyInput(40, 1, 0, 0);
  DxSetActiveKeyInput(next);
  PlatformTest_Compose("zu", 2, 0);
  // Handle 0 leaves no input active, and this must drop the pending "zu", or it would appear in
  // whichever input is activated next.
  DxSetActiveKeyInput(0);
  EXPECT_EQ(State().input.composition, "");
  DxDeleteKeyInput(next);
  DxDeleteKeyInput(h);
}

TEST_F(KeyInputs, AnEdgedFontEdgesTheTextInThePositionAfterItsColour) {
  DxSetGraphMode(320, 120, 32, 60);
  ASSERT_EQ(DxInit(), 0);
  DxSetDefaultFontType(kDxFontTypeEdge);
  std::array<int, 34> colours;
  colours.fill(-1);
  colours[0] = 0xFF0000;
  // Position 0 colours the text and position 1 its edge.
  colours[1] = 0x00FFFF;
  DxSetKeyInputColors(colours);
  const int h = DxCreateKeyInput(40, 1, 0, 0);
  DxSetKeyInputText("Edge", h);
  DxClearDrawScreen();
  DxDrawKeyInput(10, 10, h, 1);
  int red = 0, cyan = 0;
  const auto& b = *State().back;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      // Each comparison adds 0 or 1. The test asks just that both colours occur, so it does not
      // depend on the exact shape of the glyphs.
      red += (b.Row(y)[x] & 0xFFFFFF) == 0xFF0000;
      cyan += (b.Row(y)[x] & 0xFFFFFF) == 0x00FFFF;
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(cyan, 0);
  DxDeleteKeyInput(h);
}

}  // namespace
}  // namespace narv::platform
