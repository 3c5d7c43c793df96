// The message text's icons and inline images, from the files of a game
// folder through the graphic cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "message/control_escape.h"
#include "message/message_resources.h"
#include "message/message_text.h"
#include "screen/graphic_cache.h"
#include "platform/dx.h"
#include "platform/state/state.h"
#include "shell_test_support.h"

namespace narv::test {
namespace {

using MessageGraphicsTest = ShellTest;

// The icon file is filled with the first colour and the panel with the second, so one frame can be
// searched for each image separately.
constexpr uint32_t kCyan = 0x00FFFF, kYellow = 0xFFFF00;

// The inclusive box of the back buffer's pixels of one colour: x0, y0, x1, y1.
std::array<int, 4> Ink(uint32_t colour) {
  const auto& b = *platform::State().back;
  // The box starts inside out, so the first matching pixel sets all four sides. A colour that is
  // nowhere on screen leaves {1048576, 1048576, -1, -1}, which equals no expected box.
  std::array<int, 4> box{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((b.Row(y)[x] & 0xFFFFFF) == colour)
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  return box;
}

TEST_F(MessageGraphicsTest, IconsAndInlineImagesLoadFromTheGameFolderAndAMissingOneIsReportedOnce) {
  std::string error;
  ASSERT_TRUE(fixture::WriteDescription(R"(
image Data/BasicData/icon001.png <<END
size 16 8
colours 00FFFF
END
image Data/Picture/panel.png <<END
size 32 16
colours FFFF00
END
)",
                                        game_, &error))
      << error;
  struct Seen {
    int iconHandle = 0, iconWidth = 0, iconHeight = 0;
    bool cached = false;
    std::array<int, 4> icon{}, panel{};
    int pen = -1;
  } seen;
  // The resources and the back buffer are read while the game runs, and the results are kept in
  // seen to be checked once RunGame has returned.
  duringPlay_ = [&] {
    const MessageResources& r = g_MessageResources;
    // Without icon 1 the fields stay 0 and the expectations below fail, instead of an index past
    // the end.
    if (r.IconHandles.size() > 1) {
      seen.iconHandle = r.IconHandles[1];
      seen.iconWidth = r.IconWidths[1];
      seen.iconHeight = r.IconHeights[1];
    }
    MessageText t;
    t.SourceText = MakeEscape(kEscIcon, 1) + MakeEscape(kEscImage) + "Picture/panel.png]" + MakeEscape(kEscImage) +
                   "Picture/none.png]";
    t.Instant = 1;
    t.OriginX = 10;
    t.OriginY = 10;
    DxSetDrawScreen(kDxBackScreen);
    // The missing image is asked for again in each of the five frames, so a report made per frame
    // would be counted more than once below.
    for (int frame = 0; frame < 5; ++frame) {
      DxClearDrawScreen();
      t.Render(0, 0, 1, 1);
      t.Render(1, 0, 1, 1);
    }
    seen.cached = g_GraphicCache.Find("Picture/panel.png") >= 0;
    seen.icon = Ink(kCyan);
    seen.panel = Ink(kYellow);
    seen.pen = t.PenX;
  };
  const RunResult r = RunGame("", 2);
  EXPECT_GE(seen.iconHandle, 1);
  EXPECT_EQ(seen.iconWidth, 16);
  EXPECT_EQ(seen.iconHeight, 8);
  EXPECT_TRUE(seen.cached);
  // The 16 x 8 icon at origin (10, 10) covers x 10 to 25 and y 10 to 17; the panel follows at x
  // 26.
  EXPECT_EQ(seen.icon, (std::array{10, 10, 25, 17})) << "drawn before the taller image raised the line";
  EXPECT_EQ(seen.panel, (std::array{26, 10, 57, 25}));
  // The pen counts from the origin: 48 here, not 58.
  EXPECT_EQ(seen.pen, 16 + 32) << "the missing image takes no room";
  size_t reports = 0;
  for (size_t at = r.stderrText.find("none.png"); at != std::string::npos; at = r.stderrText.find("none.png", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << r.stderrText;
}

}  // namespace
}  // namespace narv::test
