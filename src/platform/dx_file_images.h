// Blocks of memory that hold whole files, such as archives read into memory
// at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

// A block for a whole file held in memory, its bytes left as they are (the
// caller overwrites them). Large blocks come in the system's large pages
// where it has them, so reading a big file into one costs few page faults.
// Null when memory runs out or n is 0; freed with the same size.
void* DxAllocFileImage(size_t n) noexcept;
void DxFreeFileImage(void* p, size_t n) noexcept;

// A whole file held in memory for reading: its bytes stay those the file had
// when it was opened, whatever is later written over it, cut from it or
// left of it. A small file is read whole at the open. A large one is read in
// blocks as they are first asked for, while a reader of its own fills the
// rest at idle priority (on one core, in the time the program leaves free);
// meanwhile it holds a read lease on the file, so that anyone who opens the
// file for writing or cuts it waits until every block missing has been read.
// Where no lease can be had, a large file is read whole at the open as well.
struct DxFileImage;

// Null when the file cannot be opened or read, holds more than maxSize
// bytes, or memory runs out.
DxFileImage* DxOpenFileImage(const char* path, uint64_t maxSize) noexcept;
uint64_t DxFileImageSize(const DxFileImage* image) noexcept;
// The bytes; a range of them is the file's once DxFillFileImage answered
// true for it.
const uint8_t* DxFileImageBytes(const DxFileImage* image) noexcept;
// Makes [offset, offset + n) hold the file's bytes, reading the blocks still
// missing, never waiting for the reader at idle priority (a block it is in
// the middle of is read here too). False when the range
// leaves the file, or a block of it could not be read (the file failing or
// cut beneath it while no lease kept it), which every later call that
// touches the block answers too.
bool DxFillFileImage(DxFileImage* image, uint64_t offset, uint64_t n) noexcept;
// Stops the reading in the background without waiting for the rest, or for
// the reader at idle priority to see it, gives the lease back and frees the
// memory.
void DxCloseFileImage(DxFileImage* image) noexcept;
