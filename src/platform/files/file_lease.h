// A read lease on an open file, and the wake-up that tells its holder the
// lease is wanted back. While the lease is held, every other open of the
// file for writing and every cut of it (truncate) waits in the kernel until
// the holder gives the lease back (or the system's lease-break time runs
// out); the kernel tells the holder by a signal, whose handler only marks
// the lease and wakes the holder's waiting thread.
#pragma once

namespace narv::platform {

class FileLease {
 public:
  FileLease() = default;
  ~FileLease();
  FileLease(const FileLease&) = delete;
  FileLease& operator=(const FileLease&) = delete;

  // Makes the wake-up (with no lease yet); false when the process has no
  // room for one more or the signal cannot be handled here.
  bool Prepare();
  // Takes the lease on `fd`, a descriptor open for reading only; false when
  // it cannot be had: the file is open for writing somewhere, the process
  // neither owns the file nor may lease it, or the file system or the
  // system's settings allow no leases.
  bool Take(int fd);
  // The signal of a break goes to the calling thread from now on, the one
  // that waits.
  void DirectToCallingThread();
  bool Held() const { return fd_ >= 0; }
  // Someone wants the lease back (or it is gone); false when none is held.
  bool Breaking() const;
  // Gives the lease back: whoever waits for it goes on.
  void Release();

  // Waits until Wake is called, a break is signalled or the time runs out;
  // each wake-up is kept until one wait takes it. The signal cuts the wait
  // short where it comes at once, but a program may hold signals back until
  // the thread next calls into it (as checking tools do), so the holder
  // asks Breaking again after a while in any case.
  void Wait(int timeoutMs) const;
  void Wake() const;

  // Leases held by the process now.
  static int HeldCount();
  // The signal of a break never comes to the calling thread.
  static void KeepSignalsFromCallingThread();

 private:
  int slot_ = -1;
  int wake_ = -1;
  int fd_ = -1;
};

}  // namespace narv::platform
