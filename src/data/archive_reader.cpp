/*
 * Opens an archive from a file or from memory, then finds, lists and reads the files inside it.
 * Whichever way it is opened, the header is checked and the tables are decoded into one memory
 * block, and offsets taken from that block are bounds-checked before they are followed. A stream
 * asks the reader for a file's entry and key, then either decodes the whole file when it opens or
 * reads its stored bytes piece by piece. Streams keep a pointer to their reader, so the reader
 * must outlive them. Relative paths start from the reader's current folder.
 */
#include "data/archive_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <unordered_set>

#include "data/archive_key_file.h"
#include "platform/services_files.h"

namespace narv {
namespace {

uint64_t LittleEndian(const uint8_t* p, int n) {
  uint64_t v = 0;
  // Going from the highest byte down makes the result independent of the host's byte order: 34 12
  // gives 0x1234.
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t U64(const uint8_t* p) { return LittleEndian(p, 8); }
uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(LittleEndian(p, 4)); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// In-range test of [offset, offset + n) within `size`, without overflow.
bool Fits(uint64_t offset, uint64_t n, uint64_t size) { return offset <= size && n <= size - offset; }

// FileKey stops adding folder names at this length and cuts off what the last name put beyond it.
constexpr size_t kMaxFileKeyString = 2040;
// The most one LZ byte can stand for (a 4-byte match of 8195 bytes), and
// one Huffman bit: bounds on what a stream may promise before anything is
// allocated for it.
constexpr uint64_t kLzMaxGrowth = 2049;
// With codes of at least one bit, 100 coded bytes can promise no more than 800 bytes.
constexpr uint64_t kHuffmanMaxGrowth = 8;

// Tells where a two-byte character starts. Its second byte may look like an ASCII letter: in code
// page 932 the pair 83 61 ends in the value of 'a', and Upper must not change it.
bool IsLeadByte(int cp, uint8_t b) {
  switch (cp) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

int KnownCodePage(uint32_t cp) {
  switch (cp) {
    case 932: case 936: case 949: case 950: case 1200: case 1201: case 1252:
    case 32764: case 32766: case 32767: case 65001:
      return static_cast<int>(cp);
    default:
      // The fallback keeps codePage_ to values that CodePageUnitSize knows.
      return 932;
  }
}

// The length of one name's meaningful bytes: up to its first zero unit.
size_t NameLength(std::string_view bytes, int unit) {
  for (size_t i = 0; i + unit <= bytes.size(); i += unit) {
    bool zero = true;
    // A zero unit counts only on a unit boundary. UTF-16 "A" with padding is 41 00 00 00: the
    // answer is 2, where a search for the first zero byte would give 1.
    for (int k = 0; k < unit; ++k) zero = zero && bytes[i + k] == 0;
    if (zero) return i;
  }
  return bytes.size();
}

// A searched name in the form the table stores names in, so that the two numbers can rule out an
// entry before any text is compared.
struct NameKey {
  uint16_t units;
  uint16_t sum;
  std::string padded;
};

NameKey MakeNameKey(const std::string& upper) {
  NameKey k;
  // Counts 4-byte units with room for at least one zero byte: "ABC" takes 1 unit, "DATA" takes 2,
  // and an empty name still takes 1.
  k.units = static_cast<uint16_t>((upper.size() + 4) / 4);
  k.sum = 0;
  // The sum runs over unsigned bytes and wraps at 16 bits: "AB" gives 65 + 66 = 131. A signed char
  // would subtract for bytes from 0x80 up.
  for (unsigned char c : upper) k.sum = static_cast<uint16_t>(k.sum + c);
  k.padded = upper;
  k.padded.resize(size_t{k.units} * 4, '\0');
  return k;
}

}  // namespace

// Takes the fields by fixed offsets rather than by copying a struct, so padding and byte order do
// not matter. Nothing is validated here; `b` must hold a whole header.
ArchiveHeader ArchiveHeader::Parse(const uint8_t* b) {
  ArchiveHeader h;
  h.magic = U16(b);
  h.version = U16(b + 2);
  h.tableSize = U32(b + 4);
  h.dataOffset = U64(b + 8);
  h.tableOffset = U64(b + 16);
  h.fileTableOffset = U64(b + 24);
  h.dirTableOffset = U64(b + 32);
  h.codePage = U32(b + 40);
  h.flags = U32(b + 44);
  h.huffmanSpan = b[48];
  return h;
}

// ---- Opening and closing ------------------------------------------------------

ArchiveReader::~ArchiveReader() { Close(); }

bool ArchiveReader::ReadAt(uint64_t offset, void* out, size_t n) {
  // The range test comes first, so a bad offset never reaches the seek or the copy. A read that
  // comes back short counts as a failure.
  if (!Fits(offset, n, static_cast<uint64_t>(archiveSize_))) return false;
  if (n == 0) return true;
  if (image_) return CopyFromImage(offset, out, n);
  return DxFileSeek(file_, static_cast<int64_t>(offset)) == 0 &&
         DxFileRead(out, static_cast<int64_t>(n), file_) == static_cast<int64_t>(n);
}

int ArchiveReader::OpenFromFile(const std::string& path, const char* keyString) {
  if (open_) return -1;
  file_ = DxFileOpenRead(path.c_str(), &archiveSize_);
  if (!file_) return -1;
  // Kept because each stream on an archive that is not in memory opens its own handle by this
  // path.
  path_ = path;
  return Finish(keyString);
}

int ArchiveReader::OpenFromFileIntoMemory(const std::string& path, const char* keyString, int) {
  if (open_) return -1;
  held_ = DxOpenFileImage(path.c_str(), UINT32_MAX);
  if (!held_ || DxFileImageSize(held_) < kArchiveHeaderSize) {
    Close();
    return -1;
  }
  // A large file's bytes arrive as they are first read: every copy out of
  // the image asks for its range first.
  image_ = const_cast<uint8_t*>(DxFileImageBytes(held_));
  archiveSize_ = static_cast<int64_t>(DxFileImageSize(held_));
  path_ = path;
  // Finish has already closed everything when it fails, so there is nothing left to release here.
  if (Finish(keyString) != 0) return -1;
  // The stored bytes stay as they were read: each read decrypts what it
  // copies, so holding an archive in memory costs one read of its file and
  // a file's bytes are decrypted only when the game reads them.
  readOnly_ = true;
  return 0;
}

int ArchiveReader::OpenFromMemory(void* image, size_t size, bool copy, bool readOnly, const char* keyString,
                                  const char* path) {
  if (open_ || !image || size < kArchiveHeaderSize) return -1;
  if (copy) {
    // The copy belongs to the reader and may be changed, so `readOnly` has no effect on this
    // branch.
    if (!owned_.Allocate(size)) return -1;
    std::memcpy(owned_.data(), image, size);
    image_ = owned_.data();
  } else {
    // Without a copy the reader works directly on the caller's memory, which must stay valid until
    // Close.
    image_ = static_cast<uint8_t*>(image);
    readOnly_ = readOnly;
  }
  archiveSize_ = static_cast<int64_t>(size);
  path_ = path ? path : "";
  if (Finish(keyString) != 0) return -1;
  // Images built into the program name their files in the default code
  // page, whatever the header says.
  codePage_ = 932;
  // A writable encrypted image is decrypted once in place, so streams need not decrypt on each
  // read. This comes after the code page is set because FileKey measures names by it. Only an
  // image the caller owns is remembered for Close to encrypt again.
  if (!plain_ && !readOnly_) {
    CodeImage();
    if (!copy) callerImage_ = image_;
  }
  return 0;
}

int ArchiveReader::Finish(const char* keyString) {
  // A null key string selects the default one, while an empty string is used as it is. Longer
  // strings are cut to the length a key file can hold.
  keyString_ = keyString ? std::string(keyString).substr(0, ArchiveKeyFileScheme::kMaxKey)
                         : std::string(kArchiveDefaultKeyString);
  key_ = MakeArchiveKey(keyString_);
  uint8_t head[kArchiveHeaderSize] = {};
  // The first four bytes are judged before the rest of the header is read, so a file of another
  // kind is turned away after one small read.
  if (!ReadAt(0, head, 4) || U16(head) != kArchiveMagic || U16(head + 2) != kArchiveVersion ||
      !ReadAt(4, head + 4, kArchiveHeaderSize - 4)) {
    Close();
    return -1;
  }
  header_ = ArchiveHeader::Parse(head);
  plain_ = (header_.flags & kArchiveFlagPlain) != 0;
  codePage_ = KnownCodePage(header_.codePage);
  if (!LoadTable()) {
    Close();
    return -1;
  }
  current_ = 0;
  // Set only after the tables are loaded. Lookups and listings test this flag and refuse until
  // then.
  open_ = true;
  return 0;
}

// Loads the table block in one of two forms. A plain table has its exact size in the header and is
// at most encrypted. Otherwise it runs from its offset to the end of the archive and is undone in
// order: XOR, Huffman, LZ.
bool ArchiveReader::LoadTable() {
  const uint64_t size = static_cast<uint64_t>(archiveSize_);
  const uint64_t at = header_.tableOffset;
  try {
    if (header_.flags & kArchiveFlagTablePlain) {
      if (!Fits(at, header_.tableSize, size)) return false;
      table_.resize(header_.tableSize);
      if (!ReadAt(at, table_.data(), table_.size())) return false;
      // The table uses the key of the key string alone, starting at position 0; files use keys of
      // their own from FileKey.
      if (!plain_) ArchiveXor(table_.data(), table_.size(), 0, key_);
    } else {
      if (at >= size || size - at > UINT32_MAX) return false;
      std::vector<uint8_t> stored(static_cast<size_t>(size - at));
      if (!ReadAt(at, stored.data(), stored.size())) return false;
      if (!plain_) ArchiveXor(stored.data(), stored.size(), 0, key_);
      const int64_t lzSize = HuffmanDecodedSize(stored.data(), stored.size());
      // The promised size is checked before it is allocated: 1000 stored bytes may claim at most
      // 8000 bytes here.
      if (lzSize < 9 || uint64_t(lzSize) > stored.size() * kHuffmanMaxGrowth) return false;
      std::vector<uint8_t> lz(static_cast<size_t>(lzSize));
      if (HuffmanDecode(stored.data(), stored.size(), lz.data(), lz.size()) != lzSize) return false;
      // The LZ stream and the header must agree on the table's size, and the size must be
      // reachable from the bytes present.
      if (LzDecodedSize(lz.data(), lz.size()) != header_.tableSize ||
          header_.tableSize > lz.size() * kLzMaxGrowth) {
        return false;
      }
      table_.resize(header_.tableSize);
      if (LzDecode(lz.data(), lz.size(), table_.data(), table_.size()) != int64_t(header_.tableSize)) return false;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an ordinary failure to open.
    return false;
  }
  // The root's directory entry must be there.
  return Fits(header_.dirTableOffset, kArchiveDirEntrySize, table_.size());
}

// Returns the reader to its unopened state, so it can be opened again and a second call does no
// harm. The caller's image must be coded first, since that step needs the tables, key, header and
// code page that are cleared below.
int ArchiveReader::Close() {
  if (callerImage_) {
    // The caller's image goes back as it came: encrypted.
    CodeImage();
    callerImage_ = nullptr;
  }
  if (file_) DxFileCloseRead(file_);
  file_ = 0;
  owned_.Reset();
  DxCloseFileImage(held_);
  held_ = nullptr;
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<uint8_t>().swap(table_);
  image_ = nullptr;
  open_ = plain_ = readOnly_ = false;
  header_ = {};
  codePage_ = 932;
  path_.clear();
  keyString_.clear();
  key_ = {};
  archiveSize_ = 0;
  current_ = 0;
  return 0;
}

// ---- Tables ------------------------------------------------------------------------

bool ArchiveReader::DirEntry(uint64_t dir, uint64_t* ownHead, uint64_t* parent, uint64_t* count,
                             uint64_t* first) const {
  // Unsigned addition may wrap. With a table offset of 0x20, a `dir` of 0xFFFFFFFFFFFFFFF0 gives
  // 0x10, which is less than `dir` and is refused by the next line.
  const uint64_t at = header_.dirTableOffset + dir;
  if (at < dir || !Fits(at, kArchiveDirEntrySize, table_.size())) return false;
  const uint8_t* p = table_.data() + at;
  if (ownHead) *ownHead = U64(p);
  if (parent) *parent = U64(p + 8);
  if (count) *count = U64(p + 16);
  if (first) *first = U64(p + 24);
  return true;
}

// Reads the entry at a byte offset into the file table, with the same wrap and range tests as
// DirEntry. For a folder, dataOffset is the offset of its directory entry, not of file data.
bool ArchiveReader::Head(uint64_t headOffset, ArchiveFileHead* out) const {
  const uint64_t at = header_.fileTableOffset + headOffset;
  if (at < headOffset || !Fits(at, kArchiveFileHeadSize, table_.size())) return false;
  const uint8_t* p = table_.data() + at;
  out->nameOffset = U64(p);
  out->attributes = U64(p + 8);
  out->creationTime = U64(p + 16);
  out->lastWriteTime = U64(p + 32);
  out->dataOffset = U64(p + 40);
  out->size = U64(p + 48);
  out->lzSize = U64(p + 56);
  out->huffmanSize = U64(p + 64);
  return true;
}

bool ArchiveReader::NameOf(uint64_t nameOffset, std::string_view* upper, std::string_view* written) const {
  if (!Fits(nameOffset, 4, table_.size())) return false;
  // A name is a unit count, a sum, the upper-cased text and the text as written, both padded to
  // the same length. With 2 units the upper form lies at +4 to +11 and the written form at +12 to
  // +19.
  const uint64_t bytes = uint64_t{U16(table_.data() + nameOffset)} * 4;
  if (!Fits(nameOffset + 4, bytes * 2, table_.size())) return false;
  const char* p = reinterpret_cast<const char*>(table_.data() + nameOffset + 4);
  // The views point into table_, so they are valid only until Close, and they still carry the zero
  // padding that NameLength cuts off.
  if (upper) *upper = std::string_view(p, bytes);
  if (written) *written = std::string_view(p + bytes, bytes);
  return true;
}

// Turns a UTF-8 path part into the archive's code page, so that names can be compared byte by byte
// with the table.
std::string ArchiveReader::ToArchive(std::string_view utf8) const {
  switch (codePage_) {
    case 65001: case 32764: return std::string(utf8);
    case 1200: case 1201: {
      const std::u16string w = SvcToWide(65001, utf8);
      std::string out;
      for (char16_t c : w) {
        // The two code pages differ only in byte order: 'A' becomes 41 00 under 1200 and 00 41
        // under 1201.
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        out += codePage_ == 1200 ? lo : hi;
        out += codePage_ == 1200 ? hi : lo;
      }
      return out;
    }
    case 32766: case 32767: {
      const std::u16string w = SvcToWide(65001, utf8);
      std::string out;
      for (size_t i = 0; i < w.size(); ++i) {
        uint32_t c = w[i];
        // A surrogate pair joins into one 4-byte unit: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The inner ++i steps over the second half.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
        for (int k = 0; k < 4; ++k) out += static_cast<char>(c >> (8 * (codePage_ == 32766 ? k : 3 - k)));
      }
      return out;
    }
    default: return SvcFromWide(codePage_, SvcToWide(65001, utf8));
  }
}

std::string ArchiveReader::FromArchive(std::string_view bytes) const {
  switch (codePage_) {
    case 65001: case 32764: return std::string(bytes);
    case 1200: case 1201: {
      std::u16string w;
      // An incomplete unit at the end of the bytes is dropped.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        w += static_cast<char16_t>(codePage_ == 1200 ? a | b << 8 : b | a << 8);
      }
      return SvcFromWide(65001, w);
    }
    case 32766: case 32767: {
      std::u16string w;
      for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k) c |= uint32_t(uint8_t(bytes[i + k])) << (8 * (codePage_ == 32766 ? k : 3 - k));
        // The reverse of the joining in ToArchive: 0x1F600 less 0x10000 is 0xF600, which splits
        // into D83D and DE00. Values above 0x10FFFF become U+FFFD.
        if (c >= 0x10000 && c <= 0x10FFFF) {
          w += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
          w += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          w += static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c);
        }
      }
      return SvcFromWide(65001, w);
    }
    default: return SvcFromWide(65001, SvcToWide(codePage_, bytes));
  }
}

