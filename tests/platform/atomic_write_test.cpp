#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

TEST(AtomicWrite, TemporariesLeftByAnUnfinishedWriteGoAtTheNextWrite) {
  narv::test::TempDir dir;
  std::ofstream(dir.Path() / ".narv-write-Ab12Cd") << "cut short";
  std::ofstream(dir.Path() / ".narv-write-Ef34Gh") << "still being written";
  std::ofstream(dir.Path() / ".narv-other") << "not ours";
  // A writer that is still at work holds its temporary locked.
  const int busy = ::open((dir.Path() / ".narv-write-Ef34Gh").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  ASSERT_TRUE(SvcWriteFileAtomic((dir.Path() / "Game.ini").c_str(), "ini", 3));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".narv-write-Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / ".narv-write-Ef34Gh"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / ".narv-other"));
  ::close(busy);
}

TEST(AtomicWrite, AReadOnlyFileIsNotReplaced) {
  narv::test::TempDir dir;
  const auto target = dir.Path() / "Save01.sav";
  ASSERT_TRUE(SvcWriteFileAtomic(target.c_str(), "old", 3));
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_FALSE(SvcWriteFileAtomic(target.c_str(), "new", 3));
  EXPECT_EQ(narv::test::ReadFile(target), "old");
}

}  // namespace
