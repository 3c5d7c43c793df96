// HTTP downloads on a worker thread: one download at a time fetches a URL
// into a file of the game folder or into a string variable while the game
// goes on. The main thread starts it, polls it once a frame and can abandon
// it at any time; the worker shares the record with it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace narv {

// The length shown while the server announced none (not a real size).
constexpr int32_t kUnknownDownloadSize = 100'000'000;

// The longest an abort waits for a running worker to let go. A worker that
// takes longer (a write to a slow disk, a server that answers no close) is
// left to end by itself: it owns everything it still touches, and nothing
// it does afterwards reaches the game.
constexpr int kAbandonWaitMs = 200;

// What one download's worker works with: its copy of the request, its
// progress, its buffer and temporary file, and its results. The record and
// the worker's thread share it; an abandoned worker keeps its share alone.
class DownloadJob {
 public:
  // The request, filled on the main thread before the thread starts and
  // never changed while it runs.
  std::string Url;
  std::string PostText;
  std::string TempPath;  // the worker appends the number of a retry
  std::string TargetPath;
  std::string FileName;
  std::string GameFolder;
  std::string ProxyText;   // "NO", empty (the system's settings) or "host:port"
  std::string LocaleName;  // the code page the received text is converted from
  bool NoFile = false;
  bool IsPost = false;
  bool ConvertResultText = false;
  bool IsLocalhost = false;
  int32_t TargetVariable = 0;
  int32_t StartTick = 0;
  int32_t StartPlaySeconds = 0;
  std::array<int32_t, 7> StartHistory{};

  // Written by the worker while the main thread reads them every frame.
  std::atomic<int32_t> Result{0};
  std::atomic<int32_t> BytesRead{0};
  std::atomic<int32_t> TotalSize{0};
  std::atomic<int32_t> BytesPerSecond{0};
  std::atomic<int32_t> ElapsedSeconds{0};
  std::atomic<int32_t> RemainingSeconds{0};

  // The worker's own until it has ended; then the main thread's.
  int32_t FileStatus = 0;  // 0 success, negative: the last operation on the temporary file failed
  std::string ErrorText1;
  std::string ErrorText2;
  std::string ErrorText3;
  std::string ResultText;

  // The exchange itself, on the worker thread; 0 in every case.
  int RunDownload();

  // Where the worker says that it has ended (its last act), unless the
  // download was abandoned first.
  void ReportEndTo(std::atomic<bool>* ended) { endedFlag_ = ended; }
  void MarkEnded();

  enum class Stop { kEnded, kDelivering, kLeftRunning };
  // On the main thread: abandons the download. Its network work fails at
  // once and its waits end; the call waits up to `waitMs` for the worker to
  // end. A worker that has passed its point of no return is left to
  // deliver (kDelivering, nothing abandoned).
  Stop Abandon(int waitMs);
  // The temporary file the worker made, "" while it has made none (or has
  // delivered or removed it). Meant for after the worker ended or was
  // abandoned.
  std::string MadeTemporary();

 private:
  bool Pause(int ms);
  bool Publish(int* slot, int handle);
  void CloseNetworkHandles();
  bool Abandoned();
  bool Commit();
  // The game's last HTTP status, unless the download was abandoned.
  void SetHttpStatus(int32_t status);
  bool CreateTemporary();
  void CloseTemporary();
  void FreeBuffer();
  bool ConvertText(std::string_view raw);

  std::vector<char> responseBuffer_;
  size_t responseFill_ = 0;
  intptr_t tempFile_ = 0;  // open for writing while above 0
  std::vector<std::string> textParts_;

  std::mutex lock_;
  std::condition_variable changed_;
  bool abandon_ = false;     // guarded by lock_
  bool committed_ = false;   // guarded by lock_
  bool ended_ = false;       // guarded by lock_
  bool tempMade_ = false;    // guarded by lock_
  int session_ = 0;          // guarded by lock_
  int request_ = 0;          // guarded by lock_
  std::atomic<bool>* endedFlag_ = nullptr;  // guarded by lock_
};

class DownloadState {
 public:
  DownloadState();
  // Abandons a running worker, waiting for it no longer than an abort does.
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

  // The ticket StartDownload handed out last; while Busy, that download's.
  int32_t Ticket() const { return ticket_; }

  bool Busy = false;
  bool IsPost = false;
  std::string FileName;
  bool NoFile = false;
  // Mirrored from the worker's figures once a frame, and set by the ends.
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
  std::string ErrorText1;
  std::string ErrorText2;
  std::string ErrorText3;

  // The worker's thread, and whether it has come to its end (its last act).
  std::thread Thread;
  std::atomic<bool> ThreadEnded{false};

  // Abandons a running worker (see DownloadJob::Abandon); the thread is
  // joined when it ended in time and let go otherwise. True when the
  // download was abandoned, false without a worker or when it delivers.
  bool StopWorker();
  // Joins a worker that has ended, and takes over what it left.
  void JoinEndedWorker();
  // Releases what the download holds: the temporary file it made (deleted
  // unless no file was asked for) and the worker's share.
  void ReleaseHeld();
  // Copies the worker's figures into the record.
  void MirrorProgress();
  // The running or ended download's share of the worker; null when idle.
  DownloadJob* Job() { return job_.get(); }

 private:
  void ReleaseWaitFlag();

  int32_t ticket_ = 0;
  int32_t* startWaitFlag_ = nullptr;  // valid only during StartDownload
  std::shared_ptr<DownloadJob> job_;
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

// Abandons a running download without a report, within kAbandonWaitMs:
// the worker is stopped, its temporary file goes, the result is -1 at once
// and the waiting event goes on. A worker that has ended already, or is
// delivering its file, is left to the next PollDownload. Nothing happens
// without a worker.
void AbortDownload();

// Per-frame check of the download, on the main thread: mirrors the progress
// and collects an ended worker (its report on failure, its text into the
// target variable on success).
void PollDownload();

// The downloads' one reset: a running worker is abandoned and every field
// is back at its start.
void ResetNetGlobals();

}  // namespace narv
