// Files held in memory, large ones filled block by block. A block of 2 MB
// (one large page of the image) is empty, being read, filled or failed; a
// read of a range claims the empty blocks it needs and reads them itself,
// or waits for the thread that reads one. Two threads serve a large image:
// the filler reads the blocks in order at idle priority, and the keeper
// waits, at normal priority, for the filler's blocks, a break of the lease
// or the close. The filler may get no time for as long as the game keeps
// its core busy, so nobody ever waits for it: it claims no block, but reads
// each one still empty into a copy of its own and hands the copy over, and
// whoever claims the block first, the keeper or a read, takes the bytes
// from the copy. A block a read needs while the filler is in the middle of
// it is simply read by that read. Nor does a close wait for the filler: the
// image's state outlives the close until the filler has seen it.
//
// A break makes the keeper read every block left at once before it gives
// the lease back: the filler cannot be raised for that, since a thread
// without privileges never leaves idle priority once in it. Nor does the
// keeper wait for a block another thread is reading: whoever empties the
// file would wait as long as that thread. The keeper reads such a block
// again into a copy of its own, and its reader takes the bytes from there
// once the file is cut. A copy handed over for a block not yet settled
// always holds bytes read under the lease.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "platform/dx_file_images.h"
#include "platform/files/file_lease.h"
#include "platform/files/range_reads.h"
#include "platform/files/regular_file.h"
#include "platform/testing_file_images.h"

using namespace narv::platform;

namespace {

constexpr uint64_t kBlock = uint64_t{2} << 20;
// Below this a file is read whole at the open: the threads and the lease
// would cost more than the read they spare.
constexpr uint64_t kLazyFrom = uint64_t{16} << 20;
// The threads read a block in pieces and look for the close between them,
// so a close waits for no more than one piece.
constexpr uint64_t kPiece = uint64_t{256} << 10;

// How often the keeper asks after its lease when no signal came.
constexpr int kBreakLookMs = 20;

enum BlockState : uint8_t { kEmpty, kReading, kFilled, kFailed };

std::atomic<bool> g_takeLeases{true};
std::atomic<bool> g_runFiller{true};
std::atomic<void (*)()> g_fillerHold{nullptr};
std::atomic<int> g_lazyOpen{0};
std::atomic<int> g_readers{0};

void LowerToIdlePriority() {
  sched_param none = {};
  if (::sched_setscheduler(0, SCHED_IDLE, &none) != 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
}

}  // namespace

struct DxFileImage {
  uint8_t* bytes = nullptr;
  uint64_t size = 0;

  int fd = -1;  // open while blocks are missing
  bool fdOpen = false;
  std::optional<FileLease> lease;  // large images, also when read whole

  // Images read block by block only.
  size_t blockCount = 0;
  std::unique_ptr<std::atomic<uint8_t>[]> blocks;
  std::atomic<size_t> unsettled{0};  // blocks neither filled nor failed
  std::atomic<size_t> failed{0};
  std::atomic<bool> whole{false};  // every block filled
  std::atomic<bool> stop{false};
  // Per block, a copy of its bytes that whoever reads the block takes: the
  // filler's, or the keeper's, read at a break while another thread was
  // reading the block.
  std::unique_ptr<std::atomic<uint8_t*>[]> copies;
  std::mutex m;
  std::condition_variable settled;
  std::thread keeper;
  // The filler's own: its descriptor, closed at its end, since the keeper
  // closes the image's once every block is settled; the blocks it has been
  // at; the call a test holds it with.
  int fillerFd = -1;
  std::atomic<size_t> fillerAt{0};
  void (*fillerHold)() = nullptr;
  // The handle, and the filler while it runs: the last of them frees the
  // image.
  std::atomic<int> owners{1};

