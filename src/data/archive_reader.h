// Archives: a 64-byte header, a table block (name, file and directory
// tables, encrypted and as a rule compressed) and the file data, each file
// encrypted with a key of its own and optionally compressed. The reader
// opens an archive from its file, reads it whole into memory or takes it
// from a memory image, and looks files and folders up in it. Every offset
// the tables hold is checked before it is used: a damaged archive fails to
// open, or its damaged entries are not found.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/archive_codec.h"
#include "platform/dx_file_images.h"
#include "platform/dx_files.h"

namespace narv {

inline constexpr uint16_t kArchiveMagic = 0x5844;  // "DX"
inline constexpr uint16_t kArchiveVersion = 8;
inline constexpr size_t kArchiveHeaderSize = 64;
inline constexpr uint64_t kArchiveNone = ~uint64_t{0};
inline constexpr uint32_t kArchiveFlagPlain = 1;         // nothing is encrypted
inline constexpr uint32_t kArchiveFlagTablePlain = 2;    // the table block is not compressed
inline constexpr uint8_t kArchiveWholeHuffman = 255;     // Huffman span: the whole file
inline constexpr size_t kArchiveFileHeadSize = 72;
inline constexpr size_t kArchiveDirEntrySize = 32;
inline constexpr uint64_t kArchiveFolderBit = 0x10;

struct ArchiveHeader {
  uint16_t magic = 0, version = 0;
  uint32_t tableSize = 0;
  uint64_t dataOffset = 0, tableOffset = 0, fileTableOffset = 0, dirTableOffset = 0;
  uint32_t codePage = 0, flags = 0;
  uint8_t huffmanSpan = 0;

  // From the first 64 bytes of an archive.
  static ArchiveHeader Parse(const uint8_t* bytes);
};

struct ArchiveFileHead {
  uint64_t nameOffset = 0, attributes = 0, creationTime = 0, lastWriteTime = 0;
  uint64_t dataOffset = 0, size = 0, lzSize = kArchiveNone, huffmanSize = kArchiveNone;
  bool IsFolder() const { return (attributes & kArchiveFolderBit) != 0; }
};

// Bytes that are about to be overwritten whole: left uninitialised, so a
// large image or decoded file is written once, not cleared first, and held
// in the platform's blocks for whole files, which a big archive fills with
// few page faults.
class ArchiveBuffer {
 public:
  ArchiveBuffer() = default;
  ~ArchiveBuffer() { Reset(); }
  ArchiveBuffer(const ArchiveBuffer&) = delete;
  ArchiveBuffer& operator=(const ArchiveBuffer&) = delete;

  bool Allocate(size_t n) {
    Reset();
    if (n == 0) return true;
    bytes_ = static_cast<uint8_t*>(DxAllocFileImage(n));
    size_ = bytes_ ? n : 0;
    return bytes_ != nullptr;
  }
  void Reset() {
    DxFreeFileImage(bytes_, size_);
    bytes_ = nullptr;
    size_ = 0;
  }
  uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// A file found in an archive: its head and the folder that holds it, both
// as offsets into their tables.
struct ArchiveLocation {
  uint64_t head = 0;
  uint64_t folder = 0;
};

class ArchiveReader {
 public:
  ArchiveReader() = default;
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Each answers 0, or -1 (the record stays closed). A null key string
  // opens with the default one.
  int OpenFromFile(const std::string& path, const char* keyString);
  // The whole file held in memory, its stored bytes kept as they are (a
  // large one is read as it is used, see DxOpenFileImage).
  int OpenFromFileIntoMemory(const std::string& path, const char* keyString, int background = 0);
  // The image is the caller's unless copied; a read-only image stays
  // encrypted and each read decrypts what it copies.
  int OpenFromMemory(void* image, size_t size, bool copy, bool readOnly, const char* keyString,
                     const char* path = nullptr);
  int Close();

  bool IsOpen() const { return open_; }
  bool MemoryResident() const { return image_ != nullptr; }
  bool Encrypted() const { return !plain_; }
  // Reads of a memory-resident archive copy plain bytes: a caller's image
  // that is not read-only was decrypted when it was opened. An archive read
  // from its file stays as stored, and its reads decrypt what they copy.
  bool ImageDecrypted() const { return image_ && !readOnly_; }
  const ArchiveHeader& Header() const { return header_; }
  const std::string& Path() const { return path_; }
  int64_t ArchiveSize() const { return archiveSize_; }
  // The whole image, every byte of it read first; null when the archive is
  // not in memory or a part of its file could not be read.
  const uint8_t* GetImage() const;

  // A file (never a folder) by its path inside the archive; the current
  // folder is the same afterwards.
  bool FindFile(std::string_view path, ArchiveLocation* out) const;
  // "." stays, "/" or "\\" alone is the root, ".." the parent; otherwise
  // the folders are walked; a failed walk restores the folder when asked.
  int ChangeFolder(std::string_view path, bool restore);
  uint64_t CurrentFolder() const { return current_; }

