#include "net/download.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/data_report.h"
#include "data/path_helpers.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "net/download_texts.h"
#include "platform/dx.h"
#include "platform/services_files.h"
#include "platform/services_http.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {

DownloadState g_DownloadState;
// As a fresh record mirrors: no download yet, result -1.
constexpr std::array<int32_t, 6> kNoProgress = {0, 0, 0, 0, 0, -1};
std::array<int32_t, 6> g_DownloadProgress = kNoProgress;
std::atomic<int32_t> g_LastHttpStatus{-1};
std::string g_Proxy;
std::string g_ProxyPort;

namespace {

constexpr int32_t kNoStart = -100;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string CollapseDoubleSlashes(std::string path) {
  for (size_t at; (at = path.find("//")) != std::string::npos;) path.erase(at, 1);
  return path;
}

// The name after the last "/" of the URL (its query cut off already);
// "index.htm" when that "/" ends it, or when the URL is at most one
// character long; empty when no "/" follows its first character.
std::string FileNameOf(const std::string& u) {
  const size_t slash = u.size() > 1 ? u.find_last_of('/') : std::string::npos;
  if (slash == std::string::npos || slash == 0) return u.size() <= 1 ? "index.htm" : "";
  return slash + 1 == u.size() ? "index.htm" : u.substr(slash + 1);
}

// A name taken from the URL becomes a file of the game folder: one that
// could name another folder ("\\" separates folders too, "." and "..") or
// a drive is none.
bool IsPlainFileName(const std::string& name) {
  return name != "." && name != ".." && name.find_first_of("\\:") == std::string::npos;
}

void WaitIfRecent(const std::array<int32_t, 7>& history, int32_t now, const std::array<int, 7>& waits,
                  void (*wait)(int)) {
  for (int slot : {1, 2, 4, 5, 6}) {
    if (history[slot] >= now - 30) wait(waits[slot]);
  }
}

// The thread holds its own share of the job: an abandoned record may let
// go of it while the worker still runs.
void DownloadThreadMain(std::shared_ptr<DownloadJob> job) {
  job->RunDownload();
  job->MarkEnded();
}

}  // namespace

std::string UrlForReport(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = std::min(url.find_first_of("/?#", from), url.size());
  const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < from || at >= end) return url;
  return url.substr(0, from) + "***" + url.substr(at);
}

DownloadState::DownloadState() { StartHistory.fill(kNoStart); }

DownloadState::~DownloadState() {
  if (!StopWorker()) JoinEndedWorker();
}

