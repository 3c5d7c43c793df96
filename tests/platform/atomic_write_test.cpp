#include <gtest/gtest.h>

#include <filesystem>

#include "platform/services_write.h"
#include "support/test_support.h"

namespace {

TEST(AtomicWrite, ReplacesWholeFilesAndLeavesNothingBehindOnFailure) {
  narv::test::TempDir dir;
  const auto target = dir.Path() / "Game.ini";
  ASSERT_TRUE(SvcWriteFileAtomic(target.c_str(), "old", 3));
  ASSERT_TRUE(SvcWriteFileAtomic(target.c_str(), "new text", 8));
  EXPECT_EQ(narv::test::ReadFile(target), "new text");
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::others_read);

  // A target that cannot be replaced (a folder with something in it) keeps
  // what it had, and the temporary file is gone.
  const auto blocked = dir.Path() / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(SvcWriteFileAtomic(blocked.c_str(), "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));

  EXPECT_FALSE(SvcWriteFileAtomic((dir.Path() / "missing/x.txt").c_str(), "x", 1));
  EXPECT_FALSE(SvcWriteFileAtomic("", "x", 1));
  EXPECT_FALSE(SvcWriteFileAtomic(nullptr, "x", 1));

  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "only Game.ini: no temporary file is left";
  EXPECT_TRUE(SvcWriteFileAtomic((dir.Path() / "empty").c_str(), nullptr, 0));
}

}  // namespace