  bool Head(uint64_t headOffset, ArchiveFileHead* out) const;
  // The bytes a head's file occupies in storage; kArchiveNone when the head
  // is inconsistent.
  uint64_t StoredSize(const ArchiveFileHead& head) const;
  ArchiveKey FileKey(const ArchiveLocation& at) const;
  // Copies stored bytes of the image (memory-resident only); false when the
  // range leaves it or a part of the file beneath it could not be read.
  bool CopyFromImage(uint64_t offset, void* out, size_t n) const;

  // Folder listing: the folder's entries, then "." and (below the root)
  // "..", matched against a pattern with "?" and "*" (a run of "*" reaches
  // the first occurrence of the next pattern character, without trying
  // later ones). Null, or -1 from FindNext, when nothing (more) matches.
  struct Search;
  Search* FindFirst(std::string_view pattern, DxFileInfo* out) const;
  int FindNext(Search* search, DxFileInfo* out) const;
  static void FindClose(Search* search);

 private:
  int Finish(const char* keyString);
  bool LoadTable();
  bool ReadAt(uint64_t offset, void* out, size_t n);
  bool DirEntry(uint64_t dir, uint64_t* ownHead, uint64_t* parent, uint64_t* count, uint64_t* first) const;
  bool NameOf(uint64_t nameOffset, std::string_view* upper, std::string_view* written) const;
  bool FindInFolder(uint64_t dir, const std::string& upperName, bool folder, uint64_t* head) const;
  bool WalkFolder(uint64_t from, std::string_view path, uint64_t* out) const;
  std::string ToArchive(std::string_view utf8) const;
  std::string FromArchive(std::string_view bytes) const;
  std::string Upper(std::string bytes) const;
  bool Fill(uint64_t head, DxFileInfo* out) const;
  void CodeImage();

  bool open_ = false;
  bool plain_ = false;
  bool readOnly_ = false;
  ArchiveHeader header_;
  int codePage_ = 932;
  std::string path_;
  std::string keyString_;
  ArchiveKey key_{};
  uintptr_t file_ = 0;  // file mode
  int64_t archiveSize_ = 0;
  ArchiveBuffer owned_;  // an image copied
  DxFileImage* held_ = nullptr;  // the file held in memory
  uint8_t* image_ = nullptr;    // memory modes
  uint8_t* callerImage_ = nullptr;  // a caller's image decrypted in place
  std::vector<uint8_t> table_;
  uint64_t current_ = 0;
};

// One open file inside an archive. Files with an LZ or Huffman stage are
// decoded whole at the open, unless another open stream of the same file
// holds its decoded bytes already, which the two then share (reads only
// copy them out, and the archive's file is not held for them); plain files
// are read from the archive (or its image) at each read.
class ArchiveStream {
 public:
  ArchiveStream() = default;
  ~ArchiveStream() { Close(); }
  ArchiveStream(const ArchiveStream&) = delete;
  ArchiveStream& operator=(const ArchiveStream&) = delete;

  // 0, or -1 when the file is not in the archive, is damaged, or a resource
  // fails.
  // `others` are streams that may be open on the same file.
  int Open(const ArchiveReader* archive, std::string_view path, int background = 0,
           std::span<const ArchiveStream* const> others = {});
  size_t Read(void* buffer, size_t n);
  int Seek(int64_t offset, int origin);  // clamped to 0..size
  int64_t Tell() const { return pos_; }
  int EndOfFile() const { return eof_ ? -1 : 0; }
  int IdleCheck() const { return 1; }
  int Close();
  int64_t Size() const { return static_cast<int64_t>(head_.size); }

  // The size of a file and its first `n` bytes (fewer when it is smaller),
  // the rest neither read nor decoded: each stage is decoded only as far as
  // they need. The bytes got, or -1 as Open fails.
  static int64_t PeekHead(const ArchiveReader* archive, std::string_view path, void* out, size_t n,
                          int64_t* size);

  // Files decoded whole since the program started, for tests that count
  // what a run decodes.
  static std::atomic<uint64_t>& WholeDecodes();

 private:
  // Finds the file and checks its head against the archive.
  bool Locate(const ArchiveReader* archive, std::string_view path, ArchiveLocation* at);
  bool Coded() const;
  // Opens what reads of stored bytes need: the archive's file, the key.
  bool ReadyToRead(const ArchiveLocation& at);
  bool ReadStored(uint64_t offset, void* out, size_t n);
  // The bytes below the LZ stage (the file itself without one), the
  // Huffman stage decoded.
  bool Stage(ArchiveBuffer* out);
  // The first `m` bytes of that stage.
  bool StageHead(uint8_t* out, size_t m);
  bool Decode();

  const ArchiveReader* archive_ = nullptr;
  uint64_t headAt_ = 0;  // where the file's head lies in the archive's table
  ArchiveFileHead head_;
  ArchiveKey key_{};
  bool decrypt_ = false;  // stored bytes still need the file key
  std::shared_ptr<ArchiveBuffer> decoded_;
  bool isDecoded_ = false;
  uintptr_t file_ = 0;
  int64_t filePos_ = -1;
  uint64_t dataStart_ = 0;  // absolute offset of the stored data
  int64_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace narv