// ASCII a-z become A-Z; every other character, multi-byte ones whole, is
// kept as it is.
std::string ArchiveReader::Upper(std::string s) const {
  const int unit = std::max(1, CodePageUnitSize(codePage_));
  for (size_t i = 0; i + unit <= s.size(); i += unit) {
    size_t low = i;  // the unit's low byte
    bool ascii = true;
    if (unit > 1) {
      // The low byte comes first in little-endian units and last in big-endian ones.
      const bool littleEndian = codePage_ == 1200 || codePage_ == 32766;
      low = littleEndian ? i : i + unit - 1;
      for (int k = 0; k < unit; ++k) {
        // A unit is ASCII only if its other bytes are zero. U+0161 is 61 01 in little-endian order
        // and must stay, although its low byte equals 'a'.
        if (i + k != low && s[i + k] != 0) ascii = false;
      }
    } else if (IsLeadByte(codePage_, static_cast<uint8_t>(s[i]))) {
      ++i;  // skip the trail byte
      continue;
    }
    if (ascii && s[low] >= 'a' && s[low] <= 'z') s[low] = static_cast<char>(s[low] - 'a' + 'A');
  }
  return s;
}

// Scans the folder's entries, which lie one after another in the file table, and answers the first
// match. `head` is written only when one is found.
bool ArchiveReader::FindInFolder(uint64_t dir, const std::string& upperName, bool folder, uint64_t* head) const {
  uint64_t count, first;
  if (!DirEntry(dir, nullptr, nullptr, &count, &first)) return false;
  const NameKey key = MakeNameKey(upperName);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t h = first + i * kArchiveFileHeadSize;
    ArchiveFileHead fh;
    if (h < first || !Head(h, &fh)) return false;  // the rest of the folder lies outside the table
    // Files and folders are looked up apart, so a file never answers for a folder of the same
    // name.
    if (fh.IsFolder() != folder) continue;
    const uint64_t at = fh.nameOffset;
    // A name outside the table spoils only its own entry; the scan goes on.
    if (!Fits(at, 4, table_.size())) continue;
    // Comparing two small numbers spares a text comparison for nearly every entry that does not
    // match. The sum ignores byte order, so "AB" and "BA" agree here and the text must still
    // decide.
    if (U16(table_.data() + at) != key.units || U16(table_.data() + at + 2) != key.sum) continue;
    std::string_view upper;
    if (!NameOf(at, &upper, nullptr) || upper != key.padded) continue;
    *head = h;
    return true;
  }
  return false;
}

