/*
 * Checks the two atomic file writers: SvcWriteFileAtomic, which replaces a file as a whole or
 * leaves it as it was, and SvcWriteFileAtomicUnlessSame, which also leaves a file alone when
 * nothing would change. Each test works in a TempDir of its own and judges by what is then on
 * disk: contents, permissions, leftover temporaries and, through InodeOf, whether the target is
 * still the same file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
  // A temporary made the way mkstemp does it is readable by its owner alone; the finished file
  // must not keep such a mode.
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::others_read);

  // A target that cannot be replaced (a folder with something in it) keeps
  // what it had, and the temporary file is gone.
  const auto blocked = dir.Path() / "blocked";
  // The inner folder gives the target contents, so the check below can show they survived the
  // refused write.
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(SvcWriteFileAtomic(blocked.c_str(), "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));

  // The missing parent folder is not created; the write just fails, as it does for an empty or
  // null path.
  EXPECT_FALSE(SvcWriteFileAtomic((dir.Path() / "missing/x.txt").c_str(), "x", 1));
  EXPECT_FALSE(SvcWriteFileAtomic("", "x", 1));
  EXPECT_FALSE(SvcWriteFileAtomic(nullptr, "x", 1));

  int files = 0;
  // Adds 1 for a regular file and 0 for a folder, so "blocked" does not count. The iterator also
  // lists dot files, which is how a leftover temporary would show up.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "only Game.ini: no temporary file is left";
  // Null data is accepted when the length is 0. This comes after the count because it adds a
  // second file.
  EXPECT_TRUE(SvcWriteFileAtomic((dir.Path() / "empty").c_str(), nullptr, 0));
}

TEST(AtomicWrite, TemporariesLeftByAnUnfinishedWriteGoAtTheNextWrite) {
  narv::test::TempDir dir;
  // Each stream is a temporary object, closed at the end of its statement, so the file is written
  // out and nobody holds it.
  std::ofstream(dir.Path() / ".narv-write-Ab12Cd") << "cut short";
  std::ofstream(dir.Path() / ".narv-write-Ef34Gh") << "still being written";
  std::ofstream(dir.Path() / ".narv-other") << "not ours";
  // A writer that is still at work holds its temporary locked.
  const int busy = ::open((dir.Path() / ".narv-write-Ef34Gh").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  // flock locks belong to the open file description, so the lock conflicts even with another open
  // in this same process. That lets one process play both writers.
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  ASSERT_TRUE(SvcWriteFileAtomic((dir.Path() / "Game.ini").c_str(), "ini", 3));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".narv-write-Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / ".narv-write-Ef34Gh"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / ".narv-other"));
  ::close(busy);
}

// A rename asks for write permission on the folder, not on the file it replaces, so the refusal
// has to come from looking at the target's own mode.
TEST(AtomicWrite, AReadOnlyFileIsNotReplaced) {
  narv::test::TempDir dir;
  const auto target = dir.Path() / "Save01.sav";
  ASSERT_TRUE(SvcWriteFileAtomic(target.c_str(), "old", 3));
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_FALSE(SvcWriteFileAtomic(target.c_str(), "new", 3));
  EXPECT_EQ(narv::test::ReadFile(target), "old");
}

// lstat does not follow links, so a symlink gives its own inode and not that of the file it points
// to. Gives 0 when the path cannot be read.
ino_t InodeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A file already holding the bytes stays the very file it was; anything
// else the write would change is written as a plain write does it.
TEST(AtomicWrite, UnlessSameLeavesOnlyAnUnchangedPlainFileAlone) {
  namespace fs = std::filesystem;
  using fs::perms;
  // The wanted bytes are "ini" with mode 0644, and only the first row has both in a plain file.
  // "INI" defeats a check of length alone, "in" and "ini\r\n" a check of the common start alone.
  const struct {
    const char* what;
    const char* before;  // null: a link to a file holding the bytes
    perms mode;
    bool kept;
  } kCases[] = {
      {"the same bytes", "ini", perms(0644), true},
      {"other bytes of the same length", "INI", perms(0644), false},
      {"the bytes and more", "ini\r\n", perms(0644), false},
      {"a start of the bytes", "in", perms(0644), false},
      {"the same bytes, another mode", "ini", perms(0600), false},
      {"a link to the same bytes", nullptr, perms(0644), false},
  };
  for (const auto& c : kCases) {
    narv::test::TempDir dir;
    const auto target = dir.Path() / "Game.ini";
    if (c.before) {
      std::ofstream(target, std::ios::binary) << c.before;
      // Set explicitly, so the starting mode does not depend on the umask.
      fs::permissions(target, c.mode);
    } else {
      std::ofstream(dir.Path() / "real.ini", std::ios::binary) << "ini";
      fs::permissions(dir.Path() / "real.ini", c.mode);
      fs::create_symlink("real.ini", target);
    }
    const ino_t before = InodeOf(target);
    ASSERT_TRUE(SvcWriteFileAtomicUnlessSame(target.c_str(), "ini", 3)) << c.what;
    // A replacement is created while the old file still exists, so it cannot get the same inode
    // number; an equal number means the file was left in place.
    EXPECT_EQ(InodeOf(target) == before, c.kept) << c.what;
    EXPECT_FALSE(fs::is_symlink(target)) << c.what;
    EXPECT_EQ(narv::test::ReadFile(target), "ini") << c.what;
    // In the 0600 row this shows that the rewrite also brings the mode back to 0644.
    EXPECT_EQ(fs::status(target).permissions(), perms(0644)) << c.what;
  }

  // Refusals stay refusals: a read-only file, a missing folder.
  narv::test::TempDir dir;
  const auto target = dir.Path() / "Game.ini";
  // The bytes already match, yet the read-only mode still makes the call fail: "same" does not
  // turn a refusal into a success.
  std::ofstream(target, std::ios::binary) << "ini";
  fs::permissions(target, perms::owner_read | perms::group_read | perms::others_read);
  EXPECT_FALSE(SvcWriteFileAtomicUnlessSame(target.c_str(), "ini", 3));
  EXPECT_FALSE(SvcWriteFileAtomicUnlessSame((dir.Path() / "missing/x.txt").c_str(), "x", 1));
  EXPECT_FALSE(SvcWriteFileAtomicUnlessSame(nullptr, "x", 1));
  EXPECT_TRUE(SvcWriteFileAtomicUnlessSame((dir.Path() / "new.txt").c_str(), "x", 1));
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "new.txt"), "x");
}

}  // namespace