bool DownloadState::StartDownload(const char* url, const char* targetPath, bool noFile, int32_t targetVariable,
                                  int32_t* waitFlag, bool isPost, const char* postText, bool convertResultText) {
  if (Busy) return false;
  // A worker that ended but was never collected (a reset came first) lets go
  // of its thread now.
  JoinEndedWorker();
  Busy = true;
  ticket_ = ticket_ >= INT32_MAX - 1 ? 1 : ticket_ + 1;
  startWaitFlag_ = waitFlag;
  if (waitFlag) *waitFlag = ticket_;
  NoFile = noFile;
  Url = url ? url : "";
  IsPost = isPost;
  PostText = postText ? postText : "";
  ConvertResultText = convertResultText;
  IsLocalhost = StartsWith(Url, "http://localhost:") || StartsWith(Url, "https://localhost:") ||
                StartsWith(Url, "http://localhost/") || StartsWith(Url, "https://localhost/");
  // Nothing of this download is on disk yet: a refusal deletes nothing.
  job_.reset();

  const std::string u = Url.substr(0, Url.find('?'));
  const std::string t = targetPath ? targetPath : "";
  const std::string exe = GetExeFolder();
  if (t.find(':') != std::string::npos || t.find("..") != std::string::npos ||
      !SvcPathStaysInside(exe.c_str(), t.c_str())) {
    if (g_RunSettings.testPlay != 0) {
      FailDownload(LocalizeMessage(kDownloadPathRefused), LocalizeMessage(kDownloadOutsideGameFolder),
                   FormatEventLocation());
    } else {
      FailDownload();
    }
    startWaitFlag_ = nullptr;
    return true;
  }
  const std::string name = FileNameOf(u);
  if (name.empty() || !IsPlainFileName(name)) {
    FailDownload(LocalizeMessage(kDownloadNoFileName), "URL : " + UrlForReport(Url));
    startWaitFlag_ = nullptr;
    return true;
  }
  FileName = name;
  if (t.size() > 1) {
    std::string folders = t;
    std::replace(folders.begin(), folders.end(), '\\', '/');
    CreateFolderPath(folders, exe);
  }
  TargetPath = CollapseDoubleSlashes(exe + t);
  GameFolder = exe;
  TargetVariable = targetVariable;
  StartTick = DxGetTickMs();
  BytesPerSecond = 0;
  // What the worker reads of the game is copied for it here, on the main
  // thread, so events may change it while the download runs.
  std::string proxy = g_Proxy == "NO" ? "NO" : g_Proxy.empty() ? "" : g_Proxy + ":" + g_ProxyPort;
  std::string locale = CurrentLocaleName();
  const int32_t startPlay = g_SystemState.playTimeSeconds;

  if (!IsLocalhost) {
    const int32_t now = startPlay;
    std::copy_backward(StartHistory.begin(), StartHistory.end() - 1, StartHistory.end());
    StartHistory[0] = now;
    WaitIfRecent(StartHistory, now, {0, 200, 200, 0, 1000, 1000, 1000}, [](int ms) { DxWait(ms); });
  }

  TempPath = GameFolder + FileName + "_tmp";
  Result = 0;
  ErrorText1.clear();
  ErrorText2.clear();
  ErrorText3.clear();
  ThreadEnded.store(false);
  auto job = std::make_shared<DownloadJob>();
  job->Url = Url;
  job->PostText = PostText;
  job->TempPath = TempPath;
  job->TargetPath = TargetPath;
  job->FileName = FileName;
  job->GameFolder = GameFolder;
  job->ProxyText = std::move(proxy);
  job->LocaleName = std::move(locale);
  job->NoFile = NoFile;
  job->IsPost = IsPost;
  job->ConvertResultText = ConvertResultText;
  job->IsLocalhost = IsLocalhost;
  job->TargetVariable = TargetVariable;
  job->StartTick = StartTick;
  job->StartPlaySeconds = startPlay;
  job->StartHistory = StartHistory;
  // Until the worker announces its own, the figures stay as they were.
  job->BytesRead = BytesRead.load();
  job->TotalSize = TotalSize.load();
  job->ElapsedSeconds = ElapsedSeconds.load();
  job->RemainingSeconds = RemainingSeconds.load();
  job->ReportEndTo(&ThreadEnded);
  job_ = job;
  try {
    Thread = std::thread(&DownloadThreadMain, std::move(job));
  } catch (const std::system_error&) {
    // Without a worker the record must not stay busy: the waiting event
    // would never go on.
    FailDownload(FormatMessageText(LocalizeMessage(kDownloadFailed), FileName.c_str()), UrlForReport(Url));
  }
  startWaitFlag_ = nullptr;
  return true;
}

void DownloadState::ReleaseHeld() {
  if (job_ && !NoFile) {
    const std::string temp = job_->MadeTemporary();
    if (!temp.empty()) SvcDeleteFile(temp.c_str());
  }
  job_.reset();
}

void DownloadState::MirrorProgress() {
  if (!job_) return;
  BytesRead = job_->BytesRead.load();
  TotalSize = job_->TotalSize.load();
  BytesPerSecond = job_->BytesPerSecond.load();
  ElapsedSeconds = job_->ElapsedSeconds.load();
  RemainingSeconds = job_->RemainingSeconds.load();
  Result = job_->Result.load();
}

void DownloadState::ReleaseWaitFlag() {
  // A waiting interpreter checks the ticket itself (DownloadWaitHolds); only
  // the caller of a refused start still holds its flag.
  if (startWaitFlag_) *startWaitFlag_ = 0;
  startWaitFlag_ = nullptr;
}