namespace {
bool IsSep(char c) { return c == '/' || c == '\\'; }
}  // namespace

// Follows a path one component at a time from `from`, or from the root when it begins with a
// separator. `out` is written only on success, so a caller's folder survives a failed walk.
bool ArchiveReader::WalkFolder(uint64_t from, std::string_view path, uint64_t* out) const {
  uint64_t cur = from;
  size_t pos = 0;
  if (!path.empty() && IsSep(path[0])) {
    cur = 0;
    pos = 1;
  }
  while (pos < path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSep(path[end])) ++end;
    const std::string_view comp = path.substr(pos, end - pos);
    pos = end + 1;
    // Empty parts are ignored, so "a//b" and "a/b/" walk the same way as "a/b".
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      uint64_t parent;
      // The root has no parent, so ".." there fails and a path cannot climb out of the archive.
      if (!DirEntry(cur, nullptr, &parent, nullptr, nullptr) || parent == kArchiveNone) return false;
      cur = parent;
      continue;
    }
    uint64_t head;
    ArchiveFileHead fh;
    if (!FindInFolder(cur, Upper(ToArchive(comp)), true, &head) || !Head(head, &fh)) return false;
    // A folder's data offset leads to its directory entry, which is tested at once so that the
    // walk never ends on an entry outside the table.
    cur = fh.dataOffset;
    if (!DirEntry(cur, nullptr, nullptr, nullptr, nullptr)) return false;
  }
  *out = cur;
  return true;
}