  ~DxFileImage();
  bool ReadWhole();
  bool StartLazy();
  bool Fill(uint64_t offset, uint64_t n);
  // Reads a block this thread claimed; a stoppable read gives the block
  // back at a close.
  bool ReadBlock(size_t b, bool stoppable);
  // Fills the rest of block b from the copy handed over, if there is one.
  bool TakeCopy(size_t b, uint64_t done);
  // Hands over a copy of block b, unless one is there already or the block
  // is settled.
  void Offer(size_t b, uint8_t* copy);
  // At a break: block b read, or copied where another thread reads it.
  void Keep(size_t b);
  void Settle(size_t b, BlockState state);
  // The block filled (true) or failed (false), reading or waiting for it;
  // a stoppable one also ends at a close.
  bool Obtain(size_t b, bool stoppable);
  // The filler's copy of block b, or null when someone else claimed the
  // block meanwhile, the close came or the read failed.
  uint8_t* ReadCopy(size_t b);
  void RunFiller();
  void RunKeeper();
  // The handle's end: the keeper stopped, the lease given back and the
  // bytes freed; what the filler still uses goes with the last owner.
  void Close();
  void Unref();
};

DxFileImage::~DxFileImage() {
  if (keeper.joinable()) Close();
  lease.reset();
  if (fdOpen) ::close(fd);
  for (size_t b = 0; copies && b < blockCount; ++b) delete[] copies[b].load();
  DxFreeFileImage(bytes, static_cast<size_t>(size));
}

void DxFileImage::Close() {
  if (blocks) {
    {
      std::lock_guard<std::mutex> g(m);
      stop.store(true);
    }
    settled.notify_all();
    lease->Wake();
    if (keeper.joinable()) keeper.join();
    g_lazyOpen.fetch_sub(1);
  }
  DxFreeFileImage(bytes, static_cast<size_t>(size));
  bytes = nullptr;
}

void DxFileImage::Unref() {
  if (owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool DxFileImage::ReadWhole() {
  const auto n = static_cast<int64_t>(size);
  if (ReadPieces(fd, reinterpret_cast<char*>(bytes), n, 0) != n) return false;
  whole.store(true);
  return true;
}

bool DxFileImage::StartLazy() {
  blockCount = static_cast<size_t>((size + kBlock - 1) / kBlock);
  blocks = std::make_unique<std::atomic<uint8_t>[]>(blockCount);
  copies = std::make_unique<std::atomic<uint8_t*>[]>(blockCount);
  for (size_t i = 0; i < blockCount; ++i) {
    blocks[i].store(kEmpty);
    copies[i].store(nullptr);
  }
  unsettled.store(blockCount);
  try {
    keeper = std::thread([this] { RunKeeper(); });
  } catch (...) {
    blocks.reset();
    copies.reset();
    return false;
  }
  g_lazyOpen.fetch_add(1);
  // Without the filler the reads and a break of the lease fill the image.
  if (g_runFiller.load() && (fillerFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) >= 0) {
    fillerHold = g_fillerHold.load();
    owners.store(2);
    g_readers.fetch_add(1);
    try {
      std::thread([this] { RunFiller(); }).detach();
    } catch (...) {
      g_readers.fetch_sub(1);
      owners.store(1);
      ::close(fillerFd);
    }
  }
  return true;
}

void DxFileImage::Settle(size_t b, BlockState state) {
  {
    std::lock_guard<std::mutex> g(m);
    blocks[b].store(state);
  }
  settled.notify_all();
  if (state == kEmpty) return;
  // A copy handed over while this thread read the block is not needed.
  delete[] copies[b].exchange(nullptr);
  if (state == kFailed) failed.fetch_add(1);
  if (unsettled.fetch_sub(1) == 1) {
    if (failed.load() == 0) whole.store(true, std::memory_order_release);
    lease->Wake();
  }
}

bool DxFileImage::TakeCopy(size_t b, uint64_t done) {
  uint8_t* copy = copies[b].exchange(nullptr);
  if (!copy) return false;
  const uint64_t from = b * kBlock;
  const uint64_t n = std::min(kBlock, size - from);
  std::memcpy(bytes + from + done, copy + done, static_cast<size_t>(n - done));
  delete[] copy;
  return true;
}

void DxFileImage::Offer(size_t b, uint8_t* copy) {
  uint8_t* none = nullptr;
  if (!copies[b].compare_exchange_strong(none, copy)) {
    delete[] copy;
    return;
  }
  // Settled meanwhile: nobody takes it any more. Either this sees the block
  // settled, or the settling thread sees the copy (both sequentially
  // consistent), so none is left behind.
  const uint8_t state = blocks[b].load();
  if (state == kFilled || state == kFailed) delete[] copies[b].exchange(nullptr);
}

bool DxFileImage::ReadBlock(size_t b, bool stoppable) {
  const uint64_t from = b * kBlock;
  const uint64_t n = std::min(kBlock, size - from);
  for (uint64_t done = 0; done < n;) {
    if (stoppable && stop.load()) {
      Settle(b, kEmpty);
      return false;
    }
    if (TakeCopy(b, done)) break;
    const uint64_t piece = stoppable ? std::min(kPiece, n - done) : n - done;
    const int64_t got = ReadRange(fd, reinterpret_cast<char*>(bytes + from + done), static_cast<int64_t>(piece),
                                  static_cast<int64_t>(from + done));
    // A piece that comes short means the file is shorter than it was at the
    // open: what the block holds is no longer its bytes, unless the keeper
    // read them before it let the cut go on.
    if (got != static_cast<int64_t>(piece)) {
      if (TakeCopy(b, done)) break;
      Settle(b, kFailed);
      return false;
    }
    done += piece;
  }
  Settle(b, kFilled);
  return true;
}

bool DxFileImage::Obtain(size_t b, bool stoppable) {
  while (true) {
    uint8_t state = blocks[b].load(std::memory_order_acquire);
    if (state == kFilled) return true;
    if (state == kFailed) return false;
    if (stoppable && stop.load()) return false;
    if (state == kEmpty) {
      if (blocks[b].compare_exchange_strong(state, kReading, std::memory_order_acq_rel)) ReadBlock(b, stoppable);
      continue;
    }
    // Claimed by a read or the keeper, never by the filler.
    std::unique_lock<std::mutex> l(m);
    settled.wait(l, [&] { return blocks[b].load(std::memory_order_acquire) != kReading || (stoppable && stop.load()); });
  }
}

bool DxFileImage::Fill(uint64_t offset, uint64_t n) {
  if (offset > size || n > size - offset) return false;
  if (n == 0 || whole.load(std::memory_order_acquire)) return true;
  if (!blocks) return false;
  const size_t last = static_cast<size_t>((offset + n - 1) / kBlock);
  for (size_t b = static_cast<size_t>(offset / kBlock); b <= last; ++b) {
    if (!Obtain(b, false)) return false;
  }
  return true;
}

uint8_t* DxFileImage::ReadCopy(size_t b) {
  const uint64_t from = b * kBlock;
  const uint64_t n = std::min(kBlock, size - from);
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
  if (!copy) return nullptr;
  for (uint64_t done = 0; done < n;) {
    if (stop.load() || blocks[b].load() != kEmpty) return nullptr;
    const uint64_t piece = std::min(kPiece, n - done);
    if (ReadRange(fillerFd, reinterpret_cast<char*>(copy.get() + done), static_cast<int64_t>(piece),
                  static_cast<int64_t>(from + done)) != static_cast<int64_t>(piece)) {
      return nullptr;
    }
    if (done == 0 && fillerHold) fillerHold();
    done += piece;
  }
  return copy.release();
}

void DxFileImage::RunFiller() {
  // Starved for as long as the program keeps the core busy, this thread
  // must never be the one a lease break is signalled to.
  FileLease::KeepSignalsFromCallingThread();
  LowerToIdlePriority();
  for (size_t b = 0; b < blockCount && !stop.load(); ++b) {
    if (blocks[b].load() != kEmpty) continue;
    // A block still empty after the read was read under the lease: the
    // keeper settles every block before it gives the lease back.
    if (uint8_t* copy = ReadCopy(b)) Offer(b, copy);
    fillerAt.store(b + 1);
    lease->Wake();
  }
  ::close(fillerFd);
  g_readers.fetch_sub(1);
  Unref();
}

void DxFileImage::Keep(size_t b) {
  while (!stop.load()) {
    uint8_t state = blocks[b].load(std::memory_order_acquire);
    if (state == kFilled || state == kFailed) return;
    if (state == kEmpty) {
      if (blocks[b].compare_exchange_strong(state, kReading, std::memory_order_acq_rel)) {
        ReadBlock(b, true);
        return;
      }
      continue;
    }
    const uint64_t from = b * kBlock;
    const auto n = static_cast<int64_t>(std::min(kBlock, size - from));
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
    // Without room for the copy the reader is waited for after all.
    if (!copy) break;
    if (ReadPieces(fd, reinterpret_cast<char*>(copy.get()), n, static_cast<int64_t>(from)) == n) {
      Offer(b, copy.release());
    }
    return;
  }
  Obtain(b, true);
}

void DxFileImage::RunKeeper() {
  g_readers.fetch_add(1);
  lease->DirectToCallingThread();
  size_t placed = 0;  // the filler's blocks before it are settled or claimed
  while (!stop.load() && unsettled.load() != 0) {
    if (lease->Breaking()) {
      for (size_t b = 0; b < blockCount && !stop.load(); ++b) Keep(b);
      break;
    }
    // The blocks the filler has been at: from its copy, or, where it could
    // not read one, read here.
    for (const size_t at = fillerAt.load(); placed < at && !stop.load(); ++placed) {
      uint8_t state = kEmpty;
      if (blocks[placed].compare_exchange_strong(state, kReading, std::memory_order_acq_rel)) ReadBlock(placed, true);
    }
    lease->Wait(kBreakLookMs);
  }
  lease->Release();
  // Once every block is settled nobody reads the file any more but the
  // filler, through its own descriptor.
  if (unsettled.load() == 0) {
    ::close(fd);
    fdOpen = false;
  }
  g_readers.fetch_sub(1);
}

DxFileImage* DxOpenFileImage(const char* path, uint64_t maxSize) noexcept {
  try {
    struct stat st;
    auto image = std::make_unique<DxFileImage>();
    image->fd = OpenGameFileForReading(path, &st);
    if (image->fd < 0) return nullptr;
    image->fdOpen = true;
    bool lazy = false;
    if (static_cast<uint64_t>(st.st_size) >= kLazyFrom) {
      lazy = image->lease.emplace().Prepare();
      // The size that counts is the one under the lease: nobody can change
      // it from then on, while before it a writer may still have been at
      // work.
      if (lazy && g_takeLeases.load()) lazy = image->lease->Take(image->fd) && ::fstat(image->fd, &st) == 0;
    }
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxSize) return nullptr;
    image->size = static_cast<uint64_t>(st.st_size);
    if (image->size > 0) {
      image->bytes = static_cast<uint8_t*>(DxAllocFileImage(static_cast<size_t>(image->size)));
      if (!image->bytes) return nullptr;
    }
    if (lazy && image->size >= kLazyFrom && image->StartLazy()) return image.release();
    // Read whole; the lease, if one was taken, is given back after the read.
    if (image->size > 0 && !image->ReadWhole()) return nullptr;
    image->whole.store(true);
    image->lease.reset();
    ::close(image->fd);
    image->fdOpen = false;
    return image.release();
  } catch (...) {
    return nullptr;
  }
}

uint64_t DxFileImageSize(const DxFileImage* image) noexcept { return image ? image->size : 0; }

const uint8_t* DxFileImageBytes(const DxFileImage* image) noexcept { return image ? image->bytes : nullptr; }

bool DxFillFileImage(DxFileImage* image, uint64_t offset, uint64_t n) noexcept {
  try {
    return image && image->Fill(offset, n);
  } catch (...) {
    return false;
  }
}

void DxCloseFileImage(DxFileImage* image) noexcept {
  if (!image) return;
  image->Close();
  image->Unref();
}

PlatformFileImageCounts PlatformTest_FileImageCounts() {
  return {g_lazyOpen.load(), FileLease::HeldCount(), g_readers.load()};
}
void PlatformTest_SetFileImageLeases(bool take) { g_takeLeases.store(take); }
void PlatformTest_SetFileImageFiller(bool run) { g_runFiller.store(run); }
void PlatformTest_SetFileImageFillerHold(void (*hold)()) { g_fillerHold.store(hold); }
PlatformFileImageCounts PlatformTest_FileImageCountsOnceReadersEnd(int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (g_readers.load() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return PlatformTest_FileImageCounts();
}
