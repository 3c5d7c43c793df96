// Read leases over fcntl, one real-time signal for their breaks. The
// handler may run on any thread at any moment, so it touches nothing but
// lock-free atomics of a fixed table and writes to wake-up descriptors; a
// wake-up descriptor is closed only once no handler can still be writing to
// it.
#include "platform/files/file_lease.h"

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace narv::platform {
namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// One per lease the process may hold at once; a file held beyond them is
// read whole instead.
constexpr int kSlots = 64;

struct Slot {
  std::atomic<bool> used{false};
  std::atomic<int> leased{-1};  // the leased descriptor, as the signal names it
  std::atomic<int> wake{-1};
  std::atomic<bool> broken{false};
};

Slot g_slots[kSlots];
std::atomic<int> g_handlersRunning{0};
std::atomic<int> g_held{0};
int g_signal = 0;

int LeaseSignal() { return SIGRTMIN + 5; }

void OnLeaseBreak(int, siginfo_t* info, void*) {
  const int saved = errno;
  g_handlersRunning.fetch_add(1);
  // The kernel names the descriptor whose lease is wanted; a signal sent by
  // anyone else wakes every holder, which then asks its own lease.
  const bool named = info && info->si_code > 0;
  for (Slot& s : g_slots) {
    const int leased = s.leased.load();
    if (leased < 0 || (named && info->si_fd != leased)) continue;
    s.broken.store(true);
    const int wake = s.wake.load();
    const uint64_t one = 1;
    if (wake >= 0 && ::write(wake, &one, sizeof one) < 0) {
      // A full counter already wakes the holder.
    }
  }
  g_handlersRunning.fetch_sub(1);
  errno = saved;
}

// The handler, installed once for the process. The default action of the
// signal would end the process, so no lease is taken without it; and a
// signal some other part of the program handles already is left to it.
bool HandlerInstalled() {
  static std::mutex m;
  static int state = 0;  // 1 installed, -1 refused
  std::lock_guard<std::mutex> guard(m);
  if (state == 0) {
    state = -1;
    const int sig = LeaseSignal();
    struct sigaction old = {};
    if (sig <= SIGRTMAX && ::sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
        old.sa_handler == SIG_DFL) {
      struct sigaction sa = {};
      sa.sa_sigaction = &OnLeaseBreak;
      sa.sa_flags = SA_RESTART | SA_SIGINFO;
      sigemptyset(&sa.sa_mask);
      if (::sigaction(sig, &sa, nullptr) == 0) {
        g_signal = sig;
        state = 1;
      }
    }
  }
  return state > 0;
}

}  // namespace

FileLease::~FileLease() {
  Release();
  if (slot_ < 0) return;
  Slot& s = g_slots[slot_];
  s.leased.store(-1);
  s.wake.store(-1);
  // A handler that read the descriptor before it was taken out may still be
  // writing to it.
  while (g_handlersRunning.load() != 0) sched_yield();
  ::close(wake_);
  s.used.store(false);
}

bool FileLease::Prepare() {
  if (slot_ >= 0) return true;
  if (!HandlerInstalled()) return false;
  for (int i = 0; i < kSlots; ++i) {
    bool free = false;
    if (!g_slots[i].used.compare_exchange_strong(free, true)) continue;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
      g_slots[i].used.store(false);
      return false;
    }
    g_slots[i].broken.store(false);
    g_slots[i].wake.store(wake_);
    slot_ = i;
    return true;
  }
  return false;
}

bool FileLease::Take(int fd) {
  if (slot_ < 0 || fd_ >= 0 || fd < 0) return false;
  Slot& s = g_slots[slot_];
  // Named before the lease exists, so a break that comes at once is
  // already this holder's.
  s.leased.store(fd);
  if (::fcntl(fd, F_SETSIG, g_signal) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    s.leased.store(-1);
    return false;
  }
  fd_ = fd;
  g_held.fetch_add(1);
  return true;
}

void FileLease::DirectToCallingThread() {
  if (fd_ < 0) return;
  // Taking the lease made the whole process its owner, so until now any
  // thread may have run the handler; that wakes the holder all the same.
  struct f_owner_ex owner = {F_OWNER_TID, ::gettid()};
  ::fcntl(fd_, F_SETOWN_EX, &owner);
}

bool FileLease::Breaking() const {
  if (fd_ < 0) return false;
  return g_slots[slot_].broken.load() || ::fcntl(fd_, F_GETLEASE) != F_RDLCK;
}

void FileLease::Release() {
  if (fd_ < 0) return;
  // Counted as given back first: whoever waited may look as soon as the
  // lease is gone.
  g_held.fetch_sub(1);
  ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  g_slots[slot_].leased.store(-1);
  fd_ = -1;
}

void FileLease::Wait(int timeoutMs) const {
  if (wake_ < 0) return;
  pollfd p = {wake_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) > 0) {
    uint64_t count = 0;
    if (::read(wake_, &count, sizeof count) < 0) {
      // Nothing left to take: the wake-up was taken already.
    }
  }
}

void FileLease::Wake() const {
  if (wake_ < 0) return;
  const uint64_t one = 1;
  while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

int FileLease::HeldCount() { return g_held.load(); }

void FileLease::KeepSignalsFromCallingThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, LeaseSignal());
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace narv::platform