// Moves the folder from which FindFile and FindFirst resolve relative paths. It belongs to the
// reader, so it affects every later lookup made through it; streams already open are not affected.
int ArchiveReader::ChangeFolder(std::string_view path, bool restore) {
  if (!open_) return -1;
  uint64_t to;
  if (path == ".") return 0;
  if (path == "/" || path == "\\") {
    current_ = 0;
    return 0;
  }
  if (WalkFolder(current_, path, &to)) {
    current_ = to;
    return 0;
  }
  // The folder stays where it was; the walk never moved it.
  (void)restore;
  return -1;
}

// Splits the path after its last separator, walks the front part and looks up the rest as a file:
// "img/bg/a.png" splits at 7 into "img/bg/" and "a.png". A path that ends in a separator names no
// file and fails.
bool ArchiveReader::FindFile(std::string_view path, ArchiveLocation* out) const {
  if (!open_) return false;
  size_t cut = path.size();
  while (cut > 0 && !IsSep(path[cut - 1])) --cut;
  const std::string_view name = path.substr(cut);
  if (name.empty()) return false;
  uint64_t folder = current_;
  if (cut > 0 && !WalkFolder(current_, path.substr(0, cut), &folder)) return false;
  uint64_t head;
  if (!FindInFolder(folder, Upper(ToArchive(name)), false, &head)) return false;
  out->head = head;
  out->folder = folder;
  return true;
}

// Works out how many bytes a file takes up in the archive, which depends on its stages.
// kArchiveNone in a size field means that the stage was not used.
uint64_t ArchiveReader::StoredSize(const ArchiveFileHead& h) const {
  const bool lz = h.lzSize != kArchiveNone, huffman = h.huffmanSize != kArchiveNone;
  if (!huffman) return lz ? h.lzSize : h.size;
  const uint64_t staged = lz ? h.lzSize : h.size;
  const uint64_t k = header_.huffmanSpan;
  if (k == kArchiveWholeHuffman || staged <= k * 2048) return h.huffmanSize;
  // Huffman coding may cover only the first and last span of 1024 bytes times k. With k = 10,
  // 100000 staged bytes and a coded size of 12000, the middle of 79520 is stored as it is, giving
  // 91520.
  const uint64_t middle = staged - k * 2048;
  // A sum that wraps answers kArchiveNone, which callers treat as unusable.
  return h.huffmanSize + middle < middle ? kArchiveNone : h.huffmanSize + middle;
}

