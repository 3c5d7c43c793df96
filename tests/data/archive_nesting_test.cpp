// Archives whose tables nest folders very deep, point back at their own
// folders, or promise sizes their stored bytes cannot hold, all laid out by
// hand.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "../platform/in_folder.h"
#include "data/archive_reader.h"
#include "data/data_reset.h"
#include "fixture/game_folder_writer.h"
#include "platform/dx.h"
#include "support/hand_archive.h"

namespace {
// The largest buffer asked of the allocator without exceptions (the reader's
// buffers for tables, images and decoded files) while a case watches.
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
}  // namespace

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (g_watching) {
    size_t seen = g_largest.load();
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
  }
  try {
    return ::operator new[](n);
  } catch (...) {
    return nullptr;
  }
}

namespace narv {
namespace {

using Bytes = std::vector<uint8_t>;
using test::HandArchive;

class ArchiveNestingTest : public test::InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    ASSERT_EQ(DxInit(), 0);
    ResetDataGlobals();
  }
  void TearDown() override {
    DxEnd();
    ResetDataGlobals();
    InFolderTest::TearDown();
  }
  std::string Write(const Bytes& bytes) {
    fixture::GameFolderWriter w(Root());
    EXPECT_TRUE(w.Bytes("A.narv", bytes)) << w.Error();
    return (Root() / "A.narv").string();
  }
  static std::string Read(const ArchiveReader& r, const std::string& path) {
    ArchiveStream s;
    if (s.Open(&r, path) != 0) return "<none>";
    std::string out(static_cast<size_t>(s.Size()), '\0');
    out.resize(s.Read(out.data(), out.size()));
    return out;
  }
};

TEST_F(ArchiveNestingTest, FoldersNestedHundredsOfThousandsDeepOpenAndRead) {
  for (size_t depth : {100000u, 400000u}) {
    const std::string path = Write(HandArchive::Nested(depth, "at the bottom"));
    std::string inside;
    for (size_t k = 0; k < depth; ++k) inside += "D/";
    inside += "F";
    ArchiveReader onDisk, inMemory;
    ASSERT_EQ(onDisk.OpenFromFile(path, ""), 0) << depth;
    ASSERT_EQ(inMemory.OpenFromFileIntoMemory(path, ""), 0) << depth << ": every folder's files decrypted";
    // The file's key takes the folder names up to its length limit, far
    // more of them than a thousand.
    EXPECT_EQ(Read(onDisk, inside), "at the bottom") << depth;
    EXPECT_EQ(Read(inMemory, inside), "at the bottom") << depth;
  }
}

TEST_F(ArchiveNestingTest, FoldersThatPointBackAtTheirOwnAncestorsAreCodedOnce) {
  // The root holds F and the folder D; D holds G and a folder D that is
  // the root again.
  HandArchive a;
  const uint64_t root = a.Name(""), d = a.Name("D"), f = a.Name("F"), g = a.Name("G");
  a.Head(root, true, 0);
  a.Head(f, false, a.Data("in the root", "F"), 11);               // 72
  a.Head(d, true, HandArchive::kDir);                              // 144: D -> directory 32
  a.Head(g, false, a.Data("one level down", "GD"), 14);           // 216
  a.Head(d, true, 0);                                              // 288: D -> the root
  a.Dir(0, HandArchive::kNone, 2, 72);
  a.Dir(144, 0, 2, 216);
  const std::string path = Write(a.Bytes());
  ArchiveReader onDisk, inMemory;
  ASSERT_EQ(onDisk.OpenFromFile(path, ""), 0);
  ASSERT_EQ(inMemory.OpenFromFileIntoMemory(path, ""), 0);
  for (const ArchiveReader* r : {&onDisk, &inMemory}) {
    EXPECT_EQ(Read(*r, "F"), "in the root");
    EXPECT_EQ(Read(*r, "D/G"), "one level down");
    EXPECT_EQ(Read(*r, "D/D/D/G"), "one level down") << "the loop leads back to the same folder";
  }
}

TEST_F(ArchiveNestingTest, SizesAreCheckedAgainstTheStoredBytesBeforeAnythingIsAllocated) {
  // A few stored bytes that claim to decode to almost 4 GiB.
  HandArchive a;
  const uint64_t root = a.Name(""), h = a.Name("H"), b = a.Name("B");
  const uint64_t stored = a.Raw(Bytes(16, 0x5A));
  a.Head(root, true, 0);
  a.Head(h, false, stored, 0xFFFFFFF0u, HandArchive::kNone, 16);  // Huffman only
  a.Head(b, false, stored, 100, 0xFFFFFFF0u, 16);                 // LZ, then Huffman
  a.Dir(0, HandArchive::kNone, 2, 72);
  const std::string path = Write(a.Bytes());
  for (bool memory : {false, true}) {
    ArchiveReader r;
    ASSERT_EQ(memory ? r.OpenFromFileIntoMemory(path, "") : r.OpenFromFile(path, ""), 0);
    g_largest = 0;
    g_watching = true;
    ArchiveStream s;
    EXPECT_EQ(s.Open(&r, "H"), -1);
    EXPECT_EQ(s.Open(&r, "B"), -1);
    g_watching = false;
    EXPECT_LT(g_largest.load(), size_t{1} << 20) << "memory " << memory;
  }
}

}  // namespace
}  // namespace narv
