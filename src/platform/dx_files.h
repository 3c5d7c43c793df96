// Flat platform operations of the file layer: the handle-type registry,
// critical sections and loose-file access. Paths are UTF-8, relative to the
// current folder (the game folder) or absolute; "\\" and "/" both separate,
// and a path that does not exist as written is resolved case-insensitively,
// one component at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Handle-type registry ---------------------------------------------------
// A registered kind gets a table of `maxHandles` slots, each holding a zeroed
// record of `recSize` bytes. DxDeleteHandle on such a handle runs the kind's
// close routine and then frees the slot.
using DxCloseFn = int (*)(int handle, void* record);
using DxDumpFn = void (*)(int handle, void* record);

// 0, or -1 for a bad kind or size, or a kind that is already taken.
int DxRegisterHandleType(int kind, size_t recSize, int maxHandles, DxCloseFn close, DxDumpFn dump,
                         const char* name) noexcept;
// Closes every open handle of the kind, then forgets the kind.
int DxUnregisterHandleType(int kind) noexcept;
// A new handle of a registered kind with a zeroed record; -1 when full.
int DxAllocHandle(int kind) noexcept;
// The record of a live handle of that kind, or null.
void* DxHandleRecord(int handle, int kind) noexcept;
// Frees the slot without running the close routine.
int DxFreeHandle(int handle) noexcept;
// Runs each registered kind's dump routine over its open handles.
void DxDumpHandles() noexcept;
// Runs `fn` once at DxEnd (a function added twice runs once).
int DxAddShutdownHook(void (*fn)()) noexcept;

// ---- Critical sections (re-entrant) -----------------------------------------
struct DxCriticalSection {
  void* impl = nullptr;
};
int DxInitCriticalSection(DxCriticalSection* cs) noexcept;
int DxLockCriticalSection(DxCriticalSection* cs) noexcept;
int DxUnlockCriticalSection(DxCriticalSection* cs) noexcept;
int DxDeleteCriticalSection(DxCriticalSection* cs) noexcept;

// ---- Loose files --------------------------------------------------------------
struct DxDateRecord {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct DxFileInfo {
  std::string name;  // UTF-8, the name only
  int directory = 0; // 1 for a folder
  uint64_t size = 0;
  DxDateRecord creationTime, lastWriteTime;
};

// Reads: the size is taken at open and bounds every read. 0 means failure.
uintptr_t DxFileOpenRead(const char* path, int64_t* size) noexcept;
// Reads up to n bytes at the file's position and moves it on; -1 on failure.
int64_t DxFileRead(void* buf, int64_t n, uintptr_t f) noexcept;
// Sets the read position (0..size).
int DxFileSeek(uintptr_t f, int64_t pos) noexcept;
int DxFileIdleCheck(uintptr_t f) noexcept;  // 1: reads never run in the background
int DxFileCloseRead(uintptr_t f) noexcept;

// Writes: an existing file of that name is replaced by a new one.
uintptr_t DxFileOpenWrite(const char* path) noexcept;
int DxFileSeekWrite(uintptr_t f, int64_t pos) noexcept;
int64_t DxFileWrite(const void* buf, int64_t n, uintptr_t f) noexcept;
int DxFileCloseWrite(uintptr_t f) noexcept;

// Search with Windows wildcards ("*" any run, "?" one character; "*.*" also
// matches names without a dot), without regard to case. The folder listing
// includes "." and "..", and entries come in name order. FindFirst answers
// -1 when nothing matches; FindNext answers -1 when no further entry does.
intptr_t DxFileFindFirst(const char* pattern, DxFileInfo* out) noexcept;
int DxFileFindNext(intptr_t search, DxFileInfo* out) noexcept;
int DxFileFindClose(intptr_t search) noexcept;

// A file time (100 ns units since 1601) as a local date.
int DxFileTimeToDate(uint64_t fileTime, DxDateRecord* out) noexcept;

// ---- The file layer's road for the platform's own loaders ---------------------
// Images, rule images, sounds and font files named by path are read through
// the provider, so a file that an archive stands in for loads as a loose one
// does. Without a provider (or with null) they read loose files. Movies
// read their streams piecewise while they play, seeking within them.
struct DxStreamProvider {
  // An open stream and its size, or 0 when the file cannot be opened.
  uintptr_t (*open)(const char* path, int64_t* size);
  // Up to n bytes at the stream's position; fewer at the end, -1 on failure.
  int64_t (*read)(void* buf, int64_t n, uintptr_t stream);
  int (*close)(uintptr_t stream);
  // Moves to an absolute byte position, 0 on success. May be null: a stream
  // that cannot seek is read again from its start to go back.
  int (*seek)(uintptr_t stream, int64_t pos);
  // The file's size, whether an archive holds it (1) or not (0), and its
  // first n bytes, without reading or decoding the rest where the file
  // allows: the bytes got (fewer for a smaller file), or -1 when it cannot
  // be opened. May be null: the file is then opened and read from its
  // start.
  int64_t (*peek)(const char* path, void* head, int64_t n, int64_t* size, int* inArchive);
};
void DxSetStreamProvider(const DxStreamProvider* provider) noexcept;