// Builds the key from the key string, the file's upper-cased name and then its folders from the
// inside out. For key string "K" and IMG/BG/A.PNG the text is "KA.PNGBGIMG". Moving or renaming a
// file therefore changes its key.
ArchiveKey ArchiveReader::FileKey(const ArchiveLocation& at) const {
  std::string s = keyString_;
  auto appendName = [&](uint64_t headOffset) {
    ArchiveFileHead fh;
    std::string_view upper;
    if (!Head(headOffset, &fh) || !NameOf(fh.nameOffset, &upper, nullptr)) return false;
    s.append(upper.substr(0, NameLength(upper, std::max(1, CodePageUnitSize(codePage_)))));
    return true;
  };
  appendName(at.head);
  // The folders outward, the root's name left out, up to the length limit.
  // No chain of parents is longer than the directory table has entries, so
  // a table whose parents loop ends there even when its names are empty.
  const uint64_t entries = table_.size() / kArchiveDirEntrySize + 1;
  uint64_t dir = at.folder;
  for (uint64_t steps = 0; s.size() < kMaxFileKeyString && steps < entries; ++steps) {
    uint64_t own, parent;
    if (!DirEntry(dir, &own, &parent, nullptr, nullptr) || parent == kArchiveNone) break;
    if (!appendName(own)) break;
    dir = parent;
  }
  // The last name added may run past the limit, so the text is cut to it before the key is made.
  if (s.size() > kMaxFileKeyString) s.resize(kMaxFileKeyString);
  return MakeArchiveKey(s);
}

// Brings in the whole image before handing it out, since the caller may read anywhere in it.
// Answers null when that fails or when the archive is read from its file.
const uint8_t* ArchiveReader::GetImage() const {
  if (held_ && !DxFillFileImage(held_, 0, static_cast<uint64_t>(archiveSize_))) return nullptr;
  return image_;
}

bool ArchiveReader::CopyFromImage(uint64_t offset, void* out, size_t n) const {
  if (!image_ || !Fits(offset, n, static_cast<uint64_t>(archiveSize_))) return false;
  if (n == 0) return true;
  // Bytes of a held image may not have arrived yet, so the range is requested before it is copied.
  if (held_ && !DxFillFileImage(held_, offset, n)) return false;
  std::memcpy(out, image_ + offset, n);
  return true;
}

// XORs each file's stored bytes with its key, in place. The same pass decrypts on opening and
// encrypts again on closing, so both must see the same tables, key and code page.
void ArchiveReader::CodeImage() {
  // Folders are walked with a stack of their own, as deep as a table nests
  // them, and each is coded once however often the table points at it.
  std::vector<uint64_t> pending{0};
  std::unordered_set<uint64_t> seen;
  while (!pending.empty()) {
    const uint64_t dir = pending.back();
    pending.pop_back();
    if (!seen.insert(dir).second) continue;
    uint64_t count, first;
    if (!DirEntry(dir, nullptr, nullptr, &count, &first)) continue;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t h = first + i * kArchiveFileHeadSize;
      ArchiveFileHead fh;
      if (h < first || !Head(h, &fh)) break;
      if (fh.IsFolder()) {
        if (!seen.count(fh.dataOffset)) pending.push_back(fh.dataOffset);
        continue;
      }
      if (fh.size == 0) continue;
      const uint64_t stored = StoredSize(fh);
      const uint64_t at = header_.dataOffset + fh.dataOffset;
      // A file that claims data outside the archive is left untouched, in both directions alike.
      if (stored == kArchiveNone || at < fh.dataOffset || !Fits(at, stored, static_cast<uint64_t>(archiveSize_))) {
        continue;
      }
      // The key stream starts at the file's size, just as in ReadStored; the two must stay in
      // step.
      ArchiveXor(image_ + at, static_cast<size_t>(stored), fh.size, FileKey({h, dir}));
    }
  }
}

// ---- Listing --------------------------------------------------------------------------

struct ArchiveReader::Search {
  uint64_t folder = 0;
  std::string pattern;  // upper-cased, in the archive's code page
  // Index of the entry to try next. Values from the folder's count upward stand for "." and "..".
  uint64_t next = 0;
};

namespace {
// "?" is one character, a run of "*" reaches the first occurrence of the
// next pattern character (or the end when the pattern ends), every other
// character must be equal.
bool MatchName(std::string_view pattern, std::string_view name, int unit, int cp) {
  size_t i = 0, j = 0;
  // Measures the character that "?" passes over: a fixed unit, a lead byte with its trail byte, or
  // a UTF-8 byte with the continuation bytes after it.
  auto charLength = [&](size_t at) -> size_t {
    if (unit > 1) return static_cast<size_t>(unit);
    if (IsLeadByte(cp, static_cast<uint8_t>(name[at])) && at + 1 < name.size()) return 2;
    if (cp == 65001) {
      size_t n = 1;
      while (at + n < name.size() && (static_cast<uint8_t>(name[at + n]) & 0xC0) == 0x80) ++n;
      return n;
    }
    return 1;
  };
  while (i < pattern.size()) {
    if (pattern[i] == '*') {
      while (i < pattern.size() && pattern[i] == '*') ++i;
      if (i == pattern.size()) return true;
      // The jump is never taken back: on "A.B.PNG" the pattern "*.PNG" stops at the first dot,
      // then finds B where it needs P and fails.
      const size_t hit = name.find(pattern[i], j);
      if (hit == std::string_view::npos) return false;
      j = hit;
    } else if (pattern[i] == '?') {
      if (j >= name.size()) return false;
      j += charLength(j);
      ++i;
    } else {
      if (j >= name.size() || name[j] != pattern[i]) return false;
      ++i;
      ++j;
    }
  }
  // The pattern is used up, so the name must be too; a closing "*" has already answered above.
  return j >= name.size();
}
}  // namespace

