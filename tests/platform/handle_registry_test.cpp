#include <gtest/gtest.h>

#include <vector>

#include "platform/dx.h"
#include "support/test_support.h"

namespace {

constexpr int kKind = 20;

struct Rec {
  int value;
  int closed;
};

std::vector<int> g_closed;

int CloseRec(int handle, void* record) {
  static_cast<Rec*>(record)->closed++;
  g_closed.push_back(handle);
  return 0;
}

class HandleRegistryTest : public narv::test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    g_closed.clear();
    ASSERT_EQ(DxRegisterHandleType(kKind, sizeof(Rec), 3, &CloseRec, nullptr, "Test"), 0);
  }
  void TearDown() override {
    DxUnregisterHandleType(kKind);
    PlatformTest::TearDown();
  }
};

TEST_F(HandleRegistryTest, DeleteRunsTheCloseRoutineOnceAndFreesTheSlot) {
  const int h = DxAllocHandle(kKind);
  ASSERT_GT(h, 0);
  auto* r = static_cast<Rec*>(DxHandleRecord(h, kKind));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value, 0) << "records start zeroed";
  EXPECT_EQ(DxHandleRecord(h, kKind + 1), nullptr) << "a handle is looked up under its own kind only";

  EXPECT_EQ(DxDeleteHandle(h), 0);
  EXPECT_EQ(g_closed, std::vector<int>{h});
  EXPECT_EQ(DxHandleRecord(h, kKind), nullptr);
  EXPECT_EQ(DxDeleteHandle(h), -1) << "a stale handle is refused";
  EXPECT_EQ(g_closed.size(), 1u);

  const int again = DxAllocHandle(kKind);
  EXPECT_NE(again, h) << "the reused slot carries a new generation";
  EXPECT_EQ(static_cast<Rec*>(DxHandleRecord(again, kKind))->closed, 0) << "a reused record is zeroed again";
}

TEST_F(HandleRegistryTest, FreeSkipsTheCloseRoutineAndFullTablesRefuse) {
  const int a = DxAllocHandle(kKind), b = DxAllocHandle(kKind), c = DxAllocHandle(kKind);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(c, 0);
  EXPECT_EQ(DxAllocHandle(kKind), -1) << "three slots only";
  EXPECT_EQ(DxFreeHandle(b), 0);
  EXPECT_TRUE(g_closed.empty());
  EXPECT_GT(DxAllocHandle(kKind), 0);
}

TEST_F(HandleRegistryTest, UnregisterAndShutdownCloseEveryOpenHandle) {
  const int a = DxAllocHandle(kKind), b = DxAllocHandle(kKind);
  EXPECT_EQ(DxUnregisterHandleType(kKind), 0);
  EXPECT_EQ(g_closed.size(), 2u);
  EXPECT_EQ(DxDeleteHandle(a), -1);
  EXPECT_EQ(DxAllocHandle(kKind), -1) << "the kind is gone";

  ASSERT_EQ(DxRegisterHandleType(kKind, sizeof(Rec), 3, &CloseRec, nullptr, "Test"), 0);
  ASSERT_EQ(DxInit(), 0);
  const int c = DxAllocHandle(kKind);
  ASSERT_GT(c, 0);
  g_closed.clear();
  DxEnd();
  EXPECT_EQ(g_closed, std::vector<int>{c}) << "DxEnd closes what is still open";
  (void)b;
}

TEST_F(HandleRegistryTest, RefusesTakenAndInvalidKinds) {
  EXPECT_EQ(DxRegisterHandleType(kKind, 8, 4, nullptr, nullptr, "Again"), -1);
  EXPECT_EQ(DxRegisterHandleType(1, 8, 4, nullptr, nullptr, "Image"), -1) << "built-in kinds stay";
  for (int kind : {0, -1, 32}) EXPECT_EQ(DxRegisterHandleType(kind, 8, 4, nullptr, nullptr, "Bad"), -1) << kind;
  EXPECT_EQ(DxRegisterHandleType(21, 8, 0, nullptr, nullptr, "Empty"), -1);
  EXPECT_EQ(DxAllocHandle(22), -1) << "unregistered kind";
  EXPECT_EQ(DxUnregisterHandleType(22), -1);
}

TEST(CriticalSection, IsReentrantAndRefusesUninitialised) {
  DxCriticalSection cs;
  EXPECT_EQ(DxLockCriticalSection(&cs), -1);
  ASSERT_EQ(DxInitCriticalSection(&cs), 0);
  EXPECT_EQ(DxLockCriticalSection(&cs), 0);
  EXPECT_EQ(DxLockCriticalSection(&cs), 0);
  EXPECT_EQ(DxUnlockCriticalSection(&cs), 0);
  EXPECT_EQ(DxUnlockCriticalSection(&cs), 0);
  EXPECT_EQ(DxDeleteCriticalSection(&cs), 0);
  EXPECT_EQ(DxLockCriticalSection(&cs), -1);
  EXPECT_EQ(DxLockCriticalSection(nullptr), -1);
}

}  // namespace
