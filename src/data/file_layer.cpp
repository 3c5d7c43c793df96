/*
 * Puts loose files and archived files behind one set of file calls. The calls go through a table
 * of stream functions, either the loose-file one built here or an archive one, chosen from the
 * settings at first use and replaceable while running. OpenFile starts the layer when needed and
 * keeps the table beside the stream in a platform handle, so that later reads, seeks and the close
 * go back to the table that opened it. The platform's loaders enter by the same path through a
 * stream provider. Memory streams stand apart and only wrap a caller's bytes.
 */
#include "data/file_layer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <new>

#include "data/archive_directory.h"
#include "data/full_path.h"
#include "platform/services.h"

namespace narv {
namespace {

constexpr int kFileKind = 17;  // the platform leaves this kind to the file layer
constexpr int kMaxFileHandles = 0x8000;
constexpr size_t kMaxSettingBytes = 63;

// The record of a File handle. The handle keeps the table it was opened
// through, so a binding installed later never receives a stream of another.
struct FileRecord {
  int mode;  // 0: a stream; whole-file images are never made
  const StreamFunctionTable* table;
  uintptr_t stream;
};

// The one shared state of the layer. The table stays null until Table() first picks one, and the
// lock outlives a Terminate, so a later start uses it again.
struct Layer {
  bool initialised = false;
  DxCriticalSection lock;  // around opening and closing
  const StreamFunctionTable* table = nullptr;
  const StreamFunctionTable* archiveBinding = nullptr;
  void (*archiveTerminate)() = nullptr;
  ArchiveSettings settings;
};

Layer& L() {
  static Layer layer;
  return layer;
}

// ---- The loose-file binding -------------------------------------------------
// Its streams are keys into a table, so a value that names no open stream is
// refused.
std::mutex g_looseMutex;
// Counts from 1, because 0 is what a failed open returns.
uintptr_t g_nextLoose = 1;
std::map<uintptr_t, LooseFileStream>& LooseStreams() {
  static std::map<uintptr_t, LooseFileStream> streams;
  return streams;
}

// The caller must hold g_looseMutex for as long as it uses the pointer, since a close on another
// thread erases the entry.
LooseFileStream* Loose(uintptr_t s) {
  auto it = LooseStreams().find(s);
  return it == LooseStreams().end() ? nullptr : &it->second;
}

uintptr_t LooseOpen(const char* path, int, int, int) {
  LooseFileStream f;
  // The file is opened before the mutex is taken, so a slow open does not hold up reads of other
  // loose streams.
  if (!path || !f.Open(ConvertFullPath(path).c_str())) return 0;
  std::lock_guard<std::mutex> lock(g_looseMutex);
  const uintptr_t id = g_nextLoose++;
  LooseStreams()[id] = f;
  return id;
}

int LooseClose(uintptr_t s) {
  LooseFileStream f;
  {
    std::lock_guard<std::mutex> lock(g_looseMutex);
    auto it = LooseStreams().find(s);
    if (it == LooseStreams().end()) return -1;
    f = it->second;
    // The entry is taken out under the mutex and closed after it is released. A second close of
    // the same key finds nothing and returns -1.
    LooseStreams().erase(it);
  }
  return f.Close();
}

int64_t LooseTell(uintptr_t s) {
  std::lock_guard<std::mutex> lock(g_looseMutex);
  LooseFileStream* f = Loose(s);
  return f ? f->Tell() : -1;
}

int LooseSeek(uintptr_t s, int64_t offset, int origin) {
  std::lock_guard<std::mutex> lock(g_looseMutex);
  LooseFileStream* f = Loose(s);
  return f ? f->Seek(offset, origin) : -1;
}

size_t LooseRead(void* buffer, size_t itemSize, size_t itemCount, uintptr_t s) {
  // Held through the read itself, so a close cannot remove the stream halfway; loose reads
  // therefore run one at a time.
  std::lock_guard<std::mutex> lock(g_looseMutex);
  LooseFileStream* f = Loose(s);
  return f ? f->Read(buffer, itemSize, itemCount) : 0;
}

int LooseEndOfFile(uintptr_t s) {
  std::lock_guard<std::mutex> lock(g_looseMutex);
  LooseFileStream* f = Loose(s);
  return f ? f->EndOfFile() : -1;
}

int LooseIdleCheck(uintptr_t s) {
  std::lock_guard<std::mutex> lock(g_looseMutex);
  LooseFileStream* f = Loose(s);
  return f ? f->IdleCheck() : -1;
}

int LooseIsInArchive(uintptr_t s) {
  std::lock_guard<std::mutex> lock(g_looseMutex);
  return Loose(s) ? 0 : -1;
}

int ChangeDirectory(const char* path) { return SvcSetCurrentDirectory(path) ? 0 : -1; }

int GetDirectory(char* buffer, size_t size) {
  if (!buffer || size == 0) return -1;
  const std::string dir = SvcGetCurrentDirectory();
  // The terminator needs room too: a path of 10 bytes takes a buffer of 11. A buffer that is too
  // small is left untouched.
  if (dir.empty() || dir.size() + 1 > size) return -1;
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return 0;
}

intptr_t LooseFindFirst(const char* pattern, FileInfo* out) {
  return pattern ? DxFileFindFirst(ConvertFullPath(pattern).c_str(), out) : -1;
}

constexpr StreamFunctionTable kLooseBinding = {
    &LooseOpen,       &LooseClose,     &LooseTell,        &LooseSeek,       &LooseRead,
    &LooseEndOfFile,  &LooseIdleCheck, &LooseIsInArchive, &ChangeDirectory, &GetDirectory,
    &LooseFindFirst,  &DxFileFindNext, &DxFileFindClose,
};

// The table the settings call for when nobody has installed another: an archive binding set from
// outside goes before the archive directory's own.
const StreamFunctionTable* BuiltinFor(bool useArchives) {
  if (!useArchives) return &kLooseBinding;
  Layer& l = L();
  return l.archiveBinding ? l.archiveBinding : &ArchiveDirectory::Binding();
}

const StreamFunctionTable* Table() {
  Layer& l = L();
  if (!l.table) l.table = BuiltinFor(l.settings.useArchives);
  return l.table;
}

// ---- File handles -------------------------------------------------------------

int CloseRecord(int, void* record) {
  auto* r = static_cast<FileRecord*>(record);
  // A null table marks a record without an open stream. Clearing it after the close makes a second
  // call do nothing and lets the read, seek and tell calls refuse the handle.
  if (!r->table) return 0;
  DxLockCriticalSection(&L().lock);
  const int result = r->table->close(r->stream);
  r->table = nullptr;
  DxUnlockCriticalSection(&L().lock);
  return result;
}

void DumpRecord(int handle, void* record) {
  auto* r = static_cast<FileRecord*>(record);
  if (!r->table) return;
  const int64_t pos = r->table->tell(r->stream);
  // The size is found by seeking to the end (origin 2), after which the stream goes back to where
  // it stood, so a dump does not disturb its reader.
  r->table->seek(r->stream, 0, 2);
  const int64_t size = r->table->tell(r->stream);
  r->table->seek(r->stream, pos, 0);
  char line[128];
  std::snprintf(line, sizeof line, "Handle:0x%08x Type:Normal    FileSize:%" PRId64 " CurrentPos:%" PRId64 "\n",
                static_cast<unsigned>(handle), size, pos);
  DxLogWrite(line);
}

// The platform's own loaders (images, rule images, sounds, font files) read
// by path through the layer, so a file an archive stands in for loads too.
uintptr_t ProviderOpen(const char* path, int64_t* size) {
  const int handle = FileLayer::OpenFile(path, 0);
  if (handle <= 0) return 0;
  int64_t n = -1;
  // The size comes from a seek to the end, and the stream must then return to the start, where the
  // loader begins to read. If either step fails, the handle is deleted, as the caller gets 0 and
  // could not close it.
  if (FileLayer::SeekFile(handle, 0, 2) == 0) n = FileLayer::TellFile(handle);
  if (n < 0 || FileLayer::SeekFile(handle, 0, 0) != 0) {
    DxDeleteHandle(handle);
    return 0;
  }
  if (size) *size = n;
  return static_cast<uintptr_t>(handle);
}

int64_t ProviderRead(void* buffer, int64_t n, uintptr_t stream) {
  return FileLayer::ReadFile(buffer, n, static_cast<int>(stream));
}

int ProviderClose(uintptr_t stream) { return DxDeleteHandle(static_cast<int>(stream)); }

int ProviderSeek(uintptr_t stream, int64_t pos) { return FileLayer::SeekFile(static_cast<int>(stream), pos, 0); }

int64_t ProviderPeek(const char* path, void* head, int64_t n, int64_t* size, int* inArchive) {
  bool archived = false;
  const int64_t got = FileLayer::PeekFile(path, head, n, size, &archived);
  if (inArchive) *inArchive = archived ? 1 : 0;
  return got;
}

constexpr DxStreamProvider kProvider = {&ProviderOpen, &ProviderRead, &ProviderClose, &ProviderSeek, &ProviderPeek};

void Terminate() {
  Layer& l = L();
  if (!l.initialised) return;
  // The provider goes first, so loaders no longer enter the layer, then the handle type, whose
  // close callback calls into a binding. The archive state that such a binding may need goes last.
  DxSetStreamProvider(nullptr);
  DxUnregisterHandleType(kFileKind);
  if (l.archiveTerminate) {
    l.archiveTerminate();
  } else {
    ArchiveDirectory::Terminate();
  }
  l.initialised = false;
}

bool Initialise() {
  Layer& l = L();
  if (l.initialised) return true;
  DxLogWrite("ファイルアクセス処理の初期化...");
  // An earlier start may have made the lock already, either before a Terminate or before a failed
  // registration, so it is created only once.
  if (!l.lock.impl && DxInitCriticalSection(&l.lock) != 0) return false;
  if (DxRegisterHandleType(kFileKind, sizeof(FileRecord), kMaxFileHandles, &CloseRecord, &DumpRecord, "File") != 0) {
    return false;
  }
  DxAddShutdownHook(&Terminate);
  DxSetStreamProvider(&kProvider);
  // Set only after the steps that can fail, so a failed start is tried again by the next call that
  // needs the layer.
  l.initialised = true;
  DxLogWrite("成功\n");
  return true;
}

FileRecord* RecordOf(int handle) { return static_cast<FileRecord*>(DxHandleRecord(handle, kFileKind)); }

// ---- Memory streams --------------------------------------------------------------

struct MemoryStream {
  // Borrowed: MemClose deletes the record and not these bytes, so the caller must keep them alive
  // until the stream is closed.
  const uint8_t* data;
  uint32_t size;
  int64_t pos;
  bool eof;
};

// The stream value is the record's own address, not a key as with loose files, so it must come
// from CreateMemoryStream and must not be used after MemClose.
MemoryStream* Mem(uintptr_t s) { return reinterpret_cast<MemoryStream*>(s); }

int64_t MemTell(uintptr_t s) { return s ? Mem(s)->pos : -1; }

int MemSeek(uintptr_t s, int64_t offset, int origin) {
  if (!s) return -1;
  MemoryStream* m = Mem(s);
  // An unknown origin goes to the start here, where LooseFileStream::Seek refuses it. In a stream
  // of 10 bytes, offset -3 from the end gives 7, and offset 5 from the end gives 15, which is
  // clamped to 10.
  const int64_t target = origin == 0 ? offset : origin == 1 ? m->pos + offset : origin == 2 ? m->size + offset : 0;
  m->pos = std::clamp<int64_t>(target, 0, m->size);
  m->eof = false;
  return 0;
}

size_t MemRead(void* buffer, size_t itemSize, size_t itemCount, uintptr_t s) {
  if (!s || !buffer || itemSize == 0) return 0;
  MemoryStream* m = Mem(s);
  if (m->pos >= m->size) {
    // The end is flagged only by a read that starts there, not by the read that takes the last
    // byte; a seek clears the flag.
    m->eof = true;
    return 0;
  }
  const size_t remaining = static_cast<size_t>(m->size - m->pos);
  size_t items, bytes;
  // With 10 bytes and items of 4, a read of 5 items gives 2 items and stops at 8; the next read
  // copies the last 2 bytes and counts them as 1 item. A loose file leaves such a rest unread.
  if (remaining < itemSize) {
    items = 1;  // one partial item of what is left
    bytes = remaining;
  } else {
    items = std::min(itemCount, remaining / itemSize);
    bytes = items * itemSize;
  }
  std::memcpy(buffer, m->data + m->pos, bytes);
  m->pos += static_cast<int64_t>(bytes);
  m->eof = false;
  return items;
}

int MemEndOfFile(uintptr_t s) { return s && Mem(s)->eof ? -1 : 0; }
int MemIdleCheck(uintptr_t) { return 1; }

int MemClose(uintptr_t s) {
  if (!s) return -1;
  delete Mem(s);
  return 0;
}

constexpr StreamOps kMemoryOps = {&MemTell, &MemSeek, &MemRead, &MemEndOfFile, &MemIdleCheck, &MemClose};

}  // namespace

// ---- LooseFileStream ----------------------------------------------------------------

bool LooseFileStream::Open(const char* path) {
  int64_t size = 0;
  const uintptr_t f = DxFileOpenRead(path, &size);
  if (!f) return false;
  // The members change only once the platform has opened the file, so a failed open leaves the
  // object as it was.
  file_ = f;
  size_ = size;
  pos_ = 0;
  eof_ = false;
  return true;
}

size_t LooseFileStream::Read(void* buffer, size_t itemSize, size_t itemCount) {
  if (!file_ || !buffer || itemSize == 0) return 0;
  // Only whole items are read. In a file of 10 bytes with items of 4, the first read can give 2
  // items; the next finds none whole in the last 2 bytes, flags the end and returns 0.
  const auto wholeLeft = static_cast<size_t>((size_ - pos_) / static_cast<int64_t>(itemSize));
  if (wholeLeft == 0) {
    eof_ = true;
    return 0;
  }
  const size_t items = std::min(itemCount, wholeLeft);
  const int64_t got = DxFileRead(buffer, static_cast<int64_t>(items * itemSize), file_);
  if (got <= 0) return 0;
  // The position follows the bytes that arrived, while the result counts whole items, so a short
  // read can advance further than its result shows.
  pos_ += got;
  return static_cast<size_t>(got) / itemSize;
}

int LooseFileStream::Seek(int64_t offset, int origin) {
  if (!file_) return -1;
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = pos_ + offset; break;
    case 2: target = size_ + offset; break;
    default: return -1;
  }
  target = std::clamp<int64_t>(target, 0, size_);
  // The position is updated only after the platform's seek succeeds, which keeps pos_ in step with
  // the real file position.
  if (DxFileSeek(file_, target) != 0) return -1;
  pos_ = target;
  eof_ = false;
  return 0;
}