bool ArchiveReader::Fill(uint64_t headOffset, DxFileInfo* out) const {
  ArchiveFileHead fh;
  std::string_view written;
  if (!Head(headOffset, &fh) || !NameOf(fh.nameOffset, nullptr, &written)) return false;
  // Listings show the name as written, while lookups and patterns use the upper-cased form.
  out->name = FromArchive(written.substr(0, NameLength(written, std::max(1, CodePageUnitSize(codePage_)))));
  out->directory = fh.IsFolder() ? 1 : 0;
  out->size = fh.IsFolder() ? 0 : fh.size;
  out->creationTime = {};
  out->lastWriteTime = {};
  DxFileTimeToDate(fh.creationTime, &out->creationTime);
  DxFileTimeToDate(fh.lastWriteTime, &out->lastWriteTime);
  return true;
}

ArchiveReader::Search* ArchiveReader::FindFirst(std::string_view pattern, DxFileInfo* out) const {
  if (!open_ || !out) return nullptr;
  size_t cut = pattern.size();
  while (cut > 0 && !IsSep(pattern[cut - 1]) && pattern[cut - 1] != ':') --cut;
  auto s = std::make_unique<Search>();
  s->folder = current_;
  if (cut > 0 && !WalkFolder(current_, pattern.substr(0, cut), &s->folder)) return nullptr;
  // The pattern is upper-cased and converted like the stored names, so listing ignores ASCII case.
  s->pattern = Upper(ToArchive(pattern.substr(cut)));
  if (FindNext(s.get(), out) != 0) return nullptr;
  // The caller now owns the search and must pass it to FindClose. When nothing matches, it is
  // freed here and null is returned.
  return s.release();
}

int ArchiveReader::FindNext(Search* s, DxFileInfo* out) const {
  if (!s || !out || !open_) return -1;
  uint64_t count, first, parent;
  if (!DirEntry(s->folder, nullptr, &parent, &count, &first)) return -1;
  const int unit = std::max(1, CodePageUnitSize(codePage_));
  // The root has no parent and so lists only ".". A subfolder with 3 entries uses indexes 0 to 2
  // for them, 3 for "." and 4 for "..".
  const uint64_t dots = parent == kArchiveNone ? 1 : 2;
  while (s->next < count + dots) {
    // Advancing before the tests makes the next call continue after this entry, whether or not it
    // matched.
    const uint64_t i = s->next++;
    if (i >= count) {
      const std::string dotName = i == count ? "." : "..";
      if (!MatchName(s->pattern, ToArchive(dotName), unit, codePage_)) continue;
      *out = DxFileInfo{};
      out->name = dotName;
      out->directory = 1;
      return 0;
    }
    const uint64_t h = first + i * kArchiveFileHeadSize;
    ArchiveFileHead fh;
    std::string_view upper;
    // An entry that cannot be read ends the listing, in the same way as the end of the folder.
    if (h < first || !Head(h, &fh) || !NameOf(fh.nameOffset, &upper, nullptr)) return -1;
    if (!MatchName(s->pattern, upper.substr(0, NameLength(upper, unit)), unit, codePage_)) continue;
    if (Fill(h, out)) return 0;
  }
  return -1;
}

void ArchiveReader::FindClose(Search* search) { delete search; }

// ---- ArchiveStream -------------------------------------------------------------------------

bool ArchiveStream::Locate(const ArchiveReader* archive, std::string_view path, ArchiveLocation* at) {
  // Lets go of an earlier file first, so one stream object can be opened repeatedly.
  Close();
  if (!archive || !archive->FindFile(path, at) || !archive->Head(at->head, &head_)) return false;
  archive_ = archive;
  headAt_ = at->head;
  const uint64_t stored = archive->StoredSize(head_);
  dataStart_ = archive->Header().dataOffset + head_.dataOffset;
  // Tests the whole stored range once, here, so later reads can rely on it. The size must also fit
  // a signed 64-bit number, because positions are signed.
  if (stored == kArchiveNone || dataStart_ < head_.dataOffset ||
      !(dataStart_ <= uint64_t(archive->ArchiveSize()) && stored <= uint64_t(archive->ArchiveSize()) - dataStart_) ||
      head_.size > INT64_MAX) {
    Close();
    return false;
  }
  return true;
}

bool ArchiveStream::Coded() const { return head_.lzSize != kArchiveNone || head_.huffmanSize != kArchiveNone; }

bool ArchiveStream::ReadyToRead(const ArchiveLocation& at) {
  if (!archive_->MemoryResident()) {
    int64_t size = 0;
    // Each stream has a handle of its own, so streams on one archive do not move each other's file
    // position.
    file_ = DxFileOpenRead(archive_->Path().c_str(), &size);
    if (!file_) return false;
  }
  // An image that was decrypted in place must not be XORed again, or it would turn back into
  // encrypted bytes.
  decrypt_ = archive_->Encrypted() && !archive_->ImageDecrypted();
  if (archive_->Encrypted()) key_ = archive_->FileKey(at);
  return true;
}

int ArchiveStream::Open(const ArchiveReader* archive, std::string_view path, int,
                        std::span<const ArchiveStream* const> others) {
  ArchiveLocation at;
  if (!Locate(archive, path, &at)) return -1;
  const bool coded = Coded();
  if (coded) {
    for (const ArchiveStream* o : others) {
      // A coded file already decoded by another stream is shared rather than decoded again. The
      // match needs the same reader and the same entry, and the shared pointer keeps the bytes
      // alive after the other stream closes.
      if (o && o != this && o->archive_ == archive && o->headAt_ == at.head && o->isDecoded_) {
        decoded_ = o->decoded_;
        isDecoded_ = true;
        return 0;
      }
    }
  }
  if (!ReadyToRead(at) || (coded && !Decode())) {
    Close();
    return -1;
  }
  isDecoded_ = coded;
  // Reads of decoded bytes never touch the archive's file again: a stream
  // kept open (as fonts keep theirs) holds no descriptor.
  if (coded && file_) {
    DxFileCloseRead(file_);
    file_ = 0;
  }
  return 0;
}

