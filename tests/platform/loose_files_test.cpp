/*
 * Checks file access in a game folder on a real disk: reading, writing, searching, renaming and
 * copying under names in any case and with either separator. Each fixture test gets its own folder
 * as current and game folder, fills it with Put, goes through the Dx or Svc calls and then looks
 * at the disk with std::filesystem, so a wrong result cannot hide behind the code under test. The
 * Containment tests run once for each way of resolving paths and check that links and ".." reach
 * nothing outside. The code page and date conversions at the end of their groups need no folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>

#include "in_folder.h"
#include "platform/dx.h"
#include "platform/dx_file_images.h"
#include "platform/files/path_resolve.h"
#include "platform/services_write.h"
#include "platform/services.h"

namespace {

namespace fs = std::filesystem;

// Makes the parent folders and replaces any old contents. The stream is a temporary, so it is
// flushed and closed by the end of the statement and the bytes are in the file when the caller
// goes on.
void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class LooseFiles : public narv::test::InFolderTest {};

TEST_F(LooseFiles, OpensWhateverCaseAndSeparatorTheDataUses) {
  Put(Root() / "Data/BasicData/Game.dat", "0123456789");
  for (const char* path : {"Data/BasicData/Game.dat", "data\\basicdata\\GAME.DAT", "DATA/BasicData\\game.Dat",
                           "./Data//BasicData/Game.dat"}) {
    int64_t size = -1;
    const uintptr_t f = DxFileOpenRead(path, &size);
    // Zero is the failure value of an open, so a valid handle is never 0. A fatal check keeps the
    // close below from being given a bad one.
    ASSERT_NE(f, 0u) << path;
    EXPECT_EQ(size, 10) << path;
    EXPECT_EQ(DxFileCloseRead(f), 0);
  }
  EXPECT_EQ(DxFileOpenRead("Data/BasicData/Missing.dat", nullptr), 0u);
  // Opening a folder read-only succeeds on Linux, so it takes a check of the file type to refuse
  // it.
  EXPECT_EQ(DxFileOpenRead("Data/BasicData", nullptr), 0u) << "a folder is not a file";
  EXPECT_EQ(DxFileOpenRead(nullptr, nullptr), 0u);
}

// A folder unchanged for a long time answers a missing name from the
// listing it gave; whatever another program then puts into it, by any way
// and in any case, is found by the next lookup.
TEST_F(LooseFiles, AFileMadeLaterInAFolderLongUnchangedIsFound) {
  using Change = std::function<void(const fs::path& folder)>;
  const struct {
    const char* what;
    Change change;
  } kCases[] = {
      {"written", [](const fs::path& f) { Put(f / "late.TXT", "late"); }},
      {"renamed in from outside",
       [this](const fs::path& f) {
         // Written elsewhere first and then moved, so that the name enters the folder by a rename
         // and no file is ever created in it. Moving needs no copy, as both places are in the game
         // folder.
         Put(Root() / "elsewhere.txt", "late");
         fs::rename(Root() / "elsewhere.txt", f / "Late.txt");
       }},
      {"folder replaced",
       [](const fs::path& f) {
         // The path stays the same but the folder behind it is a new one, so a listing remembered
         // for the old folder must not answer for it.
         fs::remove_all(f);
         Put(f / "LATE.txt", "late");
       }},
  };
  int n = 0;
  for (const auto& c : kCases) {
    // A new folder for each case, so nothing remembered from one case can help or harm the next.
    const fs::path folder = Root() / ("Folder" + std::to_string(n++));
    const std::string path = folder.filename().string() + "/late.txt";
    Put(folder / "other.txt", "x");
    // Setting the time back an hour makes the folder look long unchanged, which is when a
    // remembered listing may be trusted to answer.
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Past the tick in which the folder's times were set.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(DxFileOpenRead(path.c_str(), nullptr), 0u) << c.what;
    // Asked twice on purpose: the first miss may read the folder, and the second may then be
    // answered from what the first one learned.
    EXPECT_EQ(DxFileOpenRead(path.c_str(), nullptr), 0u) << c.what;
    c.change(folder);
    int64_t size = -1;
    const uintptr_t f = DxFileOpenRead(path.c_str(), &size);
    ASSERT_NE(f, 0u) << c.what;
    // The four bytes of "late" show that the new file was opened, and not "other.txt" with its
    // single byte.
    EXPECT_EQ(size, 4) << c.what;
    DxFileCloseRead(f);
  }
}

TEST_F(LooseFiles, ReadsAreBoundedBySizeAndSeeksClamp) {
  Put(Root() / "a.bin", "abcdef");
  int64_t size = 0;
  const uintptr_t f = DxFileOpenRead("A.BIN", &size);
  ASSERT_NE(f, 0u);
  char buf[16] = {};
  EXPECT_EQ(DxFileRead(buf, 4, f), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  // Six bytes less the four already read leave two. A short count is how the end is reported, and
  // the read after it gives 0, not an error.
  EXPECT_EQ(DxFileRead(buf, 16, f), 2) << "only what is left";
  EXPECT_EQ(DxFileRead(buf, 16, f), 0);
  // Out-of-range positions are moved to the nearest end and still answer 0: -5 becomes 0, and 99
  // becomes 6, the size of the file.
  EXPECT_EQ(DxFileSeek(f, -5), 0);
  EXPECT_EQ(DxFileRead(buf, 1, f), 1);
  EXPECT_EQ(buf[0], 'a') << "a negative position goes to the start";
  EXPECT_EQ(DxFileSeek(f, 99), 0);
  EXPECT_EQ(DxFileRead(buf, 1, f), 0) << "past the end goes to the end";
  EXPECT_EQ(DxFileIdleCheck(f), 1);
  EXPECT_EQ(DxFileCloseRead(f), 0);

  // A handle already closed, the failure value 0 and a number that was never handed out must all
  // be refused in the same way.
  for (uintptr_t bad : {f, uintptr_t{0}, uintptr_t{123456}}) {
    EXPECT_EQ(DxFileRead(buf, 1, bad), -1);
    EXPECT_EQ(DxFileSeek(bad, 0), -1);
    EXPECT_EQ(DxFileCloseRead(bad), -1);
  }
}

// Blocks for whole files: small ones and ones of many large pages (whose
// end lies inside a page) hold a whole file read into them, every byte.
TEST_F(LooseFiles, WholeFileBlocksHoldEveryByteReadIntoThem) {
  // An empty request gives no block, so null here does not mean that memory ran out.
  EXPECT_EQ(DxAllocFileImage(0), nullptr);
  // The sizes lie around the limits of ordinary and large pages: one byte, one 4096-byte page, one
  // byte short of 2 MiB, exactly 2 MiB, and a little over 7 MiB.
  for (size_t n : {size_t{1}, size_t{4096}, (size_t{2} << 20) - 1, size_t{2} << 20, (size_t{7} << 20) + 12345}) {
    std::string bytes(n, '\0');
    // The product alone repeats every 256 bytes, which would hide a page copied to the wrong
    // place. The quotient shifts the pattern every 4099 bytes: byte 3 is 137, while byte 4099,
    // which would otherwise equal it, is 138.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 131 + i / 4099);
    Put(Root() / "whole.bin", bytes);
    auto* block = static_cast<char*>(DxAllocFileImage(n));
    ASSERT_NE(block, nullptr) << n;
    int64_t size = 0;
    const uintptr_t f = DxFileOpenRead("whole.bin", &size);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(DxFileRead(block, size, f), static_cast<int64_t>(n));
    DxFileCloseRead(f);
    EXPECT_EQ(std::string(block, n), bytes) << n;
    // The size goes back with the block, so it has to be the one it was allocated with.
    DxFreeFileImage(block, n);
  }
}

// A read of many megabytes, which may come in pieces read side by side,
// answers the bytes from the file's position on; a file cut after its open
// answers the bytes before the cut, wherever the cut falls, and the
// position moves on by them alone.
TEST_F(LooseFiles, LargeReadsAnswerTheBytesBeforeTheFirstGap) {
  const size_t n = (size_t{30} << 20) + 12345;
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 131 + i / 4099);
  struct Case {
    const char* why;
    size_t cut;  // the file's size when read; n: not cut
  } cases[] = {
      {"whole", n},
      {"cut in the first megabytes", (size_t{1} << 20) + 3},
      {"cut far in", (size_t{23} << 20) + 7},
  };
  // Starting off zero shows that the position is honoured. The size is still the one from the
  // open, so even the uncut file is asked for five bytes more than remain.
  constexpr int64_t kFrom = 5;
  for (const Case& c : cases) {
    Put(Root() / "large.bin", bytes);
    int64_t size = 0;
    const uintptr_t f = DxFileOpenRead("large.bin", &size);
    ASSERT_NE(f, 0u);
    // The cut happens through the path while the handle is open, so the size learned at the open
    // is now too large.
    ASSERT_EQ(::truncate((Root() / "large.bin").c_str(), static_cast<off_t>(c.cut)), 0);
    // The filler differs from zero, so a stretch that was never read does not pass for a file's
    // zero bytes.
    std::string block(n, '\xEE');
    ASSERT_EQ(DxFileSeek(f, kFrom), 0);
    // For the first cut, 1048579 - 5 = 1048574 bytes are expected.
    const auto want = static_cast<int64_t>(c.cut) - kFrom;
    EXPECT_EQ(DxFileRead(block.data(), size, f), want) << c.why;
    // Compared inside EXPECT_TRUE so that a failure prints one line and not two strings of many
    // megabytes.
    EXPECT_TRUE(block.compare(0, want, bytes, kFrom, want) == 0) << c.why;
    char more;
    // One more byte is asked for at the new position. Had the position moved by the requested size
    // or stopped short of the cut, uncut bytes could be skipped or read twice.
    EXPECT_EQ(DxFileRead(&more, 1, f), 0) << c.why << ": the position stays at the cut";
    DxFileCloseRead(f);
  }
}

TEST_F(LooseFiles, WritesReplaceTheFileInWhateverCaseItExists) {
  Put(Root() / "Save/Save01.sav", "old contents");
  const uintptr_t f = DxFileOpenWrite("save\\SAVE01.sav");
  ASSERT_NE(f, 0u);
  EXPECT_EQ(DxFileWrite("new", 3, f), 3);
  // The position can go back before the close: the second write puts N over n and leaves "ew"
  // standing. Nothing of the twelve old bytes remains.
  EXPECT_EQ(DxFileSeekWrite(f, 0), 0);
  EXPECT_EQ(DxFileWrite("N", 1, f), 1);
  EXPECT_EQ(DxFileCloseWrite(f), 0);
  EXPECT_EQ(narv::test::ReadFile(Root() / "Save/Save01.sav"), "New");
  // The distance between the iterators is the number of entries in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Root() / "Save"), fs::directory_iterator()), 1)
      << "no second file in another case";
  // Opening for writing creates a file but not the folder it should lie in.
  EXPECT_EQ(DxFileOpenWrite("NoSuchFolder/x.txt"), 0u);
}

TEST_F(LooseFiles, WritingOverASymbolicLinkReplacesTheLinkNotItsTarget) {
  narv::test::TempDir outside;
  Put(outside.Path() / "victim.txt", "keep");
  // The link carries the very name that is about to be written, and its target lies outside the
  // game folder.
  fs::create_symlink(outside.Path() / "victim.txt", Root() / "shot.png");
  const uintptr_t f = DxFileOpenWrite("shot.png");
  ASSERT_NE(f, 0u);
  EXPECT_EQ(DxFileWrite("png", 3, f), 3);
  // The result is checked after the close, when the replacement must have taken place: the link is
  // gone, a regular file has its name, and the target keeps its old text.
  EXPECT_EQ(DxFileCloseWrite(f), 0);
  EXPECT_EQ(narv::test::ReadFile(outside.Path() / "victim.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(Root() / "shot.png"));
  EXPECT_EQ(narv::test::ReadFile(Root() / "shot.png"), "png");
}

// Runs a whole search and returns the names in the order they came, with "/" added to folders. The
// tests compare complete lists, so the order of the entries is checked too.
std::vector<std::string> Find(const char* pattern) {
  std::vector<std::string> names;
  DxFileInfo info;
  const intptr_t s = DxFileFindFirst(pattern, &info);
  // A failed search has no handle, so there is nothing to close.
  if (s == -1) return names;
  // The first call already fills in an entry, so the name is stored before the next one is asked
  // for.
  do names.push_back(info.name + (info.directory ? "/" : ""));
  while (DxFileFindNext(s, &info) == 0);
  EXPECT_EQ(DxFileFindClose(s), 0);
  return names;
}

TEST_F(LooseFiles, FindUsesWindowsWildcardsWithoutRegardToCase) {
  Put(Root() / "Data/Map/Map001.mps", "12345");
  Put(Root() / "Data/Map/map002.MPS", "");
  Put(Root() / "Data/Map/README", "");
  fs::create_directories(Root() / "Data/Map/Sub");
  using V = std::vector<std::string>;
  struct Case {
    const char* pattern;
    V want;
  };
  // The listing keeps the case on disk and is ordered without regard to it, with the two dot
  // entries first. A question mark stands for exactly one character: "MAP00?" finds both maps, but
  // "Map0?" finds none because two digits follow the 0. A path that ends in a separator has no
  // pattern left and finds nothing.
  const Case cases[] = {
      {"data\\map\\*", {"./", "../", "Map001.mps", "map002.MPS", "README", "Sub/"}},
      {"Data/Map/*.*", {"./", "../", "Map001.mps", "map002.MPS", "README", "Sub/"}},  // "*.*" takes dotless names
      {"Data/Map/*.mps", {"Map001.mps", "map002.MPS"}},
      {"Data/Map/MAP00?.mps", {"Map001.mps", "map002.MPS"}},
      {"Data/Map/map001.MPS", {"Map001.mps"}},  // a plain name finds the file in any case
      {"Data/Map/Map0?.mps", {}},
      {"Data/Nowhere/*", {}},
      {"Data/Map/", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.pattern), c.want) << c.pattern;

  DxFileInfo info;
  const intptr_t s = DxFileFindFirst("data/MAP/map001.mps", &info);
  ASSERT_NE(s, -1);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.directory, 0);
  EXPECT_GE(info.lastWriteTime.year, 2000);
  // Running out of entries does not close the search. That takes the call below, and after it the
  // handle is refused by both functions.
  EXPECT_EQ(DxFileFindNext(s, &info), -1);
  EXPECT_EQ(DxFileFindClose(s), 0);
  EXPECT_EQ(DxFileFindClose(s), -1);
  EXPECT_EQ(DxFileFindNext(s, &info), -1);
}

TEST(FileTime, ConvertsFileTimesToLocalDates) {
  // The conversion gives local time, so the zone is fixed before the first conversion, and tzset
  // makes the C library take it up.
  setenv("TZ", "UTC", 1);
  tzset();
  // The first number is the date in Unix seconds and the second the seconds from 1601 to 1970.
  // Their sum times ten million gives 100 ns units, and 7890000 of those are 789 ms.
  DxDateRecord d;
  // 2001-02-03 04:05:06.789 UTC in 100 ns units since 1601.
  const uint64_t ft = (uint64_t{981173106} + 11644473600ULL) * 10000000ULL + 7890000;
  ASSERT_EQ(DxFileTimeToDate(ft, &d), 0);
  EXPECT_EQ(d.year, 2001);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 3);
  EXPECT_EQ(d.hour, 4);
  EXPECT_EQ(d.minute, 5);
  EXPECT_EQ(d.second, 6);
  EXPECT_EQ(d.millisecond, 789);
  EXPECT_EQ(DxFileTimeToDate(ft, nullptr), -1);
}

TEST_F(LooseFiles, FolderServicesResolveCaseAndNeverFollowLinksOutOnRename) {
  Put(Root() / "Data/Picture/a.png", "a");
  EXPECT_TRUE(SvcPathExists("data\\picture\\A.PNG"));
  EXPECT_TRUE(SvcIsDirectory("DATA/picture"));
  EXPECT_FALSE(SvcIsDirectory("Data/Picture/a.png"));
  EXPECT_TRUE(SvcCreateDirectory("data/PICTURE")) << "an existing folder in another case is no error";
  // Asks the disk for the exact spelling, where "data" and "Data" are two names. A plain mkdir of
  // the path as given would have failed or made a second tree.
  EXPECT_FALSE(fs::exists(Root() / "data")) << "and no second folder appears";
  EXPECT_TRUE(SvcCreateDirectory("Data/Picture/New"));
  EXPECT_TRUE(SvcRemoveDirectory("data/picture/new"));
  EXPECT_FALSE(SvcRemoveDirectory("Data/Picture")) << "not empty";
  EXPECT_EQ(SvcResolvePath("data/picture/A.PNG"), "Data/Picture/a.png");
  // A missing last name is kept as asked behind the folder's real spelling, so a new file can be
  // created at the answer. If a folder on the way is missing, the answer is empty.
  EXPECT_EQ(SvcResolvePath("data/picture/b.png"), "Data/Picture/b.png");
  EXPECT_EQ(SvcResolvePath("nowhere/b.png"), "");

  Put(Root() / "Data/Picture/b.png", "b");
  // "B.PNG" does not exist in that spelling, so the refusal shows that the target's case is
  // resolved before the check for an existing file.
  EXPECT_FALSE(SvcRenameFile("Data/Picture/a.png", "Data/Picture/B.PNG", false)) << "no-replace keeps b.png";
  EXPECT_EQ(narv::test::ReadFile(Root() / "Data/Picture/b.png"), "b");
  EXPECT_TRUE(SvcRenameFile("Data/Picture/a.png", "Data/Picture/B.PNG", true));
  // The replaced file keeps its spelling "b.png" and now has the contents of a.png.
  EXPECT_EQ(narv::test::ReadFile(Root() / "Data/Picture/b.png"), "a");
  EXPECT_TRUE(SvcDeleteFile("data/picture/b.png"));
  EXPECT_FALSE(SvcDeleteFile("Data/Picture")) << "folders are not files";
}

TEST_F(LooseFiles, PlainWritesAppendOrTruncate) {
  const intptr_t f = SvcOpenWriteFile("log.txt", kSvcWriteAppend);
  // These handles are positive and a failure is negative, unlike DxFileOpenWrite, which answers 0
  // when it fails.
  ASSERT_GT(f, 0);
  EXPECT_EQ(SvcWriteFile(f, "ab", 2), 2);
  EXPECT_EQ(SvcFlushFile(f), 0);
  EXPECT_EQ(SvcCloseFile(f), 0);
  // The second open uses another case and still has to append to the same file: "ab" and "cd" give
  // "abcd".
  const intptr_t g = SvcOpenWriteFile("LOG.TXT", kSvcWriteAppend);
  EXPECT_EQ(SvcWriteFile(g, "cd", 2), 2);
  EXPECT_EQ(SvcCloseFile(g), 0);
  EXPECT_EQ(narv::test::ReadFile(Root() / "log.txt"), "abcd");
  // The open itself empties the file. Nothing is written before the close.
  const intptr_t h = SvcOpenWriteFile("log.txt", kSvcWriteTruncate);
  EXPECT_EQ(SvcCloseFile(h), 0);
  EXPECT_EQ(narv::test::ReadFile(Root() / "log.txt"), "");
  EXPECT_LT(SvcOpenWriteFile("missing/log.txt", kSvcWriteAppend), 0);
  // A closed handle is refused and not passed on, since the system may already have given the same
  // descriptor to another file.
  EXPECT_EQ(SvcWriteFile(h, "x", 1), -1) << "closed";
  EXPECT_EQ(SvcCloseFile(h), -1);
}

TEST_F(LooseFiles, PathsStayInsideUnlessALinkLeadsOut) {
  narv::test::TempDir outside;
  fs::create_directories(Root() / "Data/Real");
  fs::create_directory_symlink(outside.Path(), Root() / "Data/Out");
  fs::create_directory_symlink(Root() / "Data/Real", Root() / "Data/In");
  // The target does not exist, but a write through the link would create it outside, so the link
  // alone is enough for a refusal.
  fs::create_symlink(outside.Path() / "nothing-there", Root() / "Data/Dangling");
  // A relative link counts from the folder that holds it: one step up from Data is the game
  // folder, two steps are above it.
  fs::create_symlink("../..", Root() / "Data/Up");
  struct Case {
    const char* path;
    bool inside;
  };
  // Parts that do not exist yet count as inside as long as the path does not climb out. In
  // "Data/Missing/../../../x" the first ".." undoes Missing, the second undoes Data and the third
  // leaves the game folder. The empty path is the game folder itself.
  const Case cases[] = {
      {"Data/Real/a.txt", true},
      {"Data/New/Deeper/a.txt", true},  // folders not made yet
      {"data/real/A.TXT", true},
      {"Data/In/a.txt", true},  // a link that stays in the game folder
      {"Data/Out/a.txt", false},
      {"data\\out\\a.txt", false},
      {"Data/Dangling", false},
      {"Data/Up/etc/passwd", false},
      {"Data/Missing/../../../x", false},
      {"", true},
  };
  const std::string root = Root().string();
  for (const Case& c : cases) EXPECT_EQ(SvcPathStaysInside(root.c_str(), c.path), c.inside) << c.path;
}

// A game folder with links in and out of it, and a folder beside it that
// no game path may reach.
class Containment : public LooseFiles, public ::testing::WithParamInterface<bool> {
 protected:
  // The base part comes first because it makes the game folder that the files and links below are
  // put into. The parameter then chooses which path resolver the test runs with.
  void SetUp() override {
    LooseFiles::SetUp();
    narv::platform::UseKernelBeneathResolve(GetParam());
    Put(outside_.Path() / "secret.txt", "outside");
    Put(Root() / "Data/Real/a.txt", "inside");
    fs::create_directory_symlink(outside_.Path(), Root() / "Data/LinkOut");
    fs::create_symlink(outside_.Path() / "secret.txt", Root() / "Data/FileOut");
    // A relative target, resolved from Data, while the next link reaches the same folder by an
    // absolute path. Both stay inside but need different handling.
    fs::create_directory_symlink("Real", Root() / "Data/LinkIn");
    fs::create_directory_symlink(Root() / "Data/Real", Root() / "Data/AbsIn");
    fs::create_directory_symlink("../..", Root() / "Data/Up");
    fs::create_directory_symlink("../Data/LinkOut", Root() / "Data/Real/Chain");
  }
  void TearDown() override {
    // The choice of resolver outlives the fixture, so it is set back before other tests run.
    narv::platform::UseKernelBeneathResolve(true);
    LooseFiles::TearDown();
  }
  std::string Outside() const { return outside_.Str(); }
  narv::test::TempDir outside_;
};

TEST_P(Containment, ReadsFollowLinksThatStayInsideAndRefuseTheRest) {
  // Going up from the top folder stays there, so seven steps reach it from any folder up to seven
  // levels deep, and the absolute path of the outside folder follows.
  const std::string escape = "../../../../../../.." + Outside() + "/secret.txt";
  struct Case {
    std::string path;
    const char* want;  // nullptr: refused
  };
  // "Data/Missing/.." works although Missing does not exist, so ".." removes the name before it
  // without asking the disk. Absolute paths are read in two ways: under the game folder's own path
  // they name the file there, otherwise the leading separator is dropped and the rest is looked up
  // inside.
  const Case cases[] = {
      {"Data/Real/a.txt", "inside"},
      {"data/linkin/A.TXT", "inside"},  // a relative link inside, any case
      {"Data/AbsIn/a.txt", "inside"},   // an absolute link to a folder inside
      {Root().string() + "/Data/Real/a.txt", "inside"},  // the program's own absolute paths
      {"/Data/Real/a.txt", "inside"},   // a leading separator is dropped
      {"Data/Missing/../Real/a.txt", "inside"},
      {"Data/LinkOut/secret.txt", nullptr},
      {"data\\linkout\\SECRET.TXT", nullptr},
      {"Data/FileOut", nullptr},
      {"Data/Real/Chain/secret.txt", nullptr},  // a link through a link
      {"Data/Up/" + Outside().substr(Outside().rfind('/') + 1) + "/secret.txt", nullptr},
      {escape, nullptr},
      {"../secret.txt", nullptr},
      {Outside() + "/secret.txt", nullptr},
      {"/etc/hostname", nullptr},
  };
  for (const Case& c : cases) {
    int64_t size = -1;
    const uintptr_t f = DxFileOpenRead(c.path.c_str(), &size);
    if (!c.want) {
      EXPECT_EQ(f, 0u) << c.path;
      // The existence check must agree with the open, or a game could learn which files lie
      // outside.
      EXPECT_FALSE(SvcPathExists(c.path.c_str())) << c.path;
      // Reached when the expectation above has failed, so that the handle does not stay open for
      // the remaining cases.
      if (f) DxFileCloseRead(f);
      continue;
    }
    ASSERT_NE(f, 0u) << c.path;
    std::string got(static_cast<size_t>(size), '\0');
    EXPECT_EQ(DxFileRead(got.data(), size, f), size);
    EXPECT_EQ(got, c.want) << c.path;
    EXPECT_EQ(DxFileCloseRead(f), 0);
  }
}

TEST_P(Containment, WritesAndNewFoldersNeverLandOutside) {
  const char* const refused[] = {"Data/LinkOut/new.txt", "data/LINKOUT/sub/new.txt", "Data/Real/Chain/new.txt",
                                 "../new.txt", "Data/Up/new.txt"};
  // Each path goes through all four ways of making something, since every one of them has to
  // resolve the path before it creates anything.
  for (const char* path : refused) {
    EXPECT_EQ(DxFileOpenWrite(path), 0u) << path;
    EXPECT_LT(SvcOpenWriteFile(path, kSvcWriteTruncate), 0) << path;
    EXPECT_FALSE(SvcWriteFileAtomic(path, "x", 1)) << path;
    EXPECT_FALSE(SvcCreateDirectory(path)) << path;
  }
  // The source lies inside and may be moved, so the refusal must come from the target. Deleting is
  // refused through the same link.
  EXPECT_FALSE(SvcRenameFile("Data/Real/a.txt", "Data/LinkOut/moved.txt", true));
  EXPECT_FALSE(SvcDeleteFile("Data/LinkOut/secret.txt"));
  // Return values alone would miss something that was made and then reported as a failure, so the
  // outside folder itself is listed after all the attempts.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(outside_.Path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"secret.txt"}) << "nothing made or moved outside";
  EXPECT_EQ(narv::test::ReadFile(outside_.Path() / "secret.txt"), "outside");

  // Through a link that stays inside, writes go where it leads.
  EXPECT_TRUE(SvcWriteFileAtomic("Data/LinkIn/b.txt", "b", 1));
  EXPECT_TRUE(SvcCreateDirectory("data/linkin/Sub"));
  EXPECT_EQ(narv::test::ReadFile(Root() / "Data/Real/b.txt"), "b");
  EXPECT_TRUE(fs::is_directory(Root() / "Data/Real/Sub"));
}

TEST_P(Containment, FindListsOnlyFoldersInside) {
  DxFileInfo info;
  EXPECT_EQ(DxFileFindFirst("Data/LinkOut/*", &info), -1);
  EXPECT_EQ(DxFileFindFirst("../*", &info), -1);
  // A link that stays inside can be searched like the folder it leads to. LinkOut, SECRET or
  // otherwise, gives no search handle at all.
  EXPECT_EQ(Find("Data/LinkIn/*.txt"), std::vector<std::string>{"a.txt"});
}

// Runs every Containment test with both resolvers and ends the test names in Kernel or Walk, so a
// failure tells which one is at fault.
INSTANTIATE_TEST_SUITE_P(KernelAndWalk, Containment, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Kernel" : "Walk"; });

TEST_F(LooseFiles, AFifoOrAFolderWhereAFileShouldBeIsNotAFile) {
  // A folder takes the name the game expects for a file.
  fs::create_directories(Root() / "Data/BasicData/Game.dat");
  // A plain blocking open of a pipe for reading sleeps until a writer comes, and here none ever
  // does.
  ASSERT_EQ(::mkfifo((Root() / "Data/BasicData/Pipe.dat").c_str(), 0644), 0);
  EXPECT_EQ(DxFileOpenRead("Data/BasicData/Pipe.dat", nullptr), 0u) << "returns at once, with no writer";
  EXPECT_EQ(DxFileOpenRead("Data/BasicData/Game.dat", nullptr), 0u);
  Put(Root() / "plain.dat", "abc");
  const uintptr_t f = DxFileOpenRead("plain.dat", nullptr);
  ASSERT_NE(f, 0u);
  char buf[4];
  EXPECT_EQ(DxFileRead(buf, 4, f), 3) << "reads block again once the file is known to be regular";
  EXPECT_EQ(DxFileCloseRead(f), 0);
}

// Every open the game makes of a file on its behalf meets a named pipe in
// the file's place: each refuses it at once, with no other end open, and
// leaves the pipe as it was.
TEST_F(LooseFiles, NamedPipesAreRefusedByEveryReadAndWriteWithoutWaiting) {
  ASSERT_EQ(::mkfifo((Root() / "pipe").c_str(), 0644), 0);
  Put(Root() / "plain.txt", "plain");
  struct Case {
    const char* what;
    std::function<bool()> refused;
  };
  // The appending case spells the name "PIPE", so the type has to be checked on the file that is
  // found and not on the name as given. The two copies meet the pipe once as source and once as
  // target.
  const Case cases[] = {
      {"a read", [] { return DxFileOpenRead("pipe", nullptr) == 0; }},
      {"a write that replaces", [] { return DxFileOpenWrite("pipe") == 0; }},
      {"a plain write", [] { return SvcOpenWriteFile("pipe", kSvcWriteTruncate) < 0; }},
      {"an appending write", [] { return SvcOpenWriteFile("PIPE", kSvcWriteAppend) < 0; }},
      {"a whole-file write", [] { return !SvcWriteFileAtomic("pipe", "x", 1); }},
      {"a copy from it", [] { return !SvcCopyFile("pipe", "copy.txt", true); }},
      {"a copy onto it", [] { return !SvcCopyFile("plain.txt", "pipe", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The call runs on a thread of its own, so one that blocks fails the test instead of hanging
    // it. The future of a packaged_task does not wait for the thread when it is destroyed, as one
    // from std::async would.
    std::packaged_task<bool()> task(c.refused);
    std::future<bool> done = task.get_future();
    std::thread(std::move(task)).detach();
    const bool returned = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Opened at both ends at once, the pipe lets a call that waits on it go.
    const int fd = ::open((Root() / "pipe").c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    // Checked after the pipe has been opened above, so a stuck thread is released before the
    // failure leaves the test.
    ASSERT_TRUE(returned) << "the call waited for the pipe's other end";
    EXPECT_TRUE(done.get());
    // A write that puts a new file in place of the old one could succeed without waiting, but the
    // pipe would be gone.
    EXPECT_TRUE(fs::is_fifo(Root() / "pipe"));
    EXPECT_FALSE(fs::exists(Root() / "copy.txt"));
  }
  EXPECT_EQ(narv::test::ReadFile(Root() / "plain.txt"), "plain");
  // Regular files are written and read as ever, blocking as usual.
  const intptr_t w = SvcOpenWriteFile("plain.txt", kSvcWriteAppend);
  ASSERT_GT(w, 0);
  EXPECT_EQ(SvcWriteFile(w, "+", 1), 1);
  EXPECT_EQ(SvcCloseFile(w), 0);
  // The copy holds "plain+", so it is taken after the append and the earlier refusals have left
  // both names usable.
  EXPECT_TRUE(SvcCopyFile("plain.txt", "copy.txt", true));
  EXPECT_EQ(narv::test::ReadFile(Root() / "copy.txt"), "plain+");
}

TEST_F(LooseFiles, WildcardsTakeLinearTime) {
  // Each star would once try every split of the rest of the name.
  const std::string name(120, 'a');
  // The two names differ in the final b alone, so a matcher finds out that the shorter one fails
  // only after trying its stars on all 120 letters.
  Put(Root() / name, "");
  Put(Root() / (name + "b"), "");
  EXPECT_EQ(Find("*a*a*a*a*a*a*a*a*a*b"), std::vector<std::string>{name + "b"});
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "*ab" against "aab" needs a second try: the star first takes nothing, the b meets an a, and
  // the star then takes one letter. "?*" refuses the empty name because the question mark needs a
  // character, while "*" alone accepts it.
  const Case cases[] = {
      {"*", "", true},       {"a*b*c", "abc", true},   {"a*b*c", "aXbYc", true}, {"a*b*c", "acb", false},
      {"*ab", "aab", true},  {"*ab", "aba", false},    {"?*", "", false},        {"**a**", "bab", true},
      {"a?c*", "abcd", true}, {"a?c*", "ac", false},   {"*.txt", "a.txt.bak", false},
  };
  for (const Case& c : cases) EXPECT_EQ(narv::platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(CodePages, ConvertsTheGameCodePagesBothWays) {
  struct Case {
    int cp;
    std::string bytes;
    std::u16string wide;
  };
  // In the second case the byte 0x41 after 0x83 is the second half of a katakana and not the
  // letter A, while 0xB1 is a character by itself. Code page 0 is converted like 65001, as UTF-8,
  // and its four bytes become a surrogate pair of two UTF-16 units.
  const Case cases[] = {
      {932, "\x82\xA0", u"\u3042"},                    // Shift-JIS hiragana a
      {932, "A\x83\x41\xB1", u"A\u30A2\uFF71"},        // katakana and half-width katakana
      {949, "\xB0\xA1", u"\uAC00"},                    // Hangul ga
      {936, "\xC4\xE3", u"\u4F60"},
      {950, "\xA4\xA4", u"\u4E2D"},
      {1252, "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
      {1252, "\x81\x8D", u"\u0081\u008D"},             // the bytes CP1252 leaves undefined
      {65001, "\xE3\x81\x82", u"\u3042"},
      {0, "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  // Each pair is checked in both directions, so the bytes must come back exactly, including the
  // two that code page 1252 leaves undefined.
  for (const Case& c : cases) {
    EXPECT_EQ(SvcToWide(c.cp, c.bytes), c.wide) << c.cp << " " << c.bytes;
    EXPECT_EQ(SvcFromWide(c.cp, c.wide), c.bytes) << c.cp << " " << c.bytes;
  }
}

TEST(CodePages, MalformedAndUnmappableTextIsReplacedNotDropped) {
  EXPECT_EQ(SvcToWide(932, "a\x82"), u"a\uFFFD") << "a lead byte cut off by the end";
  // The two bytes of an unfinished character give one replacement together, not one each.
  EXPECT_EQ(SvcToWide(65001, "a\xE3\x81"), u"a\uFFFD");
  // A stray continuation byte is replaced by itself and the letter after it survives.
  EXPECT_EQ(SvcToWide(65001, "\x80z"), u"\uFFFDz");
  EXPECT_EQ(SvcToWide(65001, "\xED\xA0\x80"), u"\uFFFD") << "an encoded surrogate";
  // The replacement depends on the target: "?" for code pages without U+FFFD, and its three UTF-8
  // bytes for 65001, as the lone surrogate below shows.
  EXPECT_EQ(SvcFromWide(1252, u"a\u3042b"), "a?b");
  EXPECT_EQ(SvcFromWide(932, u"\U0001F600x"), "?x") << "a surrogate pair is one character";
  EXPECT_EQ(SvcFromWide(65001, u"\xD800x"), "\xEF\xBF\xBDx") << "a lone surrogate";
  // An unknown code page gives the same empty result as empty text, so SvcIsSupportedCodePage is
  // the way to tell them apart.
  EXPECT_EQ(SvcToWide(437, "abc"), u"") << "unknown code page";
  EXPECT_FALSE(SvcIsSupportedCodePage(437));
  EXPECT_TRUE(SvcIsSupportedCodePage(949));
  std::string big;  // longer than one conversion buffer
  // 6000 bytes of two-byte characters. If a buffer ends between the two halves of one, they have
  // to be joined again, or replacement characters would appear in the middle of the text.
  for (int i = 0; i < 3000; ++i) big += "\x82\xA0";
  EXPECT_EQ(SvcToWide(932, big), std::u16string(3000, u'\u3042'));
  EXPECT_EQ(SvcFromWide(932, std::u16string(3000, u'\u3042')), big);
}

}  // namespace
