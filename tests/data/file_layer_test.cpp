/*
 * Runs the FileLayer calls against folders on disk, a table of counting functions and a memory
 * stream. Tests write loose files under Root(), open them by relative path and work on them
 * through integer handles. The stream table, the archive binding and the archive settings outlive
 * a single call, so a test that changes them affects what later opens do until they are set back.
 * A handle survives a change of table but not DxEnd, after which the tests call DxInit before
 * opening files again.
 */
#include "data/file_layer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

#include "../platform/in_folder.h"
#include "fixture/loose_tree.h"

namespace narv {
namespace {

using fixture::LooseFile;

class FileLayerTest : public test::InFolderTest {
 protected:
  void SetUp() override {
    // The base makes the folder first. If DxInit then fails, the fatal assertion in SetUp makes
    // gtest skip the test body.
    InFolderTest::SetUp();
    ASSERT_EQ(DxInit(), 0);
  }
  void TearDown() override {
    // Null puts the default table back, so a test that installed kCounting cannot pass it on to
    // the next one.
    FileLayer::ChangeStreamFunctions(nullptr);
    InFolderTest::TearDown();
  }
  void Write(const std::vector<fixture::LooseEntry>& entries) {
    fixture::GameFolderWriter w(Root());
    std::string error;
    // A failed assertion here leaves only this helper. The calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(fixture::WriteLooseTree(w, entries, &error)) << error;
  }
  // Failures come back as marker texts, so the caller's EXPECT_EQ shows which step went wrong. A
  // size of 0 is valid and belongs to an empty file; only a negative one means failure.
  static std::string ReadWhole(const std::string& path) {
    const int64_t size = FileLayer::GetFileSize(path.c_str());
    if (size < 0) return "<no size>";
    const int h = FileLayer::OpenFile(path.c_str(), 0);
    if (h == 0) return "<no open>";
    std::string bytes(static_cast<size_t>(size), '\0');
    const int64_t got = FileLayer::ReadFile(bytes.data(), size, h);
    DxDeleteHandle(h);
    return got == size ? bytes : "<short read>";
  }
};

// The data names its files in its own case and with "\\"; the folder on disk
// spells them differently.
TEST_F(FileLayerTest, ServesAGameFolderWhoseNamesDifferInCase) {
  // The explicit length of 6 keeps the zero byte inside Game.dat. Built from the literal alone,
  // the string would stop after "NARV" at 4 bytes.
  const std::map<std::string, std::string> onDisk = {
      {"Data/BasicData/Game.dat", std::string("NARV\0\x01", 6)},
      {"Data/BasicData/DataBase.project", "types"},
      {"Data/MapData/Map001.mps", std::string(3000, 'm')},
      {"Data/Picture/Title.PNG", "\x89PNG"},
      {"Data/Sound/empty.ogg", ""},
  };
  std::vector<fixture::LooseEntry> tree;
  for (const auto& [path, bytes] : onDisk) tree.push_back(LooseFile(path, bytes));
  Write(tree);
  // Each key is a spelling to look up and each value is a key of onDisk, so the expected bytes are
  // written down once. Some keys mix both separators in one path.
  const std::map<std::string, std::string> asTheDataNamesThem = {
      {"Data\\BasicData\\GAME.DAT", "Data/BasicData/Game.dat"},
      {"data\\basicdata\\database.project", "Data/BasicData/DataBase.project"},
      {"DATA/MAPDATA\\map001.MPS", "Data/MapData/Map001.mps"},
      {"Data\\Picture\\title.png", "Data/Picture/Title.PNG"},
      {"Data\\SOUND\\Empty.ogg", "Data/Sound/empty.ogg"},
  };
  for (const auto& [dataName, real] : asTheDataNamesThem) {
    EXPECT_EQ(FileLayer::GetFileSize(dataName.c_str()), static_cast<int64_t>(onDisk.at(real).size())) << dataName;
    EXPECT_EQ(ReadWhole(dataName), onDisk.at(real)) << dataName;
  }

  // Listing the folders through the layer finds every file once.
  std::vector<std::string> listed;
  FileInfo info;
  for (const char* folder : {"DATA\\BASICDATA", "data\\mapdata", "Data\\PICTURE", "data/sound"}) {
    const intptr_t s = FileLayer::FindFirst((std::string(folder) + "\\*.*").c_str(), &info);
    ASSERT_NE(s, -1) << folder;
    // FindFirst has already filled info with the first entry, so the body must run before FindNext
    // is asked for another.
    do {
      if (!info.directory) listed.push_back(info.name + ":" + std::to_string(info.size));
    } while (FileLayer::FindNext(s, &info) == 0);
    EXPECT_EQ(FileLayer::FindClose(s), 0);
  }
  // The whole list is compared, so a missing, doubled or reordered file fails. Names come back as
  // spelled on disk, not as in the pattern.
  EXPECT_EQ(listed, (std::vector<std::string>{"DataBase.project:5", "Game.dat:6", "Map001.mps:3000",
                                              "Title.PNG:4", "empty.ogg:0"}));
  EXPECT_NE(FileLayer::FindFirst("data\\basicdata\\game.dat", &info), -1) << "the existence query of the string command";
  EXPECT_EQ(FileLayer::FindFirst("Data\\BasicData\\None.dat", &info), -1);
}

// A failed open answers 0 while the other calls answer -1, so a caller has to test each with its
// own value.
TEST_F(FileLayerTest, MissingFilesAndBadHandles) {
  EXPECT_EQ(FileLayer::OpenFile("Data/none.dat", 0), 0) << "0, not -1";
  EXPECT_EQ(FileLayer::GetFileSize("Data/none.dat"), -1);
  EXPECT_EQ(FileLayer::OpenFile(nullptr, 0), 0);
  char buf[4];
  // No open succeeds in this test, so none of these numbers is a live handle. The last one is
  // 0x44010009, a large positive value, so a check for negative numbers alone would not catch it.
  for (int bad : {0, -1, 12345, (17 << 26) | (1 << 16) | 9}) {
    EXPECT_EQ(FileLayer::ReadFile(buf, 4, bad), -1) << bad;
    EXPECT_EQ(FileLayer::SeekFile(bad, 0, 0), -1) << bad;
  }
}

TEST_F(FileLayerTest, ReadsPastTheEndAndSeeks) {
  Write({LooseFile("a.bin", std::string(30, 'x') )});
  const int h = FileLayer::OpenFile("A.bin", 0);
  ASSERT_GT(h, 0);
  char buf[100];
  // The request for 100 is cut to the 30 bytes there are, and the end is not reported yet. The end
  // state appears after the next read, which starts at the end and gets 0 bytes.
  EXPECT_EQ(FileLayer::ReadFile(buf, 100, h), 30);
  EXPECT_EQ(FileLayer::EndOfFile(h), 0);
  EXPECT_EQ(FileLayer::ReadFile(buf, 100, h), 0);
  EXPECT_EQ(FileLayer::EndOfFile(h), -1);
  EXPECT_EQ(FileLayer::SeekFile(h, -10, 0), 0);
  EXPECT_EQ(FileLayer::EndOfFile(h), 0) << "a seek clears the end state";
  EXPECT_EQ(FileLayer::TellFile(h), 0) << "a negative target goes to 0";
  // Origin 1 counts from the current position, 0 here. The target of 500 is cut to the length of
  // 30, and the call still answers 0.
  EXPECT_EQ(FileLayer::SeekFile(h, 500, 1), 0);
  EXPECT_EQ(FileLayer::TellFile(h), 30) << "beyond the end goes to the end";
  // Origin 2 counts from the end: 30 - 5 = 25, so the following read gets the last 5 bytes.
  EXPECT_EQ(FileLayer::SeekFile(h, -5, 2), 0);
  EXPECT_EQ(FileLayer::ReadFile(buf, 100, h), 5);
  EXPECT_EQ(FileLayer::SeekFile(h, 0, 7), -1) << "no such origin";
  EXPECT_EQ(DxDeleteHandle(h), 0);
  EXPECT_EQ(FileLayer::ReadFile(buf, 1, h), -1) << "closed";
  EXPECT_EQ(DxDeleteHandle(h), -1);
}

TEST_F(FileLayerTest, ShutdownClosesOpenFilesAndTheLayerStartsAgain) {
  Write({LooseFile("a.txt", "abc")});
  const int h = FileLayer::OpenFile("a.txt", 0);
  ASSERT_GT(h, 0);
  DxEnd();
  char buf[4];
  // DxEnd has ended the handle, so the old number must no longer read and needs no DxDeleteHandle.
  EXPECT_EQ(FileLayer::ReadFile(buf, 4, h), -1);
  ASSERT_EQ(DxInit(), 0);
  const int again = FileLayer::OpenFile("a.txt", 0);
  ASSERT_GT(again, 0);
  EXPECT_EQ(FileLayer::ReadFile(buf, 4, again), 3);
  DxDeleteHandle(again);
}

TEST_F(FileLayerTest, TheHandleDumpLogsSizeAndPosition) {
  // SetUp has already initialised the library without this setting. Logging is switched on between
  // DxEnd and a second DxInit so that the initialisation line checked at the end gets into
  // Log.txt.
  DxEnd();
  DxSetLogEnabled(1);
  ASSERT_EQ(DxInit(), 0);
  Write({LooseFile("a.txt", "abc")});
  const int h = FileLayer::OpenFile("a.txt", 0);
  char c;
  // Moves the position to 1, so the dump has something other than 0 to print and to put back.
  ASSERT_EQ(FileLayer::ReadFile(&c, 1, h), 1);
  DxDumpHandles();
  EXPECT_EQ(FileLayer::TellFile(h), 1) << "the dump puts the position back";
  char want[96];
  // find looks for this whole line, so the padding spaces must match too. The cast is there
  // because %x takes an unsigned int.
  std::snprintf(want, sizeof want, "Handle:0x%08x Type:Normal    FileSize:3 CurrentPos:1\n", static_cast<unsigned>(h));
  const std::string log = test::ReadFile(Root() / "Log.txt");
  EXPECT_NE(log.find(want), std::string::npos) << log;
  EXPECT_NE(log.find("ファイルアクセス処理の初期化...成功\n"), std::string::npos) << log;
  DxDeleteHandle(h);
}

// A table that serves every path from a counter, so the handle limit can be
// reached without thousands of open files.
int g_open = 0;
// Counting up first makes the first stream 1, not 0. After a close the number can repeat, which
// works because none of these functions looks at its stream argument.
uintptr_t CountOpen(const char*, int, int, int) { return static_cast<uintptr_t>(++g_open); }
int CountClose(uintptr_t) {
  --g_open;
  return 0;
}
int64_t Zero(uintptr_t) { return 0; }
int SeekNothing(uintptr_t, int64_t, int) { return 0; }
size_t ReadNothing(void*, size_t, size_t, uintptr_t) { return 0; }
int Nothing(uintptr_t) { return 0; }

// Filled by position, so the order must follow the fields of StreamFunctionTable. The last five
// slots stay null.
constexpr StreamFunctionTable kCounting = {&CountOpen, &CountClose,  &Zero,    &SeekNothing, &ReadNothing,
                                           &Nothing,   &Nothing,     &Nothing, nullptr,      nullptr,
                                           nullptr,    nullptr,      nullptr};

// g_open is not reset here, so the count of 0x8000 relies on earlier tests having left it at 0.
TEST_F(FileLayerTest, TheHandleLimitIs0x8000) {
  FileLayer::ChangeStreamFunctions(&kCounting);
  EXPECT_EQ(FileLayer::IsDefaultStreamFunctions(), 0);
  std::vector<int> handles;
  for (int i = 0; i < 0x8000; ++i) handles.push_back(FileLayer::OpenFile("x", 0));
  EXPECT_GT(handles.back(), 0);
  EXPECT_EQ(FileLayer::OpenFile("x", 0), 0) << "the 32769th open";
  EXPECT_EQ(g_open, 0x8000) << "the failed open left no stream behind";
  // Frees a handle from the low end rather than the last one, so the next open must find a free
  // place anywhere.
  DxDeleteHandle(handles[5]);
  EXPECT_GT(FileLayer::OpenFile("x", 0), 0) << "after one close the next open succeeds";
  DxEnd();
  EXPECT_EQ(g_open, 0) << "shutdown closed every stream through its table";
}

TEST_F(FileLayerTest, AHandleKeepsTheTableItWasOpenedThrough) {
  Write({LooseFile("a.txt", "abc")});
  const int loose = FileLayer::OpenFile("a.txt", 0);
  ASSERT_GT(loose, 0);
  FileLayer::ChangeStreamFunctions(&kCounting);
  // Starting from 0, a close wrongly sent to CountClose would show as -1 below.
  g_open = 0;
  char buf[4];
  EXPECT_EQ(FileLayer::ReadFile(buf, 4, loose), 3) << "still read from the loose file";
  EXPECT_EQ(DxDeleteHandle(loose), 0);
  EXPECT_EQ(g_open, 0) << "the other table never saw the close";
  FileLayer::ChangeStreamFunctions(nullptr);
  EXPECT_EQ(FileLayer::IsDefaultStreamFunctions(), 1);
}

TEST_F(FileLayerTest, ArchiveBindingPlugsInWhileArchivesAreOn) {
  FileLayer::SetUseArchives(1);
  FileLayer::SetArchiveBinding(&kCounting, nullptr);
  g_open = 0;
  const int h = FileLayer::OpenFile("anything", 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(g_open, 1) << "served by the archive binding";
  // The archive binding is separate from ChangeStreamFunctions, so the default table still counts
  // as in use although CountOpen served the open.
  EXPECT_EQ(FileLayer::IsDefaultStreamFunctions(), 1);
  FileLayer::SetUseArchives(0);
  EXPECT_EQ(FileLayer::OpenFile("anything", 0), 0) << "the loose binding finds no such file";
  FileLayer::SetUseArchives(1);
  FileLayer::SetArchiveBinding(nullptr, nullptr);
  // The binding is already gone, yet the count returns to 0 because the handle kept the table it
  // was opened through.
  DxDeleteHandle(h);
  EXPECT_EQ(g_open, 0);
}

// Limits differ by setting: an extension of 64 characters is dropped whole, while a key of 70 is
// cut to its first 63. The settings persist, so each group ends by setting null or 0.
TEST(FileLayerSettings, ExtensionAndKeyLimits) {
  FileLayer::SetArchiveExtension("narv");
  EXPECT_EQ(FileLayer::GetArchiveSettings().extension, "narv");
  FileLayer::SetArchiveExtension("");
  EXPECT_EQ(FileLayer::GetArchiveSettings().extension, "") << "the default applies";
  FileLayer::SetArchiveExtension(std::string(63, 'e').c_str());
  EXPECT_EQ(FileLayer::GetArchiveSettings().extension.size(), 63u);
  FileLayer::SetArchiveExtension(std::string(64, 'e').c_str());
  EXPECT_EQ(FileLayer::GetArchiveSettings().extension, "");
  FileLayer::SetArchiveExtension(nullptr);
  EXPECT_EQ(FileLayer::GetArchiveSettings().extension, "");

  FileLayer::SetArchiveKey(std::string(70, 'k').c_str());
  EXPECT_TRUE(FileLayer::GetArchiveSettings().keySet);
  EXPECT_EQ(FileLayer::GetArchiveSettings().key, std::string(63, 'k'));
  FileLayer::SetArchiveKey("");
  EXPECT_TRUE(FileLayer::GetArchiveSettings().keySet) << "an empty key is still a key";
  FileLayer::SetArchiveKey(nullptr);
  EXPECT_FALSE(FileLayer::GetArchiveSettings().keySet);

  FileLayer::SetArchivePriority(1);
  EXPECT_EQ(FileLayer::GetArchiveSettings().priority, 1);
  FileLayer::SetArchivePriority(0);
  EXPECT_EQ(FileLayer::GetArchiveSettings().priority, 0);
}

TEST(FileLayerStreams, MemoryStreamsReadWholeItemsThenOnePartial) {
  const char data[] = "0123456789";  // ten bytes and the zero
  const StreamOps& ops = FileLayer::GetMemoryStreamOps();
  const uintptr_t s = FileLayer::CreateMemoryStream(data, 10);
  ASSERT_NE(s, 0u);
  char buf[16] = {};
  // The result counts items, not bytes. Two items take 8 of the 10 bytes; the next call answers 1
  // although only 2 bytes of its item are filled.
  EXPECT_EQ(ops.read(buf, 4, 10, s), 2u) << "two whole items of four";
  EXPECT_EQ(ops.tell(s), 8);
  EXPECT_EQ(ops.read(buf, 4, 10, s), 1u) << "one partial item of what is left";
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(ops.endOfFile(s), 0);
  EXPECT_EQ(ops.read(buf, 4, 1, s), 0u);
  EXPECT_EQ(ops.endOfFile(s), -1);
  EXPECT_EQ(ops.seek(s, -3, 2), 0);
  EXPECT_EQ(ops.tell(s), 7);
  EXPECT_EQ(ops.endOfFile(s), 0);
  // Unlike SeekFile, which answers -1 for an unknown origin, this succeeds and ignores the offset
  // of 3.
  EXPECT_EQ(ops.seek(s, 3, 9), 0);
  EXPECT_EQ(ops.tell(s), 0) << "an unknown origin goes to the start";
  EXPECT_EQ(ops.seek(s, 99, 1), 0);
  EXPECT_EQ(ops.tell(s), 10);
  EXPECT_EQ(ops.read(buf, 0, 5, s), 0u);
  EXPECT_EQ(ops.idleCheck(s), 1);
  EXPECT_EQ(ops.close(s), 0);
}

TEST(FileLayerPaths, SplitNamesAndExtensions) {
  struct Case {
    const char *path, *name, *dir, *stem, *ext;
  };
  // Backslash, slash and colon all end the folder part, and the last of them is left out of dir
  // but kept in stem. The extension follows the last dot of the name, so the dot in "dir.d" does
  // not count.
  const Case cases[] = {
      {"Data\\Map/Map001.mps", "Map001.mps", "Data\\Map", "Data\\Map/Map001", "mps"},
      {"C:a.b.txt", "a.b.txt", "C", "C:a.b", "txt"},
      {"plain", "plain", "", "plain", ""},
      {"dir.d/noext", "noext", "dir.d", "dir.d/noext", ""},
  };
  for (const Case& c : cases) {
    std::string name, dir, stem, ext;
    FileLayer::SplitDirAndName(c.path, &name, &dir);
    FileLayer::SplitNameAndExtension(c.path, &stem, &ext);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(stem, c.stem) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

}  // namespace
}  // namespace narv