// Reads the first bytes through a temporary stream, decoding no more than it needs where it can.
// `size` is set as soon as the file is found and ready, even if reading then fails.
int64_t ArchiveStream::PeekHead(const ArchiveReader* archive, std::string_view path, void* out, size_t n,
                                int64_t* size) {
  ArchiveStream s;
  ArchiveLocation at;
  if (!s.Locate(archive, path, &at) || !s.ReadyToRead(at)) return -1;
  const uint64_t S = s.head_.size;
  if (size) *size = static_cast<int64_t>(S);
  n = static_cast<size_t>(std::min<uint64_t>(n, S));
  // An empty file or a request for nothing succeeds before `out` is looked at, so a null buffer is
  // fine when only the size is wanted.
  if (n == 0) return 0;
  if (!out) return -1;
  if (!s.Coded()) return s.ReadStored(0, out, n) ? static_cast<int64_t>(n) : -1;
  const bool lz = s.head_.lzSize != kArchiveNone;
  if (!lz) return s.StageHead(static_cast<uint8_t*>(out), n) ? static_cast<int64_t>(n) : -1;
  // The LZ stage's start, as much of it as the head can take.
  const uint64_t staged = s.head_.lzSize;
  if (staged < 9 || staged > UINT32_MAX) return -1;
  // Only as much of the LZ stage is fetched as n output bytes can use up, and never more than the
  // stage holds.
  const size_t have = static_cast<size_t>(std::min<uint64_t>(staged, LzHeadInput(n)));
  std::vector<uint8_t> start(have);
  if (!s.StageHead(start.data(), have) || LzDecodedSize(start.data(), have) != static_cast<int64_t>(S)) return -1;
  return LzDecodeHeadFromStart(start.data(), have, static_cast<size_t>(staged), static_cast<uint8_t*>(out), n) ==
                 static_cast<int64_t>(n)
             ? static_cast<int64_t>(n)
             : -1;
}

std::atomic<uint64_t>& ArchiveStream::WholeDecodes() {
  // One counter serves the whole program; Stage raises it whenever it begins a whole decode.
  static std::atomic<uint64_t> count{0};
  return count;
}

// Delivers the first m bytes of the stage below LZ, which is the file itself when there is no LZ
// stage. Without Huffman coding these are simply the stored bytes.
bool ArchiveStream::StageHead(uint8_t* out, size_t m) {
  const bool lz = head_.lzSize != kArchiveNone, huffman = head_.huffmanSize != kArchiveNone;
  const uint64_t staged = lz ? head_.lzSize : head_.size;
  if (staged > UINT32_MAX || m > staged) return false;
  if (!huffman) return ReadStored(0, out, m);
  const uint64_t H = head_.huffmanSize;
  const uint64_t K = archive_->Header().huffmanSpan;
  const uint64_t B = K * 2048;
  const bool whole = K == kArchiveWholeHuffman || staged <= B;
  const uint64_t covered = whole ? staged : B;
  if (H > UINT32_MAX || covered > H * 8) return false;
  // The coded stage holds the head first, then (when it covers only the
  // ends) the tail; the middle is stored as it is after it.
  const uint64_t half = whole ? staged : K * 1024;
  // Here the head would reach into the tail, whose bytes are in the coded part. With half = 10240
  // and 100000 staged bytes this happens above m = 89760. When everything is coded, half equals
  // the stage and the test is false.
  if (m > half && m > staged - half) {
    // A stage this small is decoded whole.
    ArchiveBuffer stage;
    if (!Stage(&stage)) return false;
    std::memcpy(out, stage.data(), m);
    return true;
  }
  const size_t fromCoded = static_cast<size_t>(std::min<uint64_t>(m, half));
  // The coded bytes a head needs: the header (at most 660 bytes with its
  // weights) and the codes of its bytes, as a rule far fewer than all; a
  // stream whose codes run longer is read whole.
  const uint64_t guess = 1024 + uint64_t{fromCoded} * 8;
  // Tries a likely amount first, then all coded bytes. For 100 bytes the first try takes at most
  // 1024 + 800 = 1824. A failure with all of them is final.
  for (const uint64_t take : {std::min(H, guess), H}) {
    std::vector<uint8_t> coded(static_cast<size_t>(take));
    if (!ReadStored(0, coded.data(), coded.size())) return false;
    if (HuffmanDecodeHead(coded.data(), coded.size(), out, fromCoded) == static_cast<int64_t>(fromCoded)) break;
    if (take == H) return false;
  }
  // Bytes beyond the first span come from the uncoded middle, which starts right after the H coded
  // bytes. For half = 10240 and m = 15000 that is 4760 bytes.
  return m == fromCoded || ReadStored(H, out + fromCoded, m - fromCoded);
}

