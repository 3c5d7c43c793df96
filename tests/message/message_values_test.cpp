// Values that a save holds or a command sets, at the ends of the int range
// and beside them, reaching the text walk and the two windows: a string
// picture's place and scales (shown at once or typing), the shadow offset,
// the typing speeds, the windows' places, pads and cursor blend. Under the
// sanitizers any overflow or out-of-range conversion stops the run; the
// checks say what the text still does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "interpreter/event_interpreter.h"
#include "message/message_text_support.h"
#include "message/message_windows.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/state/state.h"

namespace narv::test {
namespace {

constexpr int32_t kIntValues[] = {INT32_MAX, INT32_MIN, 0x40000000, -0x40000000, -1, 0, 1};
constexpr unsigned kRed = 0xFF0000, kYellow = 0xFFFF00, kCyan = 0x00FFFF;

bool AnyInk(unsigned colour) {
  const auto& b = *platform::State().back;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((b.Row(y)[x] & 0xFFFFFF) == colour) return true;
  return false;
}

int Solid(int w, int h, unsigned colour) {
  const int img = DxCreateBlankImage(w, h);
  DxSetDrawScreen(img);
  DxDrawBox(0, 0, w, h, colour, 1);
  DxSetDrawScreen(kDxBackScreen);
  return img;
}

class OneImage : public MessageGraphics {
 public:
  int LoadIcon(const std::string&) override { return 0; }
  int InlineImage(const std::string&) override {
    if (image == 0) image = Solid(24, 16, kCyan);
    return image;
  }
  int image = 0;
};

class ValuesInText : public MessageTextTest {
 protected:
  void SetUp() override {
    MessageTextTest::SetUp();
    SetMessageGraphics(&images_);
    g_MessageResources.IconHandles.assign(4, 0);
    g_MessageResources.IconWidths.assign(4, 12);
    g_MessageResources.IconHeights.assign(4, 12);
    g_MessageResources.IconHandles[3] = Solid(12, 12, kCyan);
    DxClearDrawScreen();
  }
  // Red text, yellow shadow, cyan ruby (row 13).
  static MessageText Text(const std::string& s, float ox, float oy) {
    MessageText t;
    t.ColorTableDirty = 0;
    t.ColorTable.assign(14, static_cast<int>(DxGetColor(255, 0, 0)));
    t.ColorTable[3] = static_cast<int>(DxGetColor(255, 255, 0));
    t.ColorTable[13] = static_cast<int>(DxGetColor(0, 255, 255));
    t.OriginX = ox, t.OriginY = oy;
    t.SourceText = s;
    t.Instant = 1;
    return t;
  }
  // Every part of the walk that places something: centred lines of two
  // widths, a shadow, ruby, an icon, whole and half-size inline images and
  // pen moves.
  static std::string RichText() {
    return Esc(kEscAlignCenter) + Esc(kEscColorS, 3 + 1) + Esc(kEscShadowOn) + "Wide line\nA" + Esc(kEscRuby) +
           "WW,ii]" + Esc(kEscIcon, 3) + Esc(kEscImage) + "a.png]" + Esc(kEscIconSize, 50) + Esc(kEscImage) +
           "a.png]" + Esc(kEscMoveX, 5000 + 7) + Esc(kEscMoveY, 5000 - 3) + "B";
  }
  OneImage images_;
};

// The place and the scales a string picture's placement hands the walk:
// the origin from its position, shift and focus zoom, the scales from zoom
// x focus zoom (up to about 2.3e14 either way), at rest and turned.
TEST_F(ValuesInText, AStringPictureAtAnyPlaceAndScaleLaysOutAsAtRest) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float origins[] = {20.0f, 2147483648.0f, -2147483904.0f, 3e9f, -3e9f, 1e15f, -1e15f, kInf, -kInf};
  const double scales[] = {1.0, 0.0, -1.0, 0.5, -0.01, 2.1474836e7, -2.1474836e7, 2.3058430e14, -2.3058430e14};
  const double angles[] = {0.0, 0.5};
  MessageText rest = Text(RichText(), 20, 40);
  rest.Render(0, 0, 1, 1);
  rest.Render(1, 0, 1, 1);
  ASSERT_TRUE(AnyInk(kRed));
  ASSERT_TRUE(AnyInk(kCyan));
  for (const bool typing : {false, true}) {
    for (const float ox : origins) {
      for (const double scale : scales) {
        for (const double angle : angles) {
          SCOPED_TRACE(testing::Message() << "typing " << typing << ", origin " << ox << ", scale " << scale
                                          << ", angle " << angle);
          MessageText t = Text(RichText(), ox, -ox);
          t.Render(0, 0, 1, 1);
          if (typing) {
            t.Instant = 0;
            t.BegunText.clear();
            t.Render(0, 0, 1, 1);
            t.TypePos = 5;  // part of the first line
          }
          DxClearDrawScreen();
          t.Render(1, angle, scale, scale * 0.75);
          if (typing) {
            EXPECT_LT(t.LineIndex, 1);
          } else {
            EXPECT_EQ(t.PenX, rest.PenX);
            EXPECT_EQ(t.PenY, rest.PenY);
            EXPECT_EQ(t.LineIndex, rest.LineIndex);
          }
          if (std::abs(ox) >= 3e9f && scale == 1.0 && angle == 0.0) {
            EXPECT_FALSE(AnyInk(kRed)) << "a text far off the screen draws nothing on it";
          }
        }
      }
    }
  }
}

// The shadow offset of the system part may be any int: drawn upright at
// scale 1, scaled and turned, the glyph is drawn and its shadow lands at
// the offset, off the screen for the far ones.
TEST_F(ValuesInText, AShadowOffsetOfAnyIntDrawsTheGlyphAndPutsTheShadowAtTheOffset) {
  struct Path {
    const char* what;
    double angle, scale;
  } paths[] = {{"upright", 0.0, 1.0}, {"scaled", 0.0, 1.5}, {"turned", 0.3, 1.0}};
  for (const Path& p : paths) {
    for (const int32_t offset : kIntValues) {
      SCOPED_TRACE(testing::Message() << p.what << ", offset " << offset);
      g_SystemState.message.ShadowOffset = offset;
      for (const bool escape : {false, true}) {
        // From the start of the walk, or switched on by its escape (which
        // takes at least 1).
        MessageText t = Text(Esc(kEscColorS, 3 + 1) + (escape ? Esc(kEscShadowOn) : "") + "I", 171, 60);
        t.Render(0, 0, 1, 1);
        DxClearDrawScreen();
        t.Render(1, p.angle, p.scale, p.scale);
        EXPECT_TRUE(AnyInk(kRed));
        const int drawn = escape ? std::max(1, offset) : offset;
        const bool near = drawn != 0 && std::abs(static_cast<int64_t>(drawn)) < 100;
        EXPECT_EQ(AnyInk(kYellow), near) << (escape ? "escape" : "walk start");
      }
    }
  }
  g_SystemState.message.ShadowOffset = 0;
}

// A negative typing speed takes the typewriter below zero, as far as any
// number of frames carries it: nothing is typed. A speed escape of 0 takes
// the string pictures' speed of any int, at least 1.
TEST_F(ValuesInText, ATypewriterFarBelowZeroTypesNothing) {
  for (const double pos : {-1.0, -2147483649.0, -3e9, -1e18, -1e300}) {
    SCOPED_TRACE(pos);
    MessageText t = Text("Hi" + Esc(kEscRuby) + "WW,i]", 20, 40);
    t.Instant = 0;
    t.Render(0, 0, 1, 1);
    t.TypePos = pos;
    DxClearDrawScreen();
    t.Render(1, 0, 1, 1);
    EXPECT_EQ(t.PenX, 0);
    EXPECT_FALSE(AnyInk(kRed));
  }
  for (const int32_t speed : kIntValues) {
    g_SystemState.message.PictureTextSpeed = speed;
    MessageText t = Text(Esc(kEscSpeed, 0) + "Hi", 20, 40);
    t.Instant = 0;
    t.Render(0, 0, 1, 1);
    t.TypePos = 1e6;
    t.Render(1, 0, 1, 1);
    EXPECT_EQ(t.TypingSpeed, std::max(1, speed)) << speed;
  }
}

// A text (a string variable's, say) may move its pen 10,000 pixels an
// escape, hundreds of thousands of times: the pen stops at the int range's
// end, and the glyphs and line metrics after it are measured from there.
TEST_F(ValuesInText, ATextOfManyMovesKeepsItsPenInTheIntRange) {
  std::string moves;
  for (int i = 0; i < 215'000; ++i) moves += Esc(kEscMoveX, 5000 + 10000) + Esc(kEscMoveY, 5000 + 10000);
  for (const int scale : {1, 2}) {
    screenScale_ = scale;
    MessageText t = Text(moves + "A" + Esc(kEscIcon, 3) + Esc(kEscRuby) + "W,i]", 20, 40);
    t.Render(0, 0, 1, 1);
    t.Render(1, 0, 1, 1);
    t.Render(1, 0.4, 1.5, 1.5);
    EXPECT_EQ(t.LineIndex, 0);
    EXPECT_EQ(t.PenX, INT32_MAX) << scale;
    EXPECT_EQ(t.PenY, INT32_MAX) << scale;
    int w = 0, h = 0;
    t.Measure(&w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
  }
}

// The windows with skins, placed and padded by values of any int at screen
// scales 1 and 2, in both window geometries: a message with a choice types
// out, draws, and the choice still answers the key and the mouse.
class ValuesInWindows : public MessageTextTest {
 protected:
  void SetUp() override {
    MessageTextTest::SetUp();
    g_Input = InputState();
    message_.LoadImages();
    choice_.LoadImages();
    for (MessageText* t : {&message_.Text(), &choice_.text}) {
      t->ColorTableDirty = 0;
      t->ColorTable.assign(1, static_cast<int>(DxGetColor(255, 255, 255)));
    }
    // A page cursor of one cell, a window skin and a cursor skin of one
    // frame, nine cells each.
    message_.CursorImage = Solid(16, 16, kRed);
    message_.HasCursor = 1;
    message_.CursorWidth = message_.CursorHeight = 16;
    choice_.HasWindow = 1;
    choice_.HasCursor = 1;
    choice_.CursorImage = Solid(24, 24, kYellow);
    choice_.WindowCells.assign(1, Solid(24, 24, kCyan));
    choice_.CursorCells.assign(1, choice_.CursorImage);
    for (int i = 0; i < 9; ++i) {
      choice_.WindowCells.push_back(Solid(8, 8, kCyan));
      choice_.CursorCells.push_back(Solid(8, 8, kYellow));
    }
    choice_.WindowCellWidth = choice_.WindowCellHeight = 8;
    choice_.CursorCellWidth = choice_.CursorCellHeight = 8;
    choice_.CursorFrames = 1;
  }
  void TearDown() override {
    g_Input = InputState();
    MessageTextTest::TearDown();
  }
  void Frame() {
    DxClearDrawScreen();
    choice_.Update();
    message_.Update();
    message_.Draw();
    choice_.Draw();
    g_Input.buttonPressed = {};
    g_Input.mouseLeftPressed = 0;
  }
  // A message with two choices, as the message command hands them over.
  void Hand() {
    MessageHandover& b = g_GameStateBlock.message;
    waiter_.messageWait = 1;
    b.PendingMessage = "Go?";
    b.MessageWaitKind = 1;
    b.MessageWaiter = &waiter_;
    b.MessageWithChoices = 1;
    b.PendingChoices = "Yes\nNo\n";
    b.ChoiceCount = 2;
    b.ChoiceCancelValue = -1;
    b.ChoiceFlags = 0;
    b.ChoiceBranchIndent = 0;
    b.ChoiceWaiter = &waiter_;
  }

  MessageWindow message_;
  ChoiceWindow choice_;
  EventInterpreter waiter_;
};

TEST_F(ValuesInWindows, WindowPlacesPadsAndBlendsOfAnyIntPlaceDrawAndAnswer) {
  for (const int version : {230, 220}) {
    for (const int scale : {1, 2}) {
      for (const int32_t v : kIntValues) {
        for (const bool mouse : {false, true}) {
          SCOPED_TRACE(testing::Message() << "version " << version << ", scale " << scale << ", value " << v
                                          << ", mouse " << mouse);
          SetDataVersion(version);
          screenScale_ = scale;
          MessageSettings& m = g_SystemState.message;
          m.messageWindowX = m.messageWindowY = v;
          m.choiceWindowX = m.choiceWindowY = v;
          m.choicePadX = m.choicePadY = v;
          m.choiceCursorBlend = v;
          m.pageCursorOffsetY = static_cast<int16_t>(v < 0 ? INT16_MIN : INT16_MAX);
          m.pageCursorX = static_cast<int16_t>(v < 0 ? INT16_MIN : INT16_MAX);
          m.messageOpenDelay = 0;
          m.messageSpeed = 1'000'000;
          m.mouseInput = mouse ? 1 : 0;
          g_Input.mouseX = g_Input.mouseY = 0;
          Hand();
          for (int i = 0; i < 20 && !(choice_.Showing && choice_.OpenDelay <= 0 && choice_.Alpha == 255); ++i) Frame();
          ASSERT_TRUE(choice_.Showing);
          Frame();
          if (mouse) g_Input.mouseLeftPressed = 1;
          else g_Input.buttonPressed[0] = 1;
          Frame();
          EXPECT_FALSE(choice_.Showing) << "the choice answers";
          EXPECT_EQ(waiter_.messageWait, 0);
          for (int i = 0; i < 3 && message_.Showing; ++i) Frame();
          EXPECT_FALSE(message_.Showing);
        }
      }
    }
  }
}

// The message window's typing speed may be any int; one far below zero
// takes the typewriter below any int, frame after frame, and types nothing.
TEST_F(ValuesInWindows, AMessageAtAnyTypingSpeedTypesOrWaitsWithoutOverflow) {
  for (const int32_t speed : kIntValues) {
    SCOPED_TRACE(speed);
    MessageSettings& m = g_SystemState.message;
    m.messageWindowX = m.messageWindowY = -1;
    m.messageOpenDelay = 0;
    m.messageSpeed = speed;
    MessageHandover& b = g_GameStateBlock.message;
    waiter_.messageWait = 1;
    b.PendingMessage = "Hello";
    b.MessageWaitKind = 1;
    b.MessageWaiter = &waiter_;
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_EQ(message_.WaitingKey != 0, speed >= 0x40000000) << "typed out at once at a high speed";
    if (speed <= -0x40000000) {
      EXPECT_LT(message_.Text().TypePos, -2147483648.0);
    }
    message_.Close();
  }
}

}  // namespace
}  // namespace narv::test
