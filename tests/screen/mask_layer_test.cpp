/*
 * Checks the mask layer on two sides: what the platform's layer lets through, and the list of
 * operations kept so that the layer can be drawn again after a device reset. Each operation is
 * three numbers, x, y and mode for an image or -9999, -1 and the value for a fill, with its file
 * name at the same index in operationNames. Images are loaded once per name and kept until the
 * masks are cleared. The list must match the layer, since RebuildMaskLayer has only it to work
 * from.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/mask_layer.h"
#include "screen_fixtures.h"
#include "platform/dx.h"
#include "platform/testing.h"

namespace narv::test {
namespace {

using Ops = std::vector<std::array<int32_t, 3>>;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

class MaskLayerTest : public ScreenTest {
 protected:
  // Which pixels of row y a white box over the whole screen reaches through
  // the layer: 'o' reached, '-' kept black.
  static std::string Row(int y, int x0, int x1) {
    // The mask is off for the black ground so that every pixel starts black, on only for the white
    // box, and off again so that later drawing is not masked.
    DxSetUseMaskScreen(0);
    DxDrawBox(0, 0, 64, 48, DxGetColor(0, 0, 0), 1);
    DxSetUseMaskScreen(1);
    DxDrawBox(0, 0, 64, 48, DxGetColor(255, 255, 255), 1);
    DxSetUseMaskScreen(0);
    std::string out;
    for (int x = x0; x < x1; ++x) out += BackRgb(x, y) == kWhite ? 'o' : BackRgb(x, y) == kBlack ? '-' : '?';
    return out;
  }
};

TEST_F(MaskLayerTest, TheFirstMaskImageMakesTheLayerAndAFillStartsTheListAnew) {
  // 4 x 2: its left half bright (blocks), its right half dark.
  WriteCells("half.png", 4, 2, 2, 2, {0xFFFFFF, 0x000000});
  MaskLayer& m = g_MaskLayer;
  // No layer exists yet, so this call makes one and records a fill of 0 ahead of the image. The
  // bright half blocks x 10 and 11 on rows 3 and 4.
  m.DrawMaskImage(10, 3, 0, 0, "half.png");
  EXPECT_EQ(m.created, 1);
  EXPECT_EQ(m.operations, (Ops{{-9999, -1, 0}, {10, 3, 0}}));
  EXPECT_EQ(m.operationNames, (std::vector<std::string>{"", "half.png"}));
  EXPECT_EQ(Row(3, 8, 16), "oo--oooo") << "drawn into the platform's layer";
  EXPECT_EQ(Row(5, 8, 16), "oooooooo");

  m.DrawMaskImage(20, 3, 1, 0, "half.png");
  m.DrawMaskImage(30, 3, 1, 0, "half.png");
  EXPECT_EQ(m.operations.size(), 4u);
  // A fill covers whatever was drawn before, so the four recorded operations shrink to this one.
  // The loaded image stays.
  FillMaskLayer(1);
  EXPECT_EQ(m.operations, (Ops{{-9999, -1, 1}}));
  EXPECT_EQ(m.operationNames, (std::vector<std::string>{""}));
  EXPECT_EQ(Row(3, 8, 16), "--------");
  EXPECT_EQ(m.images.size(), 1u) << "one load per name";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MaskLayerTest, PlacementScaleCentringAndModes) {
  WriteCells("wide.png", 64, 32, 64, 32, {0xFFFFFF});
  struct Case {
    int scale, x, y, mode, centred;
    std::array<int32_t, 3> recorded;  // {0, 0, -1}: nothing recorded
    const char* what;
  };
  // The first case gives 2 x 100 - 64 / 2 = 168 and 2 x 50 - 32 / 2 = 84. The third stops at -9998
  // because an x of -9999 marks a fill.
  const Case cases[] = {
      {2, 100, 50, 0, 1, {168, 84, 0}, "doubled, then half the mask's size off"},
      {1, 100, 50, 1, 0, {100, 50, 1}, "as given"},
      {1, -20000, -30000, 0, 0, {-9998, -30000, 0}, "x held right of the fill mark, y not"},
      {1, 5, 5, 2, 0, {0, 0, -1}, "mode 2 records nothing"},
  };
  for (const Case& c : cases) {
    // Each case starts without a layer, so the fill of 0 heads every expected list, even where the
    // image itself is not recorded.
    ResetScreenGlobals();
    g_RunSettings.screenScale = c.scale;
    g_MaskLayer.DrawMaskImage(c.x, c.y, c.mode, c.centred, "wide.png");
    const Ops expected = c.recorded[2] == -1 ? Ops{{-9999, -1, 0}} : Ops{{-9999, -1, 0}, c.recorded};
    EXPECT_EQ(g_MaskLayer.operations, expected) << c.what;
    EXPECT_EQ(g_MaskLayer.images.size(), 1u) << c.what << ": the file is loaded whatever the mode";
  }
  g_RunSettings.screenScale = 1;
}

TEST_F(MaskLayerTest, AMissingFileIsReportedOncePerNameUntilTheMasksAreCleared) {
  MaskLayer& m = g_MaskLayer;
  m.DrawMaskImage(1, 2, 0, 1, "none.png");
  // The -1 stored under the name by the first call keeps this one from loading and reporting
  // again.
  m.DrawMaskImage(3, 4, 1, 0, "none.png");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].location, "none.png");
  EXPECT_NE(reports_[0].message.find("LoadGraphic"), std::string::npos);
  EXPECT_EQ(m.images.at("none.png"), -1);
  EXPECT_EQ(m.operations, (Ops{{-9999, -1, 0}, {1, 2, 0}, {3, 4, 1}})) << "recorded all the same";

  // Blocking everything first makes the open row below prove that ClearMasks refills the layer
  // with 0.
  FillMaskLayer(1);
  ClearMasks();
  EXPECT_TRUE(m.images.empty());
  EXPECT_EQ(m.operations, (Ops{{-9999, -1, 0}})) << "the layer is cleared to 0 and kept";
  EXPECT_EQ(m.created, 1);
  EXPECT_EQ(Row(10, 0, 4), "oooo");
  m.DrawMaskImage(1, 2, 0, 0, "none.png");
  EXPECT_EQ(reports_.size(), 2u) << "loaded, and so reported, again";
}

TEST_F(MaskLayerTest, RecordingOnlyWhileOnAndOnlyKnownKinds) {
  MaskLayer& m = g_MaskLayer;
  m.RecordOperation({MaskOperation::kImage, 1, 2, 1, "a.png"});
  // Kind 7 is neither an image nor a fill, so nothing is added to either list.
  m.RecordOperation({7, 3, 4, 0, "b.png"});
  m.recording = 0;
  m.RecordOperation({MaskOperation::kFill, 0, 0, 1, ""});
  EXPECT_EQ(m.operations, (Ops{{1, 2, 1}}));
  EXPECT_EQ(m.operationNames, (std::vector<std::string>{"a.png"}));
  ClearMasks();
  EXPECT_EQ(m.created, 0) << "clearing makes no layer";
  // The platform's refusal confirms that no layer was made.
  EXPECT_EQ(DxFillMaskScreen(0), -1);
}

TEST_F(MaskLayerTest, RebuildAfterAHardResetDrawsTheLayerAgain) {
  // A reset before any mask was used: an empty layer, nothing replayed.
  RebuildMaskLayer();
  EXPECT_EQ(g_MaskLayer.created, 1);
  EXPECT_TRUE(g_MaskLayer.operations.empty());
  EXPECT_EQ(g_MaskLayer.recording, 1);
  EXPECT_EQ(Row(0, 0, 4), "oooo");

  WriteCells("dot.png", 2, 2, 2, 2, {0xFFFFFF});
  g_RunSettings.screenScale = 2;
  FillMaskLayer(0);
  g_MaskLayer.DrawMaskImage(3, 4, 1, 1, "dot.png");  // centred: (6 - 1, 8 - 1)
  g_MaskLayer.DrawMaskImage(10, 4, 0, 0, "dot.png");
  const Ops before = g_MaskLayer.operations;
  EXPECT_EQ(before, (Ops{{-9999, -1, 0}, {5, 7, 1}, {20, 8, 0}}));
  // The first dot covers x 5 and 6 on rows 7 and 8, the second x 20 and 21 on rows 8 and 9, so row
  // 8 shows both.
  const std::string row7 = Row(7, 0, 24), row8 = Row(8, 0, 24);
  EXPECT_EQ(row7, "ooooo--ooooooooooooooooo");
  EXPECT_EQ(row8, "ooooo--ooooooooooooo--oo");

  PlatformTest_RequestDeviceReset(true);
  // The requested reset is carried out while messages are processed.
  ASSERT_EQ(DxProcessMessages(), 0);
  EXPECT_EQ(Row(7, 0, 24), std::string(24, 'o')) << "the reset took the layer";
  RebuildMaskLayer();
  EXPECT_EQ(Row(7, 0, 24), row7);
  EXPECT_EQ(Row(8, 0, 24), row8);
  // Recorded positions are already scaled and centred, so the replay has to use them as they are.
  EXPECT_EQ(g_MaskLayer.operations, before) << "the replay records nothing";
  EXPECT_EQ(g_MaskLayer.images.size(), 1u) << "the file loaded again";
  EXPECT_TRUE(reports_.empty());
  g_RunSettings.screenScale = 1;
}

}  // namespace
}  // namespace narv::test