int LooseFileStream::IdleCheck() const { return file_ ? DxFileIdleCheck(file_) : -1; }

int LooseFileStream::Close() {
  if (!file_) return -1;
  const int r = DxFileCloseRead(file_);
  // Zeroing the file makes a second close return -1 and the other calls refuse the stream.
  file_ = 0;
  return r;
}

// ---- FileLayer ---------------------------------------------------------------------

namespace FileLayer {

// Returns a positive handle, or 0 on any failure. The caller ends it with DxDeleteHandle, as
// ReadWholeFile does. The handle is allocated before the file is opened, so running out of handles
// never leaves a stream without an owner.
int OpenFile(const char* path, int backgroundRead) {
  if (!path || !Initialise()) return 0;
  Layer& l = L();
  DxLockCriticalSection(&l.lock);
  int handle = DxAllocHandle(kFileKind);
  if (handle > 0) {
    const StreamFunctionTable* table = Table();
    const uintptr_t stream = table->open(path, 0, 1, backgroundRead);
    if (stream == 0) {
      // There is no stream to close yet, so the bare handle is simply given back.
      DxFreeHandle(handle);
      handle = 0;
    } else {
      auto* r = RecordOf(handle);
      r->mode = 0;
      r->table = table;
      r->stream = stream;
    }
  } else {
    handle = 0;
  }
  DxUnlockCriticalSection(&l.lock);
  return handle;
}

int64_t ReadFile(void* buffer, int64_t size, int handle) {
  FileRecord* r = RecordOf(handle);
  if (!r || !r->table || !buffer || size < 0) return -1;
  // With an item size of 1, the item count returned is the number of bytes.
  return static_cast<int64_t>(r->table->read(buffer, 1, static_cast<size_t>(size), r->stream));
}

int SeekFile(int handle, int64_t offset, int origin) {
  FileRecord* r = RecordOf(handle);
  return r && r->table ? r->table->seek(r->stream, offset, origin) : -1;
}

int64_t TellFile(int handle) {
  FileRecord* r = RecordOf(handle);
  return r && r->table ? r->table->tell(r->stream) : -1;
}

int EndOfFile(int handle) {
  FileRecord* r = RecordOf(handle);
  return r && r->table ? r->table->endOfFile(r->stream) : -1;
}

int64_t SizeOfOpenFile(int handle) {
  FileRecord* r = RecordOf(handle);
  if (!r || !r->table) return -1;
  const int64_t at = r->table->tell(r->stream);
  int64_t size = -1;
  if (at >= 0 && r->table->seek(r->stream, 0, 2) == 0) size = r->table->tell(r->stream);
  // A stream that cannot go back to its old position reports -1 even though its size was found,
  // since the caller's next read would start at the wrong place.
  if (at >= 0 && r->table->seek(r->stream, at, 0) != 0) size = -1;
  return size;
}

// Opens through the current table directly, so it takes no handle and does not start the layer.
int64_t GetFileSize(const char* path) {
  if (!path) return -1;
  const StreamFunctionTable* table = Table();
  const uintptr_t stream = table->open(path, 0, 1, 0);
  if (stream == 0) return -1;
  int64_t size = -1;
  if (table->seek(stream, 0, 2) == 0) size = table->tell(stream);
  table->close(stream);
  return size;
}

int64_t PeekFile(const char* path, void* head, int64_t n, int64_t* size, bool* inArchive) {
  int64_t ignoredSize = 0;
  bool ignoredPlace = false;
  // Null outputs are pointed at locals, so the code below can write its results without further
  // checks.
  if (!size) size = &ignoredSize;
  if (!inArchive) inArchive = &ignoredPlace;
  if (!path || n < 0 || (n > 0 && !head) || !Initialise()) return -1;
  const StreamFunctionTable* table = Table();
  // The archive directory has its own way to peek, so the open, seek and close below are only for
  // other bindings.
  if (table == &ArchiveDirectory::Binding()) return ArchiveDirectory::PeekFile(path, head, n, size, inArchive);
  // Another binding knows no way to the head alone: it opens the file.
  const uintptr_t stream = table->open(path, 0, 1, 0);
  if (stream == 0) return -1;
  int64_t got = -1;
  if (table->seek(stream, 0, 2) == 0) *size = table->tell(stream);
  if (*size >= 0 && table->seek(stream, 0, 0) == 0) {
    got = n == 0 ? 0 : static_cast<int64_t>(table->read(head, 1, static_cast<size_t>(n), stream));
  }
  *inArchive = table->isInArchive(stream) == 1;
  table->close(stream);
  return got;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  const int f = OpenFile(path);
  if (f <= 0) return false;
  const int64_t size = SizeOfOpenFile(f);
  // A size of -1 becomes 0 before the cast, which would otherwise turn it into a huge count.
  bytes->assign(static_cast<size_t>(std::max<int64_t>(0, size)), 0);
  const int64_t got = bytes->empty() ? 0 : ReadFile(bytes->data(), static_cast<int64_t>(bytes->size()), f);
  // Cuts the vector to the bytes that were read, so a short read leaves no zero padding. The
  // result true says only that the file opened.
  bytes->resize(static_cast<size_t>(std::max<int64_t>(0, got)));
  DxDeleteHandle(f);
  return true;
}

// A search value does not remember its table: FindNext and FindClose use the current one, so the
// binding must not change until the search is closed.
intptr_t FindFirst(const char* pattern, FileInfo* out) {
  if (!pattern || !out) return -1;
  return Table()->findFirst(pattern, out);
}

int FindNext(intptr_t search, FileInfo* out) { return out ? Table()->findNext(search, out) : -1; }

int FindClose(intptr_t search) { return Table()->findClose(search); }

int SetUseArchives(int flag) {
  Layer& l = L();
  const bool on = flag != 0;
  if (on == l.settings.useArchives) return 0;
  // Must be asked before the setting changes, while BuiltinFor still names the old choice. A table
  // installed through ChangeStreamFunctions fails the test and stays in place.
  const bool builtin = Table() == BuiltinFor(l.settings.useArchives);
  l.settings.useArchives = on;
  if (builtin) l.table = BuiltinFor(on);
  return 0;
}

int SetArchiveExtension(const char* extension) {
  const size_t n = extension ? std::strlen(extension) : 0;
  // The limit counts UTF-16 units, as the archive directory stores them.
  const size_t units = n ? SvcToWide(65001, std::string_view(extension, n)).size() : 0;
  // An extension outside 1 to 63 units is stored as empty, not cut.
  L().settings.extension = units >= 1 && units <= 63 ? std::string(extension, n) : std::string();
  return 0;
}

int SetArchiveKey(const char* key) {
  ArchiveSettings& s = L().settings;
  if (!key) {
    s.keySet = false;
    s.key.clear();
    return 0;
  }
  s.keySet = true;
  // A key beyond 63 bytes is cut, unlike an overlong extension, which is dropped whole.
  s.key.assign(key, std::min(std::strlen(key), kMaxSettingBytes));
  return 0;
}

int SetArchivePriority(int priority) {
  L().settings.priority = priority == 1 ? 1 : 0;
  return 0;
}

ArchiveSettings GetArchiveSettings() { return L().settings; }

const StreamFunctionTable& LooseFileBinding() { return kLooseBinding; }

void SetArchiveBinding(const StreamFunctionTable* table, void (*terminate)()) {
  Layer& l = L();
  // Compared before the new binding is stored, since BuiltinFor would return the new table
  // afterwards and the old one would no longer be recognised. Files already open keep the table in
  // their records.
  const bool builtin = Table() == BuiltinFor(l.settings.useArchives);
  l.archiveBinding = table;
  l.archiveTerminate = terminate;
  if (builtin) l.table = BuiltinFor(l.settings.useArchives);
}

int ChangeStreamFunctions(const StreamFunctionTable* table) {
  // Null brings back the table the settings call for.
  L().table = table ? table : BuiltinFor(L().settings.useArchives);
  return 0;
}

int IsDefaultStreamFunctions() { return Table() == BuiltinFor(L().settings.useArchives) ? 1 : 0; }

const StreamOps& GetMemoryStreamOps() { return kMemoryOps; }

uintptr_t CreateMemoryStream(const void* data, uint32_t size) {
  // Null data is accepted for an empty stream only. The result is also 0 when the record cannot be
  // allocated.
  if (!data && size > 0) return 0;
  auto* m = new (std::nothrow) MemoryStream{static_cast<const uint8_t*>(data), size, 0, false};
  return reinterpret_cast<uintptr_t>(m);
}

void SplitDirAndName(const char* path, std::string* name, std::string* dir) {
  const std::string p = path ? path : "";
  // The colon counts as a separator, so "C:a.txt" gives the name "a.txt" and the directory "C".
  // The separator itself goes into neither part.
  const size_t cut = p.find_last_of("\\/:");
  if (name) *name = cut == std::string::npos ? p : p.substr(cut + 1);
  if (dir) *dir = cut == std::string::npos ? std::string() : p.substr(0, cut);
}

void SplitNameAndExtension(const char* path, std::string* name, std::string* extension) {
  const std::string p = path ? path : "";
  const size_t sep = p.find_last_of("\\/:");
  const size_t dot = p.rfind('.');
  // A dot before the last separator belongs to a directory: "a.b/c" has no extension. The name
  // keeps its directory and earlier dots, so "d/x.tar.gz" splits into "d/x.tar" and "gz".
  const bool has = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  if (name) *name = has ? p.substr(0, dot) : p;
  if (extension) *extension = has ? p.substr(dot + 1) : std::string();
}

}  // namespace FileLayer
}  // namespace narv
