#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "pictures_fixture.h"
#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "platform/state/state.h"
#include "platform/testing.h"

namespace narv::test {
namespace {

using MaskedPictureTest = PicturesTest;

uint32_t Back(int x, int y) { return platform::BackBufferSurface().buffer->Row(y)[x] & 0xFFFFFF; }

// A filled box figure of one colour over the whole 64 x 48 screen.
PictureRecord Cover(int32_t number, uint32_t rgb, int32_t maskMode) {
  PictureRecord p;
  p.Number = number;
  p.NoImage = 0;
  p.IsWindow = 1;
  p.FigureKind = 0;
  p.SplitX = 64, p.SplitY = 48;
  p.Opacity = p.OpacityStart = 255;
  p.MoveFrames = 1;
  const auto offset = [](uint32_t channel) { return static_cast<int32_t>(channel) - 255; };
  p.ColorR = p.ColorRStart = offset(rgb >> 16 & 0xFF);
  p.ColorG = p.ColorGStart = offset(rgb >> 8 & 0xFF);
  p.ColorB = p.ColorBStart = offset(rgb & 0xFF);
  p.MaskMode = maskMode;
  return p;
}

// A row of the screen: 'r' red, 'b' blue, '.' the cleared screen.
std::string Row(int y, int x0, int x1) {
  std::string out;
  for (int x = x0; x < x1; ++x) {
    const uint32_t p = Back(x, y);
    out += p == 0xFF0000 ? 'r' : p == 0x0000FF ? 'b' : p == 0 ? '.' : '?';
  }
  return out;
}

std::string DrawLayer() {
  DxClearDrawScreen();
  DrawPictureLayer(0);
  return Row(4, 0, 12);
}

// A red picture under the mask and a blue one over it, not masked: the
// blue shows only where the layer blocks the red; after a hard reset the
// pictures' reload draws the layer again.
TEST_F(MaskedPictureTest, AMaskedPictureShowsThroughTheLayerAndSurvivesAHardReset) {
  // 4 x 1: bright, bright, dark, dark.
  WriteCells("Mask/bars.png", 4, 1, 2, 1, {0xFFFFFF, 0x000000});
  g_PictureList.Records = {Cover(1, 0x0000FF, 0), Cover(2, 0xFF0000, 1)};
  g_PictureList.RebuildIndex();
  EXPECT_EQ(DrawLayer(), "rrrrrrrrrrrr") << "no layer yet: nothing is masked";

  g_MaskLayer.DrawMaskImage(2, 0, 0, 0, "Mask/bars.png");
  g_MaskLayer.DrawMaskImage(8, 4, 1, 0, "Mask/bars.png");
  ASSERT_TRUE(reports_.empty());
  const std::string masked = DrawLayer();
  EXPECT_EQ(masked, "rrrrrrrrbbrr");
  EXPECT_EQ(Row(0, 0, 8), "rrbbrrrr");
  EXPECT_FALSE(platform::State().draw.useMask) << "the layer ends with masking off";

  ApplyPictureEffect(2, 2, {1002, 0, 0, 0, 0});
  EXPECT_EQ(DrawLayer(), "rrrrrrrrrrrr") << "the picture left the mask";
  ApplyPictureEffect(1, 5, {1001, 0, 0, 0, 0});
  EXPECT_EQ(DrawLayer(), "rrrrrrrr..rr") << "both under the mask: neither reaches the blocked pixels";
  ApplyPictureEffect(1, 1, {1002, 0, 0, 0, 0});
  EXPECT_EQ(DrawLayer(), masked);

  PlatformTest_RequestDeviceReset(true);
  ASSERT_EQ(DxProcessMessages(), 0);
  EXPECT_EQ(DrawLayer(), "rrrrrrrrrrrr") << "the reset lost the layer";
  ReloadPictureImages(0);
  EXPECT_EQ(DrawLayer(), masked);
  EXPECT_EQ(Row(0, 0, 8), "rrbbrrrr");
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace narv::test
