#include "platform/core/handles.h"

#include <gtest/gtest.h>

#include "platform/dx.h"
#include "platform/gfx/images.h"
#include "support/test_support.h"

namespace narv::platform {
namespace {

TEST(HandleTable, HandlesCarryKindGenerationAndSlot) {
  HandleTable<int> t(kKindSound, 4);
  const int a = t.Add(10);
  const int b = t.Add(20);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(HandleKindOf(a), kKindSound);
  EXPECT_EQ(HandleSlot(a), 0);
  EXPECT_EQ(HandleSlot(b), 1);
  EXPECT_EQ(HandleGeneration(a), 1);
  EXPECT_EQ(*t.Get(b), 20);
  EXPECT_EQ(t.LiveCount(), 2);
}

TEST(HandleTable, StaleAndForeignHandlesAreRefused) {
  HandleTable<int> t(kKindImage, 4);
  const int a = t.Add(1);
  ASSERT_TRUE(t.Remove(a));
  const int reused = t.Add(2);
  EXPECT_EQ(HandleSlot(reused), HandleSlot(a)) << "the freed slot is reused";
  EXPECT_NE(reused, a);
  EXPECT_EQ(t.Get(a), nullptr) << "a stale handle never reaches the newer object";
  EXPECT_FALSE(t.Remove(a));
  EXPECT_EQ(*t.Get(reused), 2);

  const int foreign = MakeHandle(kKindSound, HandleGeneration(reused), HandleSlot(reused));
  EXPECT_EQ(t.Get(foreign), nullptr);
  for (int bad : {0, -1, -2, 0x7FFFFFFF}) EXPECT_EQ(t.Get(bad), nullptr) << bad;
}

TEST(HandleTable, ClearMakesEveryHandleStale) {
  HandleTable<int> t(kKindFont, 8);
  const int a = t.Add(1), b = t.Add(2);
  t.Clear();
  EXPECT_EQ(t.LiveCount(), 0);
  EXPECT_EQ(t.Get(a), nullptr);
  EXPECT_EQ(t.Get(b), nullptr);
  const int c = t.Add(3);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
}

TEST(HandleTable, FullTableAnswersMinusOne) {
  HandleTable<int> t(kKindMask, 2);
  EXPECT_GT(t.Add(1), 0);
  EXPECT_GT(t.Add(2), 0);
  EXPECT_EQ(t.Add(3), -1);
}

TEST(HandleTable, GenerationWrapsSkippingZero) {
  HandleTable<int> t(kKindImage, 1);
  int h = t.Add(0);
  for (int i = 0; i < kMaxGeneration + 5; ++i) {
    ASSERT_TRUE(t.Remove(h));
    h = t.Add(i);
    ASSERT_GT(h, 0);
    ASSERT_GE(HandleGeneration(h), 1);
    ASSERT_LE(HandleGeneration(h), kMaxGeneration);
  }
}

using ImageHandles = narv::test::PlatformTest;

TEST_F(ImageHandles, StaleImagesAfterDeleteAllAreRefused) {
  ASSERT_EQ(DxInit(), 0);
  const int a = AddScreenImage(8, 8, false);
  const int b = AddScreenImage(4, 2, true);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(DxGetImageHandleCount(), 2);
  ASSERT_EQ(DxSetDrawScreen(b), 0);

  EXPECT_EQ(DxDeleteAllImages(), 0);
  EXPECT_EQ(DxGetImageHandleCount(), 0);
  EXPECT_EQ(DxGetDrawScreen(), kDxBackScreen) << "the target falls back to the back screen";
  int w = 0, h = 0;
  EXPECT_EQ(DxGetImageSize(a, &w, &h), -1);
  EXPECT_EQ(DxDeleteHandle(a), -1) << "callers delete stale handles again; that must be harmless";
  EXPECT_EQ(DxSetDrawScreen(b), -1);

  const int c = AddScreenImage(3, 5, false);
  EXPECT_EQ(DxDeleteHandle(a), -1);
  ASSERT_EQ(DxGetImageSize(c, &w, &h), 0) << "an old handle did not delete the new image";
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(DxDeleteHandle(c), 0);
  EXPECT_EQ(DxDeleteHandle(c), -1);
}

}  // namespace
}  // namespace narv::platform
