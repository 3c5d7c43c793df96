// HTTP downloads on a worker thread: one download at a time fetches a URL
// into a file of the game folder or into a string variable while the game
// goes on. The main thread starts it, polls it once a frame and can abandon
// it at any time; the worker shares the record with it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace narv {

// The length shown while the server announced none (not a real size).
constexpr int32_t kUnknownDownloadSize = 100'000'000;

class DownloadState {
 public:
  DownloadState();
  // Abandons a running worker and waits for it: no thread outlives the record.
  ~DownloadState();
  DownloadState(const DownloadState&) = delete;
  DownloadState& operator=(const DownloadState&) = delete;

  // Takes a download over on the main thread. False, changing nothing, only
  // while an earlier download still runs. Otherwise true: the download was
  // started, or refused with its own report (then it is idle again and the
  // wait flag is back at 0). `waitFlag`, when given, receives the ticket of
  // the download (never 0) for DownloadWaitHolds.
  bool StartDownload(const char* url, const char* targetPath, bool noFile, int32_t targetVariable,
                     int32_t* waitFlag, bool isPost, const char* postText, bool convertResultText);

  // Reports the texts when one of them is not empty, then releases what the
  // download holds and makes the record idle with the result -1.
  void FailDownload(const std::string& text1 = {}, const std::string& text2 = {}, const std::string& text3 = {});
  void FreeBuffer();

  // The exchange itself, on the worker thread.
  int RunDownload();

  // The ticket StartDownload handed out last; while Busy, that download's.
  int32_t Ticket() const { return ticket_; }

  bool Busy = false;
  bool IsPost = false;
  std::string FileName;
  bool NoFile = false;
  // The progress figures and the result are written by the worker while the
  // main thread reads them every frame.
  std::atomic<int32_t> Result{-1};  // -1 failed or never started, 0 running, 1 done
  std::atomic<int32_t> BytesRead{0};
  std::atomic<int32_t> TotalSize{0};  // kUnknownDownloadSize while unannounced
  std::atomic<int32_t> BytesPerSecond{0};
  std::atomic<int32_t> ElapsedSeconds{0};
  std::atomic<int32_t> RemainingSeconds{0};
  int32_t StartTick = 0;
  int32_t TargetVariable = 0;  // 0 or less none; -2: the file stays as the temporary file
  std::string TargetPath;      // the game folder joined with the target path, "//" collapsed
  std::string Url;
  std::string GameFolder;
  std::array<int32_t, 7> StartHistory{};  // play-time seconds of the latest starts, slot 0 the newest
  std::string TempPath;
  std::string PostText;
  bool ConvertResultText = false;
  bool IsLocalhost = false;
  std::string ProxyText;   // "NO", empty (the system's settings) or "host:port"
  std::string LocaleName;  // the code page the received text is converted from
  int32_t StartPlaySeconds = 0;
  int32_t FileStatus = 0;  // 0 success, negative: the last operation on the temporary file failed
  intptr_t TempFile = 0;   // open for writing while above 0
  bool TempFileCreated = false;
  std::vector<char> ResponseBuffer;
  std::string ErrorText1;
  std::string ErrorText2;
  std::string ErrorText3;
  std::string ResultText;

  // The worker's thread, and whether it has come to its end (its last act).
  std::thread Thread;
  std::atomic<bool> ThreadEnded{false};

  // Abandons a running worker: its network work fails at once, its waits
  // end, and the call returns when the thread has ended. True when there was
  // a worker still running.
  bool StopWorker();
  // Joins a worker that has ended.
  void JoinEndedWorker();
  // Releases the buffer, the temporary file (deleted unless no file was
  // asked for) and the network handles; on the main thread, with no worker.
  void ReleaseHeld();

 private:
  // Waits up to `ms` on the worker; false when the download is abandoned.
  bool Pause(int ms);
  // Keeps a network handle where an abort can close it; false (the handle
  // closed) when the download is abandoned already.
  bool Publish(int* slot, int handle);
  void CloseNetworkHandles();
  bool Abandoned();
  // The worker's point of no return before it delivers: false when the
  // download is abandoned already; afterwards an abort leaves it to end.
  bool Commit();
  void ReleaseWaitFlag();

  int32_t ticket_ = 0;
  int32_t* startWaitFlag_ = nullptr;  // valid only during StartDownload
  std::mutex lock_;
  std::condition_variable wake_;
  bool abandon_ = false;  // guarded by lock_
  bool committed_ = false;  // guarded by lock_
  int session_ = 0;       // guarded by lock_
  int request_ = 0;       // guarded by lock_
};

extern DownloadState g_DownloadState;

// What the events read as system values 43 to 48: bytes read, total size (-1
// unknown), bytes per second, seconds since the start, seconds remaining and
// the result. Mirrored from the record once a frame.
extern std::array<int32_t, 6> g_DownloadProgress;

// The HTTP status of the last request: -1 from the moment a worker starts to
// connect until the status is known. System value 51.
extern std::atomic<int32_t> g_LastHttpStatus;

// The proxy of the downloads from "Proxy" and "ProxyPort" of Game.ini (system
// strings 20 and 21): a host name or "NO", and a port. A download uses the
// values in force when it starts.
extern std::string g_Proxy;
extern std::string g_ProxyPort;

// Whether the download of `ticket` still runs: the waiting interpreter goes
// on once it does not.
bool DownloadWaitHolds(int32_t ticket);

// Abandons a running download without a report: the worker is stopped and
// joined, its buffer and temporary file go, the result is -1 at once and the
// waiting event goes on. A worker that has ended already is left to the next
// PollDownload. Nothing happens without a worker.
void AbortDownload();

// Per-frame check of the download, on the main thread: mirrors the progress
// and collects an ended worker (its report on failure, its text into the
// target variable on success).
void PollDownload();

// The downloads' one reset: a running worker is abandoned and every field
// is back at its start.
void ResetNetGlobals();

}  // namespace narv
