// Files held in memory: whatever happens to the file beneath an image, by
// this process or another, the image answers the bytes the file had at the
// open, or, for a block it could not read, a clean failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "in_folder.h"
#include "platform/dx_file_images.h"
#include "platform/testing_file_images.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kMB = uint64_t{1} << 20;

Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  std::mt19937 rng(seed);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t v = rng();
    std::memcpy(b.data() + i, &v, 4);
  }
  return b;
}

void Write(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// Runs `fn` in a child process, which ends with its answer (0 for success);
// -1 for one still running after a minute, which is then killed.
int InChild(const std::function<int()>& fn) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(fn());
  int status = -1;
  if (child < 0) return -1;
  if (!narv::test::WaitForChild(child, 60000, &status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Holds(const DxFileImage* image, const Bytes& bytes, uint64_t at, uint64_t n) {
  return std::memcmp(DxFileImageBytes(image) + at, bytes.data() + at, n) == 0;
}

class FileImages : public narv::test::InFolderTest {
 protected:
  void TearDown() override {
    const PlatformFileImageCounts c = PlatformTest_FileImageCountsOnceReadersEnd(10000);
    EXPECT_EQ(c.lazy, 0) << "an image left open";
    EXPECT_EQ(c.leases, 0) << "a lease left held";
    EXPECT_EQ(c.readers, 0) << "a reader thread left running";
    InFolderTest::TearDown();
  }
  fs::path File() const { return Root() / "Big.bin"; }
};

TEST_F(FileImages, ASmallFileIsReadWholeAtTheOpen) {
  const Bytes bytes = Noise(3 * kMB + 5, 1);
  Write(File(), bytes);
  DxFileImage* image = DxOpenFileImage("Big.bin", UINT32_MAX);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(PlatformTest_FileImageCounts().lazy, 0);
  EXPECT_EQ(PlatformTest_FileImageCounts().leases, 0) << "nothing to wait for: the file is read";
  fs::resize_file(File(), 0);
  ASSERT_EQ(DxFileImageSize(image), bytes.size());
  EXPECT_TRUE(DxFillFileImage(image, 0, bytes.size()));
  EXPECT_TRUE(Holds(image, bytes, 0, bytes.size()));
  EXPECT_TRUE(DxFillFileImage(image, bytes.size(), 0)) << "an empty range at the end";
  EXPECT_FALSE(DxFillFileImage(image, bytes.size() - 1, 2)) << "a range leaving the file";
  EXPECT_FALSE(DxFillFileImage(image, UINT64_MAX, 2)) << "an offset beyond it";
  DxCloseFileImage(image);
  DxFileImage* empty = DxOpenFileImage("Big.bin", UINT32_MAX);
  ASSERT_NE(empty, nullptr) << "an empty file is held too";
  EXPECT_EQ(DxFileImageSize(empty), 0u);
  EXPECT_TRUE(DxFillFileImage(empty, 0, 0));
  EXPECT_FALSE(DxFillFileImage(empty, 0, 1));
  DxCloseFileImage(empty);
  Write(File(), bytes);
  EXPECT_EQ(DxOpenFileImage("Big.bin", 1000), nullptr) << "larger than the caller takes";
  EXPECT_EQ(DxOpenFileImage("Missing.bin", UINT32_MAX), nullptr);
  EXPECT_EQ(DxOpenFileImage(nullptr, UINT32_MAX), nullptr);
  DxCloseFileImage(nullptr);
}

// The reader in the background is held back, so the blocks are still
// missing when the file changes; whoever changes it waits for the lease,
// which comes back once every block is read.
TEST_F(FileImages, ALargeFileKeepsItsBytesWhateverIsDoneToItsFile) {
  const Bytes bytes = Noise(21 * kMB + 12345, 2);
  const std::string path = File().string();
  const struct {
    const char* what;
    bool breaksLease;
    std::function<void()> change;
  } kCases[] = {
      {"cut by this thread", true, [&] { fs::resize_file(path, 1000); }},
      {"emptied by another process", true,
       [&] { EXPECT_EQ(InChild([&] { return ::truncate(path.c_str(), 0) == 0 ? 0 : 1; }), 0); }},
      {"written over by another process", true,
       [&] {
         EXPECT_EQ(InChild([&] {
                     const int fd = ::open(path.c_str(), O_WRONLY);
                     const char junk[4096] = {};
                     const bool ok = fd >= 0 && ::pwrite(fd, junk, sizeof junk, 15 * kMB) == sizeof junk;
                     return ok && ::close(fd) == 0 ? 0 : 1;
                   }),
                   0);
       }},
      {"appended to by this thread", true, [&] { std::ofstream(path, std::ios::app) << "more"; }},
      {"replaced by another file", false,
       [&] {
         Write(Root() / "new.bin", Noise(bytes.size(), 3));
         fs::rename(Root() / "new.bin", path);
       }},
  };
  if (!narv::test::LeasesAvailable(Root())) GTEST_SKIP() << "no leases on this file system";
  PlatformTest_SetFileImageFiller(false);
  for (const auto& c : kCases) {
    Write(File(), bytes);
    DxFileImage* image = DxOpenFileImage("Big.bin", UINT32_MAX);
    ASSERT_NE(image, nullptr) << c.what;
    ASSERT_TRUE(DxFillFileImage(image, 3 * kMB, 10)) << c.what;
    EXPECT_EQ(PlatformTest_FileImageCounts().lazy, 1) << c.what;
    EXPECT_EQ(PlatformTest_FileImageCounts().leases, 1) << c.what;
    c.change();
    EXPECT_EQ(PlatformTest_FileImageCounts().leases, c.breaksLease ? 0 : 1)
        << c.what << ": the change went on once the lease was given back";
    ASSERT_EQ(DxFileImageSize(image), bytes.size()) << c.what;
    EXPECT_TRUE(DxFillFileImage(image, 0, bytes.size())) << c.what;
    EXPECT_TRUE(Holds(image, bytes, 0, bytes.size())) << c.what;
    DxCloseFileImage(image);
  }
}

TEST_F(FileImages, ALargeFileOpenForWritingIsReadWholeAndKeepsItsBytes) {
  const Bytes bytes = Noise(17 * kMB, 4);
  Write(File(), bytes);
  const int writer = ::open(File().c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  DxFileImage* image = DxOpenFileImage("Big.bin", UINT32_MAX);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(PlatformTest_FileImageCounts().lazy, 0) << "no lease to be had: read at the open";
  const char junk[100] = {};
  EXPECT_EQ(::pwrite(writer, junk, sizeof junk, 16 * kMB), 100);
  EXPECT_EQ(::ftruncate(writer, 10), 0);
  ::close(writer);
  EXPECT_TRUE(DxFillFileImage(image, 0, bytes.size()));
  EXPECT_TRUE(Holds(image, bytes, 0, bytes.size()));
  DxCloseFileImage(image);
}

// Without a lease nothing stops the cut: the blocks read before it keep
// their bytes, and every read touching a block the cut took fails, however
// often it is asked.
TEST_F(FileImages, ABlockCutAwayBeneathAnImageFailsEveryReadTouchingIt) {
  const Bytes bytes = Noise(20 * kMB, 5);
  Write(File(), bytes);
  PlatformTest_SetFileImageLeases(false);
  PlatformTest_SetFileImageFiller(false);
  DxFileImage* image = DxOpenFileImage("Big.bin", UINT32_MAX);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(DxFillFileImage(image, 100, 10));
  fs::resize_file(File(), 5 * kMB + 1000);  // into the third block
  const struct {
    const char* what;
    uint64_t at, n;
    bool filled;
  } kCases[] = {
      {"the first block, read before the cut", 0, 2 * kMB, true},
      {"the second block, whole in what is left", 2 * kMB, 2 * kMB, true},
      {"the third block, cut short", 4 * kMB, 10, false},
      {"its bytes still there", 5 * kMB, 1000, false},
      {"the third block asked again", 4 * kMB, 10, false},
      {"a range over the second and third", 3 * kMB, 2 * kMB, false},
      {"a block wholly cut away", 12 * kMB, 10, false},
      {"the last block", 20 * kMB - 1, 1, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DxFillFileImage(image, c.at, c.n), c.filled) << c.what;
    if (c.filled) {
      EXPECT_TRUE(Holds(image, bytes, c.at, c.n)) << c.what;
    }
  }
  DxCloseFileImage(image);
}

// Ranges read from several threads at once, while the reader in the
// background fills the rest: each block is read once, by whoever claims it,
// and everyone sees the file's bytes.
TEST_F(FileImages, ReadsFromManyThreadsAndTheFillerSeeTheFile) {
  const Bytes bytes = Noise(19 * kMB + 777, 6);
  Write(File(), bytes);
  for (int round = 0; round < 3; ++round) {
    DxFileImage* image = DxOpenFileImage("Big.bin", UINT32_MAX);
    ASSERT_NE(image, nullptr);
    std::vector<std::thread> readers;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&, t] {
        std::mt19937_64 rng(static_cast<uint64_t>(round * 10 + t));
        for (int i = 0; i < 40; ++i) {
          const uint64_t at = rng() % bytes.size();
          const uint64_t n = std::min<uint64_t>(rng() % (3 * kMB), bytes.size() - at);
          if (!DxFillFileImage(image, at, n) || !Holds(image, bytes, at, n)) ++wrong[t];
        }
      });
    }
    for (auto& r : readers) r.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_TRUE(DxFillFileImage(image, 0, bytes.size()));
    EXPECT_TRUE(Holds(image, bytes, 0, bytes.size()));
    DxCloseFileImage(image);
  }
}

// The reader in the background, held in the middle of a block, as at idle
// priority while the game keeps the core busy: the first call holds it
// until Release, every later one goes on.
class HeldReader {
 public:
  HeldReader() {
    Instance() = this;
    PlatformTest_SetFileImageFillerHold(&Hold);
  }
  ~HeldReader() {
    Release();
    PlatformTest_SetFileImageFillerHold(nullptr);
  }
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> l(m_);
    return changed_.wait_for(l, std::chrono::seconds(10), [&] { return held_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> g(m_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  static HeldReader*& Instance() {
    static HeldReader* instance = nullptr;
    return instance;
  }
  static void Hold() {
    HeldReader& r = *Instance();
    std::unique_lock<std::mutex> l(r.m_);
    r.held_ = true;
    r.changed_.notify_all();
    r.changed_.wait(l, [&] { return r.released_; });
  }
  std::mutex m_;
  std::condition_variable changed_;
  bool held_ = false, released_ = false;
};

// Whether `work`, run on a thread of its own, ends within a few seconds;
// `running` waits for its end in any case.
bool EndsPromptly(const std::function<void()>& work, std::future<void>* running) {
  *running = std::async(std::launch::async, work);
  return running->wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

// Nobody waits for the reader in the background, which at idle priority
// may get no time for as long as the program keeps the core busy: a read
// of the block it is in the middle of reads that block itself, and a close
// goes on without it.
TEST_F(FileImages, NeitherAReadNorTheCloseWaitsForTheReaderInTheBackground) {
  const Bytes bytes = Noise(20 * kMB + 4321, 8);
  Write(File(), bytes);
  for (const bool read : {true, false}) {
    HeldReader reader;
    DxFileImage* image = DxOpenFileImage("Big.bin", UINT32_MAX);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(reader.WaitUntilHeld()) << "no reader in the background";
    if (read) {
      std::future<void> reading;
      bool filled = false;
      const bool prompt = EndsPromptly(
          [&] { filled = DxFillFileImage(image, 0, bytes.size()) && Holds(image, bytes, 0, bytes.size()); }, &reading);
      EXPECT_TRUE(prompt) << "the read waited for the block the reader in the background is in the middle of";
      if (!prompt) reader.Release();
      reading.wait();
      EXPECT_TRUE(filled);
    }
    std::future<void> closing;
    EXPECT_TRUE(EndsPromptly([&] { DxCloseFileImage(image); }, &closing))
        << (read ? "after a read: " : "") << "the close waited for the reader in the background";
    reader.Release();
    closing.wait();
    EXPECT_EQ(PlatformTest_FileImageCountsOnceReadersEnd(10000).readers, 0) << "the reader ends once it goes on";
  }
}

// A close while the background reader is at work stops it and its keeper:
// the fixture's end finds no thread, lease or image left.
TEST_F(FileImages, AnImageClosedWhileItIsFilledLeavesNothingBehind) {
  Write(File(), Noise(24 * kMB, 7));
  for (int round = 0; round < 5; ++round) {
    DxFileImage* image = DxOpenFileImage("Big.bin", UINT32_MAX);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(DxFillFileImage(image, 23 * kMB, 100));
    if (round % 2) std::this_thread::yield();
    DxCloseFileImage(image);
  }
  std::ofstream(File(), std::ios::app) << "no lease is left to wait for";
}

}  // namespace
