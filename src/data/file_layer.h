// The one road by which game files are read. A caller names a file by a
// path relative to the game folder (UTF-8, "/" or "\\", any case); the layer
// hands the path to its stream function table, which serves it from a loose
// file or, once the archive directory is bound, from an archive standing in
// for one of the path's folders. Opened files are platform handles of the
// kind "File", closed with DxDeleteHandle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx.h"

namespace narv {

using FileInfo = DxFileInfo;

// The file operations a binding serves. Streams and searches are opaque
// values; 0 is no stream and -1 no search.
struct StreamFunctionTable {
  uintptr_t (*open)(const char* path, int useCache, int blocking, int backgroundRead);
  int (*close)(uintptr_t stream);
  int64_t (*tell)(uintptr_t stream);
  int (*seek)(uintptr_t stream, int64_t offset, int origin);  // origin 0 start, 1 current, 2 end
  size_t (*read)(void* buffer, size_t itemSize, size_t itemCount, uintptr_t stream);  // whole items
  int (*endOfFile)(uintptr_t stream);   // -1 once a read found nothing left, else 0
  int (*idleCheck)(uintptr_t stream);   // non-zero when no read is in progress
  int (*isInArchive)(uintptr_t stream); // 1 archive, 0 loose file, -1 no such stream
  int (*changeDirectory)(const char* path);
  int (*getDirectory)(char* buffer, size_t size);  // bounded by `size` bytes
  intptr_t (*findFirst)(const char* pattern, FileInfo* out);
  int (*findNext)(intptr_t search, FileInfo* out);
  int (*findClose)(intptr_t search);
};

// Six operations over one stream, for readers that must not care whether
// the bytes come from a file or from memory.
struct StreamOps {
  int64_t (*tell)(uintptr_t stream);
  int (*seek)(uintptr_t stream, int64_t offset, int origin);
  size_t (*read)(void* buffer, size_t itemSize, size_t itemCount, uintptr_t stream);
  int (*endOfFile)(uintptr_t stream);
  int (*idleCheck)(uintptr_t stream);
  int (*close)(uintptr_t stream);
};

// A loose file opened for reading: its size is taken at the open and bounds
// every read and seek.
class LooseFileStream {
 public:
  bool Open(const char* path);
  size_t Read(void* buffer, size_t itemSize, size_t itemCount);
  int Seek(int64_t offset, int origin);  // clamped to 0..size
  int64_t Tell() const { return pos_; }
  int EndOfFile() const { return eof_ ? -1 : 0; }
  int IdleCheck() const;
  int Close();
  int64_t Size() const { return size_; }

 private:
  uintptr_t file_ = 0;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  bool eof_ = false;
};

// The settings the archive directory reads at each archive open.
struct ArchiveSettings {
  bool useArchives = true;
  int priority = 0;           // 0 archives first, 1 loose files first
  bool keySet = false;
  std::string key;            // at most 63 bytes; never logged
  std::string extension;      // without the dot; empty means kDefaultArchiveExtension
};

// The archive extension until start-up sets one, with its dot and without.
inline constexpr char kDefaultArchiveSuffix[] = ".narv";
inline constexpr const char* kDefaultArchiveExtension = kDefaultArchiveSuffix + 1;

namespace FileLayer {

// A File handle, or 0 (not -1) when the file cannot be opened or no handle
// is free.
int OpenFile(const char* path, int backgroundRead = 0);
// Bytes read at the handle's position (fewer at the end, 0 past it); -1 for
// a handle that is not an open File handle.
int64_t ReadFile(void* buffer, int64_t size, int handle);
int SeekFile(int handle, int64_t offset, int origin);
int64_t TellFile(int handle);
int EndOfFile(int handle);
// The size of a file by path, or -1 when it cannot be opened.
int64_t GetFileSize(const char* path);
// The size of an open File handle's file, its position kept; -1 for a
// handle that is not one. A file read whole once opened is sized by its
// handle, so its path is not looked up a second time.
int64_t SizeOfOpenFile(int handle);
// The size of a file by path, whether an archive holds it, and its first
// `n` bytes (fewer when it is smaller), the rest neither read nor, where
// the archive's coding allows, decoded: the bytes got, or -1 when it cannot
// be opened.
int64_t PeekFile(const char* path, void* head, int64_t n, int64_t* size, bool* inArchive);
// The whole file by path into `bytes`; false when it cannot be opened.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes);

intptr_t FindFirst(const char* pattern, FileInfo* out);  // a search, or -1
int FindNext(intptr_t search, FileInfo* out);
int FindClose(intptr_t search);

int SetUseArchives(int flag);
int SetArchiveExtension(const char* extension);
int SetArchiveKey(const char* key);
int SetArchivePriority(int priority);
ArchiveSettings GetArchiveSettings();

// The loose-file binding, and the place an archive binding plugs into: the
// archive directory unless another table is set (null puts it back); it is
// the built-in binding while archives are on.
// `terminate` runs when the platform shuts down. Tables must outlive every
// handle opened through them.
const StreamFunctionTable& LooseFileBinding();
void SetArchiveBinding(const StreamFunctionTable* table, void (*terminate)());
// Installs a caller's table, or with null the built-in binding for the
// archive setting.
int ChangeStreamFunctions(const StreamFunctionTable* table);
int IsDefaultStreamFunctions();

// The stream instance for readers of memory: it works on streams from
// CreateMemoryStream (which keep a pointer to the bytes, not a copy).
const StreamOps& GetMemoryStreamOps();
uintptr_t CreateMemoryStream(const void* data, uint32_t size);

// The name is what follows the last "\\", "/" or ":", the folder what
// precedes it. The extension is what follows the last "." of the name.
void SplitDirAndName(const char* path, std::string* name, std::string* dir);
void SplitNameAndExtension(const char* path, std::string* name, std::string* extension);

}  // namespace FileLayer
}  // namespace narv
