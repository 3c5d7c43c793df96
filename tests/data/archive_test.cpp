/*
 * Writes archives with the fixture encoder into a test folder and reads them back along two paths:
 * straight through ArchiveReader and ArchiveStream, or through FileLayer, where ArchiveDirectory
 * finds and caches the archive that stands for a folder. A reader gets its key as an argument,
 * while the file layer uses the one given to SetArchiveKey. That key and the cache outlive a
 * single call, so the fixture resets the data globals around each test, and a test that replaces
 * or deletes an archive closes or releases the cached entry before it expects the change to show.
 * The tests of large archives also set the switches of the platform's file images, which must
 * happen before the archive is opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include "../platform/in_folder.h"
#include "data/archive_directory.h"
#include "data/archive_key_file.h"
#include "data/archive_reader.h"
#include "data/data_reset.h"
#include "data/file_layer.h"
#include "fixture/archive_writer.h"
#include "fixture/loose_tree.h"
#include "platform/testing_file_images.h"
#include "support/child_process.h"

namespace narv {
namespace {

using fixture::ArchiveCoding;
using fixture::ArchiveEntry;
using fixture::ArchiveOptions;
using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Of each 97 bytes the first 60 hold values from 0 to 6 and the other 37 the low byte of a random
// number, so the coders meet both repetitive and noisy stretches. The seed fixes the sequence: the
// same arguments give the same bytes.
Bytes Mixed(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 97 < 60 ? rng() % 7 : rng());
  return b;
}

class ArchiveTest : public test::InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    ASSERT_EQ(DxInit(), 0);
    ResetDataGlobals();
    // Set after the reset, so that the reset cannot replace it. A test whose archive has another
    // key string must set that key before it reads through the file layer.
    FileLayer::SetArchiveKey("");  // a key that is set, and empty
  }
  // The base class comes down last, as it came up first, so the folder is still there while the
  // library and the data globals let go of what they hold.
  void TearDown() override {
    DxEnd();
    ResetDataGlobals();
    InFolderTest::TearDown();
  }
  // A failed ASSERT in here leaves only this helper, not the test that called it, so the test then
  // goes on without the archive. Writing to a name already used replaces the file but not an entry
  // the archive directory has cached for it.
  void WriteArchive(const std::string& rel, const std::vector<ArchiveEntry>& entries, ArchiveOptions o = {}) {
    fixture::GameFolderWriter w(Root());
    ASSERT_TRUE(w.Bytes(rel, fixture::EncodeArchive(entries, o))) << w.Error();
  }
  void WriteLoose(const std::string& rel, const std::string& text) {
    fixture::GameFolderWriter w(Root());
    ASSERT_TRUE(w.Text(rel, text));
  }
  std::string Full(const std::string& rel) const { return (Root() / rel).string(); }
  static std::string ReadAll(const std::string& path) {
    const int h = FileLayer::OpenFile(path.c_str(), 0);
    if (h == 0) return "<none>";
    std::string out;
    char buf[4096];
    for (int64_t n; (n = FileLayer::ReadFile(buf, sizeof buf, h)) > 0;) out.append(buf, static_cast<size_t>(n));
    DxDeleteHandle(h);
    return out;
  }
};

TEST_F(ArchiveTest, EveryCodingReadsBackInFileAndMemoryMode) {
  const Bytes big = Mixed(300000, 1);
  std::vector<ArchiveEntry> entries;
  const std::pair<const char*, ArchiveCoding> codings[] = {
      {"none", ArchiveCoding::kNone}, {"lz", ArchiveCoding::kLz},
      {"huffman", ArchiveCoding::kHuffman}, {"both", ArchiveCoding::kBoth}};
  for (const auto& [name, coding] : codings) {
    entries.push_back({std::string("Map/") + name + ".bin", big, coding});
    entries.push_back({std::string("Map/Deep/small_") + name + ".bin", B("tiny"), coding});
  }
  // Three spans, two table forms and two ways to open make 12 passes over the eight entries, so a
  // failure in one combination is not hidden by another. The messages name the span and the mode.
  for (uint8_t span : {uint8_t{255}, uint8_t{1}, uint8_t{100}}) {
    for (bool compressTable : {true, false}) {
      ArchiveOptions o;
      o.huffmanSpan = span;
      o.compressTable = compressTable;
      o.keyString = "secret";
      WriteArchive("A.narv", entries, o);
      for (bool memory : {false, true}) {
        ArchiveReader r;
        ASSERT_EQ(memory ? r.OpenFromFileIntoMemory(Full("A.narv"), "secret") : r.OpenFromFile(Full("A.narv"), "secret"),
                  0);
        for (const ArchiveEntry& e : entries) {
          ArchiveStream s;
          ASSERT_EQ(s.Open(&r, e.path), 0) << e.path;
          // One byte more than the file holds: the read must answer the file's own size and not
          // the size asked for. The spare byte is dropped before the comparison.
          Bytes got(e.bytes.size() + 1);
          ASSERT_EQ(s.Read(got.data(), got.size()), e.bytes.size()) << e.path << " span " << int(span);
          got.pop_back();
          EXPECT_EQ(got, e.bytes) << e.path << " span " << int(span) << (memory ? " memory" : " file");
        }
      }
    }
  }
}

TEST_F(ArchiveTest, ReadsAndSeeksStayInsideTheFile) {
  const Bytes data = Mixed(1000, 2);
  for (ArchiveCoding coding : {ArchiveCoding::kNone, ArchiveCoding::kBoth}) {
    WriteArchive("A.narv", {{"f.bin", data, coding}});
    ArchiveReader r;
    ASSERT_EQ(r.OpenFromFile(Full("A.narv"), ""), 0);
    ArchiveStream s;
    ASSERT_EQ(s.Open(&r, "F.BIN"), 0);
    char buf[300];
    std::vector<size_t> reads;
    // 1000 bytes in pieces of 300 give three full reads, then the 100 left, then 0. The read that
    // runs short is no error; the end shows in EndOfFile, which answers -1 from then on until a
    // seek.
    for (int i = 0; i < 5; ++i) reads.push_back(s.Read(buf, 300));
    EXPECT_EQ(reads, (std::vector<size_t>{300, 300, 300, 100, 0}));
    EXPECT_EQ(s.EndOfFile(), -1);
    // A seek to before the start stops at 0, and the one ten bytes past the end, below, stops at
    // 1000. Neither leaves a position outside the file for the next read to start from.
    s.Seek(-5, 0);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.EndOfFile(), 0) << "a seek clears the end";
    s.Seek(10, 2);
    EXPECT_EQ(s.Tell(), 1000);
    // Ten bytes before the end is position 990, so a read of 300 can give only 10.
    s.Seek(-10, 2);
    ASSERT_EQ(s.Read(buf, 300), 10u);
    // Compares char with uint8_t, which holds for values below 128 even where char is signed. The
    // last ten bytes have i % 97 from 20 to 29 and so lie between 0 and 6; another size or offset
    // could bring in larger ones.
    EXPECT_TRUE(std::equal(buf, buf + 10, data.end() - 10));
  }
}

TEST_F(ArchiveTest, NamesMatchIgnoringTheCaseOfAsciiLettersOnly) {
  WriteArchive("A.narv", {{"Map001.mps", B("m")}, {"SE", B("not a folder")}, {"\xC3\x84pfel.txt", B("a")},
                          {"Sub/Inner.txt", B("i")}});
  ArchiveReader r;
  ASSERT_EQ(r.OpenFromFile(Full("A.narv"), ""), 0);
  ArchiveLocation at;
  // The cases cover both separators, a leading separator, dot folders and a file used as if it
  // were a folder. Going up from the root fails, while going up from Sub and down again finds the
  // file.
  const struct {
    const char* path;
    bool found;
  } cases[] = {
      {"map001.mps", true},        {"MAP001.MPS", true},      {"\xC3\xA4pfel.txt", false},  // a-umlaut in the other case
      {"\xC3\x84PFEL.TXT", true},  {"SE\\A.OGG", false},      {"SE", true},
      {"sub/inner.txt", true},     {"\\Sub\\Inner.txt", true}, {"Sub", false},  // a folder is not a file
      {"../Map001.mps", false},    {"Sub/../Map001.mps", true}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(r.FindFile(c.path, &at), c.found) << c.path;
  // The paths above went through Sub and back, so a lookup that walked by changing the current
  // folder would show here.
  EXPECT_EQ(r.CurrentFolder(), 0u) << "lookups leave the current folder alone";
  EXPECT_EQ(r.ChangeFolder("Nope", true), -1);
  EXPECT_EQ(r.ChangeFolder("..", true), -1) << "no parent at the root";
  // From here a bare name is looked up in Sub, which is why "inner.txt" is found without its
  // folder. A lone separator then leads back to the root.
  EXPECT_EQ(r.ChangeFolder("sub", true), 0);
  EXPECT_TRUE(r.FindFile("inner.txt", &at));
  EXPECT_EQ(r.ChangeFolder("/", true), 0);
  EXPECT_EQ(r.CurrentFolder(), 0u);
}

std::vector<std::string> List(const ArchiveReader& r, const std::string& pattern) {
  std::vector<std::string> names;
  DxFileInfo info;
  // A null search means that nothing matched; there is then nothing to close, and the list stays
  // empty.
  ArchiveReader::Search* s = r.FindFirst(pattern, &info);
  if (!s) return names;
  // FindFirst has already filled in the first match, so it is recorded before FindNext is asked.
  // FindNext answers 0 for as long as it has filled in another.
  do {
    names.push_back(info.name + (info.directory ? "/" : ""));
  } while (r.FindNext(s, &info) == 0);
  ArchiveReader::FindClose(s);
  return names;
}

// Shift-JIS names: "表" and "ソ" end in the byte of "\\", "不" in the byte
// of "s"; neither may be taken as a separator or a letter.
TEST_F(ArchiveTest, ShiftJisNamesKeepTheirTrailBytes) {
  ArchiveOptions o;
  // Stores the names in Shift-JIS, while the paths given to the reader stay UTF-8. The reader has
  // to convert them before it compares names or derives a file's key from them.
  o.codePage = 932;
  WriteArchive("A.narv", {{"\xE8\xA1\xA8\xE7\xA4\xBA/\xE3\x82\xBD\xE4\xB8\x8D.txt", B("sjis")}}, o);
  ArchiveReader r;
  ASSERT_EQ(r.OpenFromFile(Full("A.narv"), ""), 0);
  ArchiveLocation at;
  // In Shift-JIS the folder's first character is 95 5C, which a split made byte by byte would cut
  // in two at the 5C. The file name's second character is 95 73, which upper-casing byte by byte
  // would turn into 95 53, another character. The extension is given in the other case to show
  // that real letters still fold.
  EXPECT_TRUE(r.FindFile("\xE8\xA1\xA8\xE7\xA4\xBA/\xE3\x82\xBD\xE4\xB8\x8D.TXT", &at));
  ArchiveStream s;
  // Here the backslash between folder and file is a real separator, one that must be told from the
  // same byte inside a character.
  ASSERT_EQ(s.Open(&r, "\xE8\xA1\xA8\xE7\xA4\xBA\\\xE3\x82\xBD\xE4\xB8\x8D.txt"), 0) << "decrypted with its file key";
  char buf[8];
  ASSERT_EQ(s.Read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "sjis");
  EXPECT_EQ(List(r, "\xE8\xA1\xA8\xE7\xA4\xBA/*.txt"),
            std::vector<std::string>{"\xE3\x82\xBD\xE4\xB8\x8D.txt"}) << "names come back in UTF-8";
}

TEST(ArchiveCodePages, UnitSizes) {
  // The size is that of one code unit, not of a character, so Shift-JIS and UTF-8 both give 1 and
  // the two UTF-16 pages give 2. A page that is not supported gives -1 instead of passing for a
  // single-byte one.
  const std::pair<int, int> cases[] = {{932, 1}, {65001, 1}, {1252, 1}, {1200, 2}, {1201, 2},
                                       {32766, 4}, {32767, 4}, {437, -1}, {0, -1}};
  for (const auto& [cp, unit] : cases) EXPECT_EQ(CodePageUnitSize(cp), unit) << cp;
}

TEST_F(ArchiveTest, ListingsMatchWithoutBacktracking) {
  WriteArchive("A.narv", {{"a.dat", B("1")}, {"A.B.DAT", B("2")}, {"Sub/x.txt", B("3")}, {"b.png", B("4")}});
  ArchiveReader r;
  ASSERT_EQ(r.OpenFromFile(Full("A.narv"), ""), 0);
  // Entries come in the order they were written, then the dot entries. The root has no parent, so
  // "../" appears only in the listing of Sub further down. A star at the end of the pattern takes
  // the rest of the name, dots included.
  EXPECT_EQ(List(r, "*"), (std::vector<std::string>{"a.dat", "A.B.DAT", "Sub/", "b.png", "./"}));
  // For "A.B.DAT" the star takes "A", the dots match, and then D meets B. A matcher that
  // backtracked would try the second dot and succeed; this one gives up, and callers see the
  // shorter list.
  EXPECT_EQ(List(r, "*.DAT"), (std::vector<std::string>{"a.dat"})) << "the star stops at the first dot";
  EXPECT_EQ(List(r, "?.png"), (std::vector<std::string>{"b.png"}));
  EXPECT_EQ(List(r, "sub\\*"), (std::vector<std::string>{"x.txt", "./", "../"}));
  EXPECT_EQ(List(r, "none/*"), std::vector<std::string>{});
  DxFileInfo info;
  ArchiveReader::Search* s = r.FindFirst("b.png", &info);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(info.size, 1u);
  // Checks only that a time was filled in at all; the exact value is left open.
  EXPECT_GT(info.lastWriteTime.year, 2000);
  ArchiveReader::FindClose(s);
}

TEST_F(ArchiveTest, KeysDecideWhetherAnArchiveOpens) {
  ArchiveOptions keyed;
  keyed.keyString = "right";
  WriteArchive("K.narv", {{"f.txt", B("keyed")}}, keyed);
  ArchiveOptions plain;
  plain.encrypt = false;
  WriteArchive("P.narv", {{"f.txt", B("plain")}}, plain);
  ArchiveOptions none;
  // Removes the key string from the options altogether, which is not the same as setting an empty
  // one.
  none.keyString.reset();
  WriteArchive("N.narv", {{"f.txt", B("default")}}, none);
  ArchiveReader r;
  // A wrong key shows at the open, not at the first read of a file, so no garbled bytes are ever
  // handed out. The failed open leaves the reader closed, and the same object opens with the right
  // key straight after.
  EXPECT_EQ(r.OpenFromFile(Full("K.narv"), "wrong"), -1) << "the tables do not decode";
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(r.OpenFromFile(Full("K.narv"), "right"), 0);
  r.Close();
  EXPECT_EQ(r.OpenFromFile(Full("P.narv"), nullptr), 0) << "nothing encrypted: no key needed";
  r.Close();
  EXPECT_EQ(r.OpenFromFile(Full("N.narv"), nullptr), 0) << "written without a key: the default key string";
  ArchiveStream s;
  ASSERT_EQ(s.Open(&r, "f.txt"), 0);
  char buf[16];
  ASSERT_EQ(s.Read(buf, sizeof buf), 7u);
  EXPECT_EQ(std::string(buf, 7), "default");
  // The archive of the line above is still open in r. Closing comes first in each of the earlier
  // reopenings for this reason.
  EXPECT_EQ(r.OpenFromFile(Full("P.narv"), nullptr), -1) << "an open record cannot be opened again";
}

TEST_F(ArchiveTest, DamagedArchivesDoNotOpen) {
  const Bytes good = fixture::EncodeArchive({{"f.txt", Mixed(5000, 3), ArchiveCoding::kBoth}}, {});
  // Applies one change to a fresh copy of the good archive. Each case therefore differs from an
  // archive that opens in a single respect, and the cases do not add up.
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  const struct {
    const char* why;
    Bytes bytes;
  } cases[] = {
      {"cut inside the header", Bytes(good.begin(), good.begin() + 40)},
      {"cut inside the tables", Bytes(good.begin(), good.end() - 10)},
      {"another magic", with([](Bytes& b) { b[0] = 'X'; })},
      {"another version", with([](Bytes& b) { b[2] = 7; })},
      {"table size not what the tables decode to", with([](Bytes& b) { b[4] ^= 1; })},
      {"table offset past the end", with([](Bytes& b) { b[23] = 0x7F; })},
      {"directory table outside the tables", with([](Bytes& b) { b[39] = 0x7F; })},
  };
  for (const auto& c : cases) {
    fixture::GameFolderWriter w(Root());
    ASSERT_TRUE(w.Bytes("D.narv", c.bytes));
    ArchiveReader r;
    EXPECT_EQ(r.OpenFromFile(Full("D.narv"), ""), -1) << c.why;
    // Tells something only if the open before it failed: a reader that is already open would
    // answer -1 here whatever the file holds.
    EXPECT_EQ(r.OpenFromFileIntoMemory(Full("D.narv"), ""), -1) << c.why;
  }
}

TEST_F(ArchiveTest, CallersImagesAreDecryptedForUseAndGivenBackEncrypted) {
  const Bytes image = fixture::EncodeArchive({{"f.txt", B("inside")}}, ArchiveOptions{});
  for (bool readOnly : {false, true}) {
    // A fresh copy for each mode, so that bytes left changed by the first round could not spoil
    // the second.
    Bytes mine = image;
    {
      // The reader lives in an inner block so that its destructor has closed the archive before
      // the image is compared. The stream is declared after it and so is gone first.
      ArchiveReader r;
      ASSERT_EQ(r.OpenFromMemory(mine.data(), mine.size(), false, readOnly, ""), 0);
      ArchiveStream s;
      ASSERT_EQ(s.Open(&r, "f.txt"), 0);
      char buf[8];
      ASSERT_EQ(s.Read(buf, sizeof buf), 6u);
      EXPECT_EQ(std::string(buf, 6), "inside") << readOnly;
    }
    EXPECT_EQ(mine, image) << "closed: the image is as it came";
  }
}

// ---- The archive directory behind the file layer ----------------------------

TEST_F(ArchiveTest, AFolderArchiveServesItsFilesAndLooseFilesServeTheRest) {
  // Data.narv stands for the folder Data, so the paths inside it start below that name. The loose
  // files cover the three other situations: a folder without an archive, a file the archive lacks,
  // and a file that both hold.
  WriteArchive("Data.narv", {{"Map/Map001.mps", B("from the archive")}, {"BasicData/Game.dat", B("archived dat")}});
  WriteLoose("Save/SaveData01.sav", "a loose save");
  WriteLoose("Data/Only/OnDisk.txt", "on disk only");
  WriteLoose("Data/Map/Map001.mps", "loose copy");
  EXPECT_EQ(ReadAll("Data/Map/Map001.mps"), "from the archive") << "archives first";
  EXPECT_EQ(ReadAll("data\\map\\MAP001.MPS"), "from the archive");
  EXPECT_EQ(ReadAll(Full("Data/BasicData/Game.dat")), "archived dat") << "full paths too";
  // The dot parts must be worked out before the path is split into archive and inner path.
  EXPECT_EQ(ReadAll("Data/./Map/../BasicData/Game.dat"), "archived dat");
  EXPECT_EQ(ReadAll("Save/SaveData01.sav"), "a loose save");
  EXPECT_EQ(ReadAll("Data/Only/OnDisk.txt"), "on disk only") << "missing from the archive: the loose file";
  // 16 is the length of the archived text; the loose copy has 10 bytes, so the size shows which of
  // the two was asked.
  EXPECT_EQ(FileLayer::GetFileSize("Data/Map/Map001.mps"), 16);
  // Turns the order round for files present in both places. A file that only the archive holds is
  // still found, as the next check but one shows.
  FileLayer::SetArchivePriority(1);
  EXPECT_EQ(ReadAll("Data/Map/Map001.mps"), "loose copy") << "loose files first";
  EXPECT_EQ(ReadAll("Data/BasicData/Game.dat"), "archived dat");
  FileLayer::SetArchivePriority(0);

  FileInfo info;
  const intptr_t s = FileLayer::FindFirst("Data/Map/*.mps", &info);
  ASSERT_NE(s, -1);
  EXPECT_EQ(info.name, "Map001.mps");
  FileLayer::FindClose(s);
  // OnDisk.txt exists in that folder and opened above, yet the search fails. Opening falls back
  // from the archive to the disk file by file, while a search stays with the archive once the
  // folder has one.
  EXPECT_EQ(FileLayer::FindFirst("Data/Only/*.txt", &info), -1) << "an archive's folder has no loose fall-back";
}

TEST_F(ArchiveTest, TheShortestFolderWithAnArchiveWinsAndSubFolderArchivesWorkBesideLooseFiles) {
  WriteArchive("Data.narv", {{"Map/a.txt", B("outer")}});
  WriteArchive("Data/Map.narv", {{"a.txt", B("inner")}});
  EXPECT_EQ(ReadAll("Data/Map/a.txt"), "outer");
  std::filesystem::remove(Root() / "Data.narv");
  // Deleting the file does not remove the cached archive, which is kept after its last stream
  // closes. Without this call the outer archive could go on answering for Data/Map/a.txt.
  ArchiveDirectory::CloseUnusedArchives(true);
  WriteLoose("Data/BasicData/Game.dat", "loose dat");
  EXPECT_EQ(ReadAll("Data/Map/a.txt"), "inner");
  EXPECT_EQ(ReadAll("Data/BasicData/Game.dat"), "loose dat");
}

TEST_F(ArchiveTest, ArchivesAreLookedForOnlyBelowTheGameFolder) {
  // An archive beside the game folder would stand for the game folder itself.
  const std::string game = Root().filename().string();
  fixture::GameFolderWriter above(Root().parent_path());
  // If the root Data's rule were applied to the game folder as well, this archive would answer for
  // x.txt. The loose file with the same name but other text tells the two apart.
  ASSERT_TRUE(above.Bytes(game + ".narv", fixture::EncodeArchive({{"x.txt", B("outside")}}, {})));
  WriteLoose("x.txt", "inside");
  EXPECT_EQ(ReadAll("x.txt"), "inside");
  // This archive lies beside the test folder, not in it, so removing the folder would leave it
  // behind.
  std::filesystem::remove(Root().parent_path() / (game + ".narv"));
}

TEST_F(ArchiveTest, PreloadedArchivesStayCachedUntilReleased) {
  WriteArchive("Data.narv", {{"f.txt", B("preloaded")}});
  const std::string path = Full("Data.narv");
  ASSERT_EQ(ArchiveDirectory::PreloadArchive(path.c_str()), 0);
  EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 1);
  EXPECT_EQ(ReadAll("Data/f.txt"), "preloaded") << "the resolver's candidate finds the upper-cased entry";
  // Still one: the read used the preloaded entry and did not add a second one for the same file
  // under another spelling.
  EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 1);
  std::filesystem::remove(Root() / "Data.narv");
  EXPECT_EQ(ReadAll("Data/f.txt"), "preloaded") << "served from memory";
  // Releasing a path that was not preloaded counts as success and must leave the other entries
  // alone.
  EXPECT_EQ(ArchiveDirectory::ReleaseArchive(Full("Other.narv").c_str()), 0) << "never preloaded";
  EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 1);
  EXPECT_EQ(ArchiveDirectory::ReleaseArchive(path.c_str()), 0);
  EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 0);
  // The entry is gone, so the name is looked up on disk afresh and the new content is found. Had
  // the release kept the old image, the old text would come back.
  WriteArchive("Data.narv", {{"f.txt", B("from disk again")}});
  EXPECT_EQ(ReadAll("Data/f.txt"), "from disk again");
}

TEST_F(ArchiveTest, APreloadReadsIntoMemoryAnArchiveAlreadyCachedFromItsFile) {
  WriteArchive("Data.narv", {{"f.txt", B("first")}, {"g.txt", B("second")}});
  const std::string path = Full("Data.narv");
  // This read leaves the archive cached in file mode, which is the state the preload has to
  // replace.
  EXPECT_EQ(ReadAll("Data/f.txt"), "first");
  ASSERT_EQ(ArchiveDirectory::ResidencyOf(path.c_str()), 0) << "cached in file mode, unused";
  // A stream still open through the file-mode entry keeps reading from it.
  const int open = FileLayer::OpenFile("Data/g.txt", 0);
  ASSERT_GT(open, 0);
  ASSERT_EQ(ArchiveDirectory::PreloadArchive(path.c_str()), 0);
  EXPECT_EQ(ArchiveDirectory::ResidencyOf(path.c_str()), 1);
  // The stream opened above is counted on the file-mode entry, not on the new one, so the two
  // entries exist side by side until that stream closes.
  EXPECT_EQ(ArchiveDirectory::ReferencesOf(path.c_str()), 1) << "the preload's own reference";
  std::filesystem::remove(Root() / "Data.narv");
  EXPECT_EQ(ReadAll("Data/f.txt"), "first") << "served from memory";
  char buf[8] = {};
  // The name is deleted by now, but the stream's entry still has the file open, and its bytes stay
  // readable until that is closed.
  EXPECT_EQ(FileLayer::ReadFile(buf, sizeof buf, open), 6);
  EXPECT_EQ(std::string(buf, 6), "second");
  DxDeleteHandle(open);
  // Only the file-mode entry has no reference left. The preloaded one is held by the preload
  // itself and survives until it is released.
  ArchiveDirectory::CloseUnusedArchives(false);
  EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 1) << "the file-mode entry closed with its last stream";
  EXPECT_EQ(ArchiveDirectory::ReleaseArchive(path.c_str()), 0);
  EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 0);
}

// An archive held in memory is its file's bytes as they are: nothing is
// decrypted until a file is read, and each read, whole or in pieces after
// seeks, decrypts only what it copies. The file cut short or emptied while
// the game runs changes nothing that is served.
TEST_F(ArchiveTest, AnArchiveInMemoryKeepsItsStoredBytesAndDecryptsWhatIsRead) {
  const Bytes big = Mixed(20000, 4);
  const std::vector<ArchiveEntry> entries = {{"Picture/plain.bin", big, ArchiveCoding::kNone},
                                             {"Map/both.bin", big, ArchiveCoding::kBoth},
                                             {"Map/lz.bin", big, ArchiveCoding::kLz}};
  ArchiveOptions o;
  o.keyString = "secret";
  o.huffmanSpan = 1;
  WriteArchive("Data.narv", entries, o);
  // Encoding the same entries again must give the same bytes, or the comparison with the image
  // fails. Anything that varied from one call to the next, such as the current time, would break
  // it.
  const Bytes stored = fixture::EncodeArchive(entries, o);
  ArchiveReader r;
  ASSERT_EQ(r.OpenFromFileIntoMemory(Full("Data.narv"), "secret"), 0);
  ASSERT_NE(r.GetImage(), nullptr);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), r.GetImage())) << "the image is the file as stored";
  std::filesystem::resize_file(Root() / "Data.narv", 100);
  for (const ArchiveEntry& e : entries) {
    ArchiveStream s;
    ASSERT_EQ(s.Open(&r, e.path), 0) << e.path;
    // Pieces of 7,001 bytes from offsets that are no multiple of the key's
    // length, then the start again.
    Bytes got(big.size());
    s.Seek(1234, 0);
    size_t at = 1234;
    // The pieces start at 1234, 8235 and 15236, which leave remainders 2, 3 and 4 when divided by
    // the seven bytes of a key. The last piece asks for 7001 bytes where got has room for 4764, so
    // the loop relies on the read stopping at the end of the file.
    for (size_t n; (n = s.Read(got.data() + at, 7001)) > 0;) at += n;
    EXPECT_EQ(at, big.size()) << e.path;
    // The first 1234 bytes of got are still zero here. Reading them last shows that going back
    // needs nothing from the earlier reads.
    s.Seek(0, 0);
    EXPECT_EQ(s.Read(got.data(), 1234), 1234u) << e.path;
    EXPECT_EQ(got, e.bytes) << e.path;
  }
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), r.GetImage())) << "reads leave the image as stored";
  // Through the file layer: preloaded, then the file emptied.
  r.Close();
  // The file was cut to 100 bytes above, so it is written whole again for the preload.
  WriteArchive("Data.narv", entries, o);
  FileLayer::SetArchiveKey("secret");
  const std::string path = Full("Data.narv");
  ASSERT_EQ(ArchiveDirectory::PreloadArchive(path.c_str()), 0);
  std::filesystem::resize_file(Root() / "Data.narv", 0);
  EXPECT_EQ(ReadAll("Data/Map/both.bin"), std::string(big.begin(), big.end()));
  EXPECT_EQ(ReadAll("Data/Picture/plain.bin"), std::string(big.begin(), big.end()));
  ArchiveDirectory::ReleaseArchive(path.c_str());
}

// Bytes that no stage compresses, quickly made.
Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  // Draws a new number for each byte and takes its bits from 0, 8 or 16 in turn.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(rng() >> (i % 3 * 8));
  return b;
}

// A game's archive above the size that is held in memory block by block:
// media stored as they are between coded data files, the table last.
struct LargeArchive {
  std::vector<ArchiveEntry> entries;
  ArchiveOptions options;
  // The tests below pick entries by index, and one cuts the file at a fixed place, so order and
  // sizes matter. The two media of 9 MiB each keep the coded files in the middle and the table at
  // the end far apart, in different blocks.
  LargeArchive() {
    options.keyString = "secret";
    entries = {{"BasicData/Game.dat", Mixed(3000, 31), ArchiveCoding::kBoth},
               {"Picture/first.bin", Noise(9u << 20, 32), ArchiveCoding::kNone},
               {"MapData/middle.mps", Mixed(200000, 33), ArchiveCoding::kBoth},
               {"Sound/second.bin", Noise(9u << 20, 34), ArchiveCoding::kNone},
               {"MapData/lz.mps", Mixed(100000, 35), ArchiveCoding::kLz},
               {"Picture/last.bin", Noise(700000, 36), ArchiveCoding::kNone}};
  }
};

// Preloaded with its blocks still missing (the reader in the background held
// back), then cut beneath the game or emptied by another program: the cut
// waits until every block is read, and every file reads as it was.
TEST_F(ArchiveTest, ALargeArchiveInMemoryServesEveryFileAsItWasWhenItsFileIsCut) {
  const LargeArchive a;
  const std::string path = Full("Data.narv");
  const struct {
    const char* what;
    std::string command;  // run by the shell, else the file is cut from here
  } kCases[] = {{"cut from this thread", ""}, {"emptied by another program", ": > '" + path + "'"}};
  if (!test::LeasesAvailable(Root())) GTEST_SKIP() << "no leases on this file system";
  FileLayer::SetArchiveKey("secret");
  // Without the background reader a block is read only when something needs it, so most of the
  // file is still missing when the cut comes. Otherwise the test could pass because everything had
  // been read in time.
  PlatformTest_SetFileImageFiller(false);
  for (const auto& c : kCases) {
    // Each round leaves the file cut, so the next one needs it whole again.
    WriteArchive("Data.narv", a.entries, a.options);
    ASSERT_EQ(ArchiveDirectory::PreloadArchive(path.c_str()), 0) << c.what;
    EXPECT_EQ(PlatformTest_FileImageCounts().lazy, 1) << c.what;
    EXPECT_EQ(PlatformTest_FileImageCounts().leases, 1) << c.what;
    EXPECT_EQ(ReadAll("Data/MapData/middle.mps"), std::string(a.entries[2].bytes.begin(), a.entries[2].bytes.end()))
        << c.what << ": read before the cut";
    if (c.command.empty()) {
      // The cut is held up until the lease is given back, so once this returns the missing blocks
      // must already be in memory.
      std::filesystem::resize_file(path, 100);
    } else {
      EXPECT_TRUE(test::RunCommand(c.command).Ok()) << c.what;
    }
    EXPECT_EQ(PlatformTest_FileImageCounts().leases, 0) << c.what << ": given back for the cut";
    for (const ArchiveEntry& e : a.entries) {
      EXPECT_EQ(ReadAll("Data/" + e.path), std::string(e.bytes.begin(), e.bytes.end())) << c.what << ": " << e.path;
    }
    ArchiveDirectory::ReleaseArchive(path.c_str());
    EXPECT_EQ(PlatformTest_FileImageCounts().lazy, 0) << c.what;
  }
  // The image a reader answers is every byte of the file as stored.
  WriteArchive("Data.narv", a.entries, a.options);
  const Bytes stored = fixture::EncodeArchive(a.entries, a.options);
  ArchiveReader r;
  ASSERT_EQ(r.OpenFromFileIntoMemory(path, "secret"), 0);
  // The background reader is still held back, so whatever the open left unread has to be fetched
  // for this answer.
  ASSERT_NE(r.GetImage(), nullptr);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), r.GetImage()));
}

// The file open for writing when the game starts: no lease can be had, so
// the archive is read whole at once, and it changes nothing that the file
// is then cut.
TEST_F(ArchiveTest, ALargeArchiveOpenForWritingIsReadWholeAndServesWhatItHeld) {
  const LargeArchive a;
  const std::string path = Full("Data.narv");
  WriteArchive("Data.narv", a.entries, a.options);
  FileLayer::SetArchiveKey("secret");
  // Must be opened before the preload and stay open during it, since it is the open writer that
  // rules out a lease.
  const int writer = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(ArchiveDirectory::PreloadArchive(path.c_str()), 0);
  // No image with missing blocks exists, so the cut on the next line has nothing left to take
  // away.
  EXPECT_EQ(PlatformTest_FileImageCounts().lazy, 0);
  EXPECT_EQ(::ftruncate(writer, 0), 0);
  ::close(writer);
  for (const ArchiveEntry& e : a.entries) {
    EXPECT_EQ(ReadAll("Data/" + e.path), std::string(e.bytes.begin(), e.bytes.end())) << e.path;
  }
  ArchiveDirectory::ReleaseArchive(path.c_str());
}

// Cut where no lease guards it, the blocks read before the cut still serve
// their files; a file whose bytes were cut away fails to open when it is
// coded, and a stored one reads up to the first missing block and no
// further: nothing else is ever answered as its bytes.
TEST_F(ArchiveTest, AFileInBlocksCutAwayBeneathAnArchiveFailsCleanly) {
  const LargeArchive a;
  const std::string path = Full("Data.narv");
  WriteArchive("Data.narv", a.entries, a.options);
  // Both switches are set before the open. Without a lease the cut goes through at once, and
  // without the background reader the blocks not yet needed are still missing at that moment.
  PlatformTest_SetFileImageLeases(false);
  PlatformTest_SetFileImageFiller(false);
  ArchiveReader r;
  ASSERT_EQ(r.OpenFromFileIntoMemory(path, "secret"), 0);
  std::filesystem::resize_file(path, 3u << 20);  // within the first medium's second block
  // False means that the file did not open. Otherwise out holds just the bytes that reads
  // answered, cut to that length, so a stored file with missing blocks comes back short rather
  // than padded with zeros.
  auto read = [&](const std::string& inside, Bytes* out) {
    ArchiveStream s;
    if (s.Open(&r, inside) != 0) return false;
    out->assign(static_cast<size_t>(s.Size()), 0);
    size_t at = 0;
    for (size_t n; at < out->size() && (n = s.Read(out->data() + at, 65536)) > 0;) at += n;
    out->resize(at);
    return true;
  };
  Bytes got;
  ASSERT_TRUE(read("BasicData/Game.dat", &got)) << "in the first block, read at the open";
  EXPECT_TRUE(got == a.entries[0].bytes);
  // Asked twice, so that a decoding that failed cannot be kept and served as a good one the second
  // time.
  for (int round = 0; round < 2; ++round) EXPECT_FALSE(read("MapData/middle.mps", &got)) << "coded, and cut away";
  ASSERT_TRUE(read("MapData/lz.mps", &got)) << "in the last block, read with the table at the open";
  EXPECT_TRUE(got == a.entries[4].bytes);
  const Bytes& first = a.entries[1].bytes;
  ASSERT_TRUE(read("Picture/first.bin", &got)) << "stored: it opens";
  EXPECT_GT(got.size(), 1u << 20) << "the part in the first block reads";
  // The file on disk still holds bytes of this entry up to 3 MiB, yet less than 2 MiB may be
  // answered. A block that can no longer be read whole counts as missing from its first byte.
  EXPECT_LT(got.size(), 2u << 20) << "and nothing beyond it";
  EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin()));
  ASSERT_TRUE(read("Sound/second.bin", &got));
  EXPECT_TRUE(got.empty()) << "wholly cut away: no read answers";
  EXPECT_EQ(r.GetImage(), nullptr) << "the image is not whole";
}

// Releasing a preloaded archive, or closing every archive at shut-down,
// while its reader in the background is at work stops the reader without
// waiting for the rest of the file.
TEST_F(ArchiveTest, ALargeArchiveReleasedWhileItIsReadLeavesNothingBehind) {
  const LargeArchive a;
  const std::string path = Full("Data.narv");
  WriteArchive("Data.narv", a.entries, a.options);
  FileLayer::SetArchiveKey("secret");
  // Shut-down comes second because nothing is preloaded after it.
  for (bool shutDown : {false, true}) {
    ASSERT_EQ(ArchiveDirectory::PreloadArchive(path.c_str()), 0) << shutDown;
    EXPECT_EQ(ReadAll("Data/BasicData/Game.dat"), std::string(a.entries[0].bytes.begin(), a.entries[0].bytes.end()));
    if (shutDown) {
      ArchiveDirectory::Terminate();
    } else {
      ArchiveDirectory::ReleaseArchive(path.c_str());
    }
    EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 0) << shutDown;
    // The cache is empty at once, but a reader that was told to stop may need a moment to end, so
    // the counts are taken after a bounded wait.
    const PlatformFileImageCounts c = PlatformTest_FileImageCountsOnceReadersEnd(10000);
    EXPECT_EQ(c.lazy + c.leases + c.readers, 0) << shutDown;
  }
}

TEST_F(ArchiveTest, ReferencesFollowOpensAndCloses) {
  WriteArchive("Data.narv", {{"f.txt", B("x")}});
  const int a = FileLayer::OpenFile("Data/f.txt", 0);
  const int b = FileLayer::OpenFile("Data/f.txt", 0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(ArchiveDirectory::ReferencesOf(Full("Data.narv").c_str()), 2);
  EXPECT_EQ(FileLayer::OpenFile("Data/none.txt", 0), 0);
  // A lookup has to reference the archive before it can tell that the file is missing; if that
  // reference stayed, the archive would never count as unused.
  EXPECT_EQ(ArchiveDirectory::ReferencesOf(Full("Data.narv").c_str()), 2) << "a failed open drops its reference";
  DxDeleteHandle(a);
  DxDeleteHandle(b);
  EXPECT_EQ(ArchiveDirectory::ReferencesOf(Full("Data.narv").c_str()), 0);
  EXPECT_EQ(ArchiveDirectory::CachedArchiveCount(), 1) << "kept until unused archives are closed";
}

// A coded file opened while it is open already (its size asked before the
// read, or two readers) shares the decoded bytes; each handle keeps its own
// place, and the bytes outlive the handle that decoded them.
TEST_F(ArchiveTest, AFileOpenTwiceIsReadFromOneDecoding) {
  const Bytes big = Mixed(200000, 21);
  for (ArchiveCoding coding : {ArchiveCoding::kLz, ArchiveCoding::kHuffman, ArchiveCoding::kBoth}) {
    // The archive is rewritten under the same name in each round, so the one cached from the round
    // before has to go first.
    ArchiveDirectory::CloseUnusedArchives(true);
    WriteArchive("Data.narv", {{"big.bin", big, coding}});
    // Stays open through the size query and the whole read below, which therefore meet the file
    // already decoded.
    const int first = FileLayer::OpenFile("Data/big.bin", 0);
    ASSERT_GT(first, 0);
    EXPECT_EQ(FileLayer::GetFileSize("Data/big.bin"), static_cast<int64_t>(big.size()));
    std::vector<uint8_t> whole;
    ASSERT_TRUE(FileLayer::ReadWholeFile("Data/big.bin", &whole));
    EXPECT_TRUE(whole == big);
    const int second = FileLayer::OpenFile("Data/big.bin", 0);
    ASSERT_GT(second, 0);
    Bytes a(10), b(10);
    ASSERT_EQ(FileLayer::ReadFile(a.data(), 10, first), 10);
    // The second handle moves to 1000 while the first stands at 10. Its read then comes after the
    // first is deleted, so it needs both its own position and bytes that did not go with that
    // handle.
    ASSERT_EQ(FileLayer::SeekFile(second, 1000, 0), 0);
    DxDeleteHandle(first);
    ASSERT_EQ(FileLayer::ReadFile(b.data(), 10, second), 10);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), big.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), big.begin() + 1000)) << "read after the first handle closed";
    DxDeleteHandle(second);
  }
}

// A file's size and first bytes come without its coding undone beyond
// them, from the archive or from the loose file as an open would take it.
TEST_F(ArchiveTest, AFilesHeadIsReadWithoutDecodingTheRest) {
  const Bytes big = Mixed(300000, 5);
  const std::pair<const char*, ArchiveCoding> codings[] = {
      {"none", ArchiveCoding::kNone}, {"lz", ArchiveCoding::kLz},
      {"huffman", ArchiveCoding::kHuffman}, {"both", ArchiveCoding::kBoth}};
  WriteLoose("Data/loose.txt", "on disk");
  for (uint8_t span : {uint8_t{255}, uint8_t{1}}) {
    std::vector<ArchiveEntry> entries;
    for (const auto& [name, coding] : codings) {
      entries.push_back({std::string(name) + ".bin", big, coding});
      entries.push_back({std::string("tiny_") + name + ".bin", B("abc"), coding});
    }
    ArchiveOptions o;
    o.huffmanSpan = span;
    ArchiveDirectory::CloseUnusedArchives(true);
    WriteArchive("Data.narv", entries, o);
    for (const auto& [name, coding] : codings) {
      Bytes head(16, 0);
      int64_t size = -1;
      bool inArchive = false;
      const std::string path = std::string("Data/") + name + ".bin";
      // The counter goes on across files and tests, so only the difference between before and
      // after says something.
      const uint64_t decodes = ArchiveStream::WholeDecodes().load();
      // 1500 bytes reach past the coded head of a span of 1 KiB.
      for (const size_t n : {size_t{16}, size_t{1500}}) {
        Bytes start(n, 0);
        ASSERT_EQ(FileLayer::PeekFile(path.c_str(), start.data(), static_cast<int64_t>(n), &size, &inArchive),
                  static_cast<int64_t>(n))
            << name;
        EXPECT_TRUE(std::equal(start.begin(), start.end(), big.begin())) << name << " span " << int(span) << " " << n;
      }
      // Compared before the tiny files are peeked at, since 16 bytes asked of those take in the
      // whole file.
      EXPECT_EQ(ArchiveStream::WholeDecodes().load(), decodes) << name << ": nothing was decoded whole";
      ASSERT_EQ(FileLayer::PeekFile(path.c_str(), head.data(), 16, &size, &inArchive), 16) << name;
      EXPECT_EQ(size, 300000) << name;
      EXPECT_TRUE(inArchive) << name;
      const std::string tiny = std::string("Data/tiny_") + name + ".bin";
      EXPECT_EQ(FileLayer::PeekFile(tiny.c_str(), head.data(), 16, &size, &inArchive), 3) << name;
      EXPECT_EQ(std::string(head.begin(), head.begin() + 3), "abc") << name;
      // With no bytes asked for, a null buffer is allowed and the answer of 0 is a success; only
      // -1 means that the file was not found.
      EXPECT_EQ(FileLayer::PeekFile(path.c_str(), nullptr, 0, &size, &inArchive), 0) << name << ": the size alone";
      EXPECT_EQ(size, 300000) << name;
    }
  }
  Bytes head(16, 0);
  int64_t size = -1;
  // Starts as true so that the false expected below must have been written by the call.
  bool inArchive = true;
  EXPECT_EQ(FileLayer::PeekFile("Data/loose.txt", head.data(), 16, &size, &inArchive), 7);
  EXPECT_EQ(std::string(head.begin(), head.begin() + 7), "on disk");
  EXPECT_EQ(size, 7);
  EXPECT_FALSE(inArchive);
  EXPECT_EQ(FileLayer::PeekFile("Data/missing.bin", head.data(), 16, &size, &inArchive), -1);

  // An LZ stream damaged at its end: the whole file fails to open, while
  // its head, decoded alone, is there.
  Bytes content = Mixed(5000, 6);
  // 37 is odd, so these 64 values are all different and offer the encoder no repeat among
  // themselves. The stream should thus end in a plain literal, whose byte can be replaced without
  // cutting into a match.
  for (int i = 0; i < 64; ++i) content.push_back(static_cast<uint8_t>(i * 37 + 11));
  const Bytes lz = fixture::LzEncode(content);
  ArchiveOptions plain;
  // Without encryption and with a plain table, the encoded stream stands in the archive byte for
  // byte, where the search below can find it.
  plain.encrypt = false;
  plain.compressTable = false;
  Bytes archive = fixture::EncodeArchive({{"cut.bin", content, ArchiveCoding::kLz}}, plain);
  const auto at = std::search(archive.begin(), archive.end(), lz.begin(), lz.end());
  ASSERT_NE(at, archive.end());
  // The escape byte follows the two 32-bit sizes, at index 8 of the stream. Put at the very end it
  // announces a code that never comes, so decoding fails on the last token and not before.
  at[static_cast<long>(lz.size() - 1)] = lz[8];  // the escape byte, with nothing after it
  ArchiveDirectory::CloseUnusedArchives(true);
  fixture::GameFolderWriter w(Root());
  ASSERT_TRUE(w.Bytes("Data.narv", archive));
  // There is no loose cut.bin to fall back on, so 0 shows that the damage took effect. The peek
  // below would prove little otherwise.
  ASSERT_EQ(FileLayer::OpenFile("Data/cut.bin", 0), 0) << "the damage is there";
  ASSERT_EQ(FileLayer::PeekFile("Data/cut.bin", head.data(), 16, &size, &inArchive), 16);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), content.begin()));
  EXPECT_EQ(size, static_cast<int64_t>(content.size()));
}

// A coded file that does not decode fails every open, however often it is
// asked for, so the loose file beside the archive serves, its size too.
TEST_F(ArchiveTest, ACodedFileThatDoesNotDecodeLeavesTheLooseFileToServe) {
  const Bytes content = Mixed(5000, 4);
  const Bytes lz = fixture::LzEncode(content);
  ArchiveOptions plain;
  plain.encrypt = false;
  plain.compressTable = false;
  Bytes archive =
      fixture::EncodeArchive({{"f.txt", content, ArchiveCoding::kLz}, {"g.txt", B("in the archive")}}, plain);
  const auto at = std::search(archive.begin(), archive.end(), lz.begin(), lz.end());
  ASSERT_NE(at, archive.end());
  // Changes both sizes at the head of the stream. The decoded size of 5000 is stored as 88 13 00
  // 00 and becomes D2 49 5A 5A, far from what the archive's table says. The tables themselves stay
  // intact, so the archive opens and g.txt is served.
  for (size_t i = 0; i < 8; ++i) at[static_cast<long>(i)] ^= 0x5A;
  fixture::GameFolderWriter w(Root());
  ASSERT_TRUE(w.Bytes("Data.narv", archive));
  WriteLoose("Data/f.txt", "loose");
  // The second round meets an archive that is cached and a file that has failed before, and must
  // answer the same. The size is 5, that of the loose text, not the 5000 in the table, so size and
  // content come from the same file.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(FileLayer::GetFileSize("Data/f.txt"), 5) << round;
    EXPECT_EQ(ReadAll("Data/f.txt"), "loose") << round;
    std::vector<uint8_t> whole;
    ASSERT_TRUE(FileLayer::ReadWholeFile("Data/f.txt", &whole));
    EXPECT_EQ(std::string(whole.begin(), whole.end()), "loose") << round;
  }
  EXPECT_EQ(ReadAll("Data/g.txt"), "in the archive") << "the archive itself opens";
}

}  // namespace
}  // namespace narv
