// Archives laid out byte by byte from the format's tables, without the
// fixture writer: the 64-byte header, the file data, then the table block
// (name table, file table, directory table) stored uncompressed and
// encrypted with the archive key. Folders and heads are placed by the test,
// so tables the writer would never make (very deep, looping) can be built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/archive_codec.h"
#include "support/hand_bytes.h"

namespace narv::test {

class HandArchive {
 public:
  static constexpr uint64_t kNone = ~uint64_t{0};
  static constexpr size_t kHead = 72, kDir = 32;

  explicit HandArchive(std::string keyString = "") : keyString_(std::move(keyString)) {}

  // A name entry: U = (bytes + 4) / 4 units, the sum of the upper-cased
  // bytes, the upper-cased copy and the written copy, each zero-padded.
  uint64_t Name(const std::string& written) {
    const uint64_t at = names_.size();
    std::string upper = written;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const size_t units = (written.size() + 4) / 4;
    uint16_t sum = 0;
    for (unsigned char c : upper) sum = static_cast<uint16_t>(sum + c);
    Put(names_, units, 2);
    Put(names_, sum, 2);
    for (const std::string* copy : {static_cast<const std::string*>(&upper), &written}) {
      std::string padded = *copy;
      padded.resize(units * 4, '\0');
      names_.insert(names_.end(), padded.begin(), padded.end());
    }
    return at;
  }
  // A file head: name offset, attributes, three times, data (or directory)
  // offset, size, LZ size, Huffman size.
  uint64_t Head(uint64_t name, bool folder, uint64_t offset, uint64_t size = 0, uint64_t lz = kNone,
                uint64_t huffman = kNone) {
    const uint64_t at = files_.size();
    for (uint64_t v : {name, folder ? uint64_t{0x10} : uint64_t{0x20}, uint64_t{0}, uint64_t{0}, uint64_t{0}, offset,
                       size, lz, huffman}) {
      Put(files_, v, 8);
    }
    return at;
  }
  // A directory entry: own head, parent (kNone for the root), head count,
  // first head.
  uint64_t Dir(uint64_t ownHead, uint64_t parent, uint64_t count, uint64_t first) {
    const uint64_t at = dirs_.size();
    for (uint64_t v : {ownHead, parent, count, first}) Put(dirs_, v, 8);
    return at;
  }
  // Stored bytes of a plain file, encrypted with the key of its key string
  // (the archive's key string, the file's upper-cased name, the upper-cased
  // folder names outward without the root's, at most 2040 bytes) from key
  // position S, the file's size. Answers the offset in the data area.
  uint64_t Data(const std::string& plain, std::string fileKeyNames) {
    std::string keyString = keyString_ + fileKeyNames;
    if (keyString.size() > 2040) keyString.resize(2040);
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    ArchiveXor(bytes.data(), bytes.size(), bytes.size(), MakeArchiveKey(keyString));
    return Raw(bytes);
  }
  uint64_t Raw(const std::vector<uint8_t>& stored) {
    const uint64_t at = data_.size();
    data_.insert(data_.end(), stored.begin(), stored.end());
    return at;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> table = names_;
    table.insert(table.end(), files_.begin(), files_.end());
    table.insert(table.end(), dirs_.begin(), dirs_.end());
    ArchiveXor(table.data(), table.size(), 0, MakeArchiveKey(keyString_));
    std::vector<uint8_t> out;
    Put(out, 0x5844, 2);                          // "DX"
    Put(out, 8, 2);                               // version
    Put(out, table.size(), 4);                    // table block size
    Put(out, 64, 8);                              // data area
    Put(out, 64 + data_.size(), 8);               // table block as stored
    Put(out, names_.size(), 8);                   // file table in the block
    Put(out, names_.size() + files_.size(), 8);  // directory table in the block
    Put(out, 65001, 4);                           // code page
    Put(out, 2, 4);                               // encrypted, table not compressed
    out.push_back(255);                           // Huffman span: whole files
    out.resize(64, 0);
    out.insert(out.end(), data_.begin(), data_.end());
    out.insert(out.end(), table.begin(), table.end());
    return out;
  }

  // `depth` folders named D, each inside the one before, the first in the
  // root, and the file F holding `text` in the deepest.
  static std::vector<uint8_t> Nested(size_t depth, const std::string& text) {
    HandArchive a;
    const uint64_t root = a.Name(""), d = a.Name("D"), f = a.Name("F");
    a.Head(root, true, 0);  // the root's own head
    for (size_t k = 1; k <= depth; ++k) a.Head(d, true, k * kDir);
    std::string keyNames = "F";
    keyNames.append(std::min<size_t>(depth, 2040), 'D');
    a.Head(f, false, a.Data(text, keyNames), text.size());
    for (size_t k = 0; k <= depth; ++k) a.Dir(k * kHead, k == 0 ? kNone : (k - 1) * kDir, 1, (k + 1) * kHead);
    return a.Bytes();
  }

 private:
  static void Put(std::vector<uint8_t>& out, uint64_t v, int n) { PutLe(out, v, n); }

  std::string keyString_;
  std::vector<uint8_t> names_, files_, dirs_, data_;
};

}  // namespace narv::test