void DownloadState::FailDownload(const std::string& text1, const std::string& text2, const std::string& text3) {
  if (!text1.empty() || !text2.empty() || !text3.empty()) ReportError(true, text1, text2, text3);
  ReleaseHeld();
  TotalSize = -1;
  BytesRead = -1;
  Result = -1;
  Busy = false;
  ReleaseWaitFlag();
}

bool DownloadState::StopWorker() {
  if (!Thread.joinable()) return false;
  const DownloadJob::Stop stop = job_ ? job_->Abandon(kAbandonWaitMs) : DownloadJob::Stop::kEnded;
  if (stop == DownloadJob::Stop::kDelivering) return false;
  if (stop == DownloadJob::Stop::kEnded) {
    Thread.join();
  } else {
    // Still running past the bound: the thread holds its own share of the
    // job and ends by itself.
    Thread.detach();
  }
  return true;
}

void DownloadState::JoinEndedWorker() {
  if (Thread.joinable()) Thread.join();
}

bool DownloadWaitHolds(int32_t ticket) { return g_DownloadState.Busy && ticket == g_DownloadState.Ticket(); }

void PollDownload() {
  DownloadState& d = g_DownloadState;
  if (d.Busy) d.MirrorProgress();
  const int32_t total = d.TotalSize;
  g_DownloadProgress = {d.BytesRead, total == kUnknownDownloadSize ? -1 : total, d.BytesPerSecond,
                        d.ElapsedSeconds, d.RemainingSeconds, d.Result};
  if (!d.Busy) return;
  if (!d.ThreadEnded.load(std::memory_order_acquire)) return;
  d.JoinEndedWorker();
  if (!d.Job()) {
    d.FailDownload();
    return;
  }
  d.MirrorProgress();
  DownloadJob& job = *d.Job();
  d.TempPath = job.TempPath;
  if (d.Result != 1) {
    // Copies: the record is reset under the report.
    d.ErrorText1 = job.ErrorText1;
    d.ErrorText2 = job.ErrorText2;
    d.ErrorText3 = job.ErrorText3;
    const std::string t1 = d.ErrorText1, t2 = d.ErrorText2, t3 = d.ErrorText3;
    d.FailDownload(t1, t2, t3);
    return;
  }
  if (d.TargetVariable > 0) g_VariableStore.WriteString(d.TargetVariable, nullptr, job.ResultText);
  d.ReleaseHeld();
  d.Busy = false;
}

void AbortDownload() {
  DownloadState& d = g_DownloadState;
  if (!d.Thread.joinable()) return;
  // A worker that has ended, or one that is delivering its result, is
  // collected by the next PollDownload as usual.
  if (d.ThreadEnded.load(std::memory_order_acquire)) return;
  if (!d.StopWorker()) return;
  d.ReleaseHeld();
  d.TotalSize = -1;
  d.BytesRead = -1;
  d.Result = -1;
  d.Busy = false;
  g_DownloadProgress[5] = -1;
}

void ResetNetGlobals() {
  AbortDownload();
  DownloadState& d = g_DownloadState;
  d.JoinEndedWorker();
  d.ReleaseHeld();
  d.Busy = false;
  d.IsPost = d.NoFile = d.ConvertResultText = d.IsLocalhost = false;
  d.Result = -1;
  d.BytesRead = d.TotalSize = d.BytesPerSecond = d.ElapsedSeconds = d.RemainingSeconds = 0;
  d.StartTick = d.TargetVariable = 0;
  d.StartHistory.fill(kNoStart);
  for (std::string* s : {&d.FileName, &d.TargetPath, &d.Url, &d.GameFolder, &d.TempPath, &d.PostText,
                         &d.ErrorText1, &d.ErrorText2, &d.ErrorText3}) {
    s->clear();
  }
  g_DownloadProgress = kNoProgress;
  g_LastHttpStatus = -1;
  g_Proxy.clear();
  g_ProxyPort.clear();
}

}  // namespace narv