bool ArchiveStream::ReadStored(uint64_t offset, void* out, size_t n) {
  if (n == 0) return true;
  const uint64_t at = dataStart_ + offset;
  if (archive_->MemoryResident()) {
    if (!archive_->CopyFromImage(at, out, n)) return false;
  } else {
    // Reads that follow one another skip the seek.
    if (filePos_ != static_cast<int64_t>(at) && DxFileSeek(file_, static_cast<int64_t>(at)) != 0) return false;
    const int64_t got = DxFileRead(out, static_cast<int64_t>(n), file_);
    // After a failed read the handle's position is unknown; -1 forces a seek next time.
    filePos_ = got > 0 ? static_cast<int64_t>(at) + got : -1;
    if (got != static_cast<int64_t>(n)) return false;
  }
  // The key position is the file's size plus the offset, so any piece can be decrypted alone: at
  // size 1000 and offset 24 it starts at 1024.
  if (decrypt_) ArchiveXor(out, n, head_.size + offset, key_);
  return true;
}

bool ArchiveStream::Stage(ArchiveBuffer* out) {
  // Only the count itself matters, so no memory ordering is needed.
  WholeDecodes().fetch_add(1, std::memory_order_relaxed);
  ArchiveBuffer& stage = *out;
  const uint64_t S = head_.size;
  const bool lz = head_.lzSize != kArchiveNone, huffman = head_.huffmanSize != kArchiveNone;
  const uint64_t staged = lz ? head_.lzSize : S;  // the bytes the Huffman stage stands for
  if (S > UINT32_MAX || staged > UINT32_MAX) return false;
  // The same growth limit as for the table, so a small stage cannot claim a huge file.
  if (lz && (staged < 9 || S > staged * 2049)) return false;
  const uint64_t H = head_.huffmanSize;
  const uint64_t K = archive_->Header().huffmanSpan;
  const uint64_t B = K * 2048;
  const bool whole = K == kArchiveWholeHuffman || staged <= B;
  const uint64_t covered = whole ? staged : B;
  // What the sizes promise is checked against the stored bytes (which Open
  // found inside the archive) before anything is allocated for it: a
  // Huffman bit stands for at most one byte.
  if (huffman && (H > UINT32_MAX || covered > H * 8)) return false;
  if (!stage.Allocate(static_cast<size_t>(staged))) return false;
  if (huffman) {
    ArchiveBuffer coded;
    if (!coded.Allocate(static_cast<size_t>(H))) return false;
    if (!ReadStored(0, coded.data(), coded.size())) return false;
    if (HuffmanDecode(coded.data(), coded.size(), stage.data(), static_cast<size_t>(covered)) !=
        static_cast<int64_t>(covered)) {
      return false;
    }
    if (!whole) {
      // Head and tail came out one after the other; the middle is stored
      // as it is after the coded part.
      const size_t half = static_cast<size_t>(K * 1024);
      // The tail must move to the end before the middle is read over its old place. For K = 1 and
      // 2100 staged bytes it moves from 1024 to 1076; the ranges overlap, which memmove allows,
      // and 52 middle bytes fill the gap.
      std::memmove(stage.data() + stage.size() - half, stage.data() + half, half);
      if (!ReadStored(H, stage.data() + half, static_cast<size_t>(staged - B))) return false;
    }
  } else if (!ReadStored(0, stage.data(), stage.size())) {
    return false;
  }
  return true;
}

bool ArchiveStream::Decode() {
  const uint64_t S = head_.size;
  const bool lz = head_.lzSize != kArchiveNone;
  // Without an LZ stage the Huffman output is the file itself.
  auto decoded = std::make_shared<ArchiveBuffer>();
  // Attached before decoding starts; if a later step fails, Open calls Close and the partial
  // buffer is dropped.
  decoded_ = decoded;
  ArchiveBuffer lzStream;
  if (!Stage(lz ? &lzStream : decoded.get())) return false;
  if (!lz) return true;
  ArchiveBuffer& stage = lzStream;
  // The size inside the LZ stream must equal the entry's size, because Read relies on that size
  // when it copies from the buffer.
  if (LzDecodedSize(stage.data(), stage.size()) != static_cast<int64_t>(S)) return false;
  if (!decoded->Allocate(static_cast<size_t>(S))) return false;
  return LzDecode(stage.data(), stage.size(), decoded->data(), decoded->size()) == static_cast<int64_t>(S);
}

size_t ArchiveStream::Read(void* buffer, size_t n) {
  if (!archive_ || !buffer || eof_) return 0;
  const auto S = static_cast<int64_t>(head_.size);
  // The end is flagged only by a read that starts there. With 10 bytes and position 8, a read of 4
  // returns 2 without the flag; the next returns 0 and sets it.
  if (pos_ >= S) {
    eof_ = true;
    return 0;
  }
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), S - pos_));
  if (isDecoded_) {
    std::memcpy(buffer, decoded_->data() + pos_, n);
  } else if (!ReadStored(static_cast<uint64_t>(pos_), buffer, n)) {
    // The position stays where it was, so the same read can be tried again.
    return 0;
  }
  eof_ = false;
  pos_ += static_cast<int64_t>(n);
  return n;
}

int ArchiveStream::Seek(int64_t offset, int origin) {
  if (!archive_) return -1;
  const auto S = static_cast<int64_t>(head_.size);
  int64_t target = origin == 0 ? offset : origin == 1 ? pos_ + offset : origin == 2 ? S + offset : pos_;
  // A target outside the file is moved to its nearest end and still answers 0: with 100 bytes, 500
  // from the start lands on 100. An unknown origin keeps the position.
  pos_ = std::clamp<int64_t>(target, 0, S);
  eof_ = false;
  return 0;
}

int ArchiveStream::Close() {
  if (file_) DxFileCloseRead(file_);
  file_ = 0;
  // Makes the first read of a newly opened file seek to its data.
  filePos_ = -1;
  // Drops only this stream's share; other streams using the same decoded bytes keep them.
  decoded_.reset();
  isDecoded_ = false;
  archive_ = nullptr;
  headAt_ = 0;
  head_ = {};
  key_ = {};
  decrypt_ = false;
  pos_ = 0;
  eof_ = false;
  return 0;
}

}  // namespace narv
