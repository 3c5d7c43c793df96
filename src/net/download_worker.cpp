// The download worker: one HTTP exchange on a thread of its own. It reports
// only through the record (the result, the error texts, the received text);
// the main thread collects them once the thread has ended. It never reports
// itself and never uses the main thread's text rings.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "catalogue/message_catalogue.h"
#include "data/text_helpers.h"
#include "net/download.h"
#include "net/download_texts.h"
#include "platform/dx.h"
#include "platform/services_files.h"
#include "platform/services_http.h"

namespace narv {
namespace {

constexpr const char* kUserAgent = "NARV RPG EDITOR";
constexpr int kChunkSize = 4096;
// Numbered names tried for the temporary file after its own name.
constexpr int kTempNameRetries = 9;
// A response without an announced length grows its buffer in steps.
constexpr size_t kUnsizedStep = size_t{1} << 20;
// The received text is converted a piece at a time, so an abandon is
// noticed within one piece.
constexpr size_t kConvertPiece = size_t{1} << 20;
constexpr const char* kContentMark = "<<CONTENT>>";
constexpr const char* kContentEndMark = "<<CONTENT_END>>";

std::string Formatted(const char* key, const std::string& value) {
  return FormatMessageText(LocalizeMessage(key), value.c_str());
}

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

void DownloadJob::MarkEnded() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    if (!abandon_ && endedFlag_) endedFlag_->store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

DownloadJob::Stop DownloadJob::Abandon(int waitMs) {
  std::unique_lock<std::mutex> hold(lock_);
  if (ended_) return Stop::kEnded;
  if (committed_) return Stop::kDelivering;
  abandon_ = true;
  // Closing them makes a request or a read the worker waits in fail at
  // once; the worker leaves the closed handles alone.
  for (int* h : {&request_, &session_}) {
    if (*h > 0) SvcHttpClose(*h);
    *h = 0;
  }
  changed_.notify_all();
  return changed_.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return ended_; }) ? Stop::kEnded
                                                                                              : Stop::kLeftRunning;
}

std::string DownloadJob::MadeTemporary() {
  std::lock_guard<std::mutex> hold(lock_);
  return tempMade_ ? TempPath : std::string();
}

bool DownloadJob::Pause(int ms) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return abandon_; });
  return !abandon_;
}

bool DownloadJob::Publish(int* slot, int handle) {
  std::lock_guard<std::mutex> hold(lock_);
  if (abandon_) {
    SvcHttpClose(handle);
    return false;
  }
  *slot = handle;
  return true;
}

bool DownloadJob::Abandoned() {
  std::lock_guard<std::mutex> hold(lock_);
  return abandon_;
}

bool DownloadJob::Commit() {
  std::lock_guard<std::mutex> hold(lock_);
  committed_ = !abandon_;
  return committed_;
}

void DownloadJob::SetHttpStatus(int32_t status) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!abandon_) g_LastHttpStatus = status;
}

void DownloadJob::CloseNetworkHandles() {
  std::lock_guard<std::mutex> hold(lock_);
  // The request first: it belongs to the session.
  for (int* h : {&request_, &session_}) {
    if (*h > 0) SvcHttpClose(*h);
    *h = 0;
  }
}

void DownloadJob::FreeBuffer() {
  std::vector<char>().swap(responseBuffer_);
  responseFill_ = 0;
}

void DownloadJob::CloseTemporary() {
  if (tempFile_ > 0) SvcCloseFile(tempFile_);
  tempFile_ = 0;
}

// Under the lock, so that an abort either finds the file to delete or keeps
// the worker from making it. The open never waits: a named pipe or another
// entry that is no regular file under the name is refused.
bool DownloadJob::CreateTemporary() {
  const std::string first = TempPath;
  std::lock_guard<std::mutex> hold(lock_);
  for (int n = 0; n <= kTempNameRetries && tempFile_ <= 0 && !abandon_; ++n) {
    const std::string name = n == 0 ? first : first + std::to_string(n);
    // The platform never opens through a link, so a link planted under
    // the name cannot lead the write out of the game folder.
    const intptr_t f = SvcOpenWriteFile(name.c_str(), kSvcWriteTruncate);
    if (f > 0) {
      tempFile_ = f;
      TempPath = name;
      tempMade_ = true;
      FileStatus = 0;
    } else {
      FileStatus = static_cast<int32_t>(f < 0 ? f : -1);
    }
  }
  return tempFile_ > 0;
}

// Each piece is converted into one scratch text and kept at its exact
// size: the pieces together hold no more than the text they make.
bool DownloadJob::ConvertText(std::string_view raw) {
  const int cp = CodePageOfLocale(LocaleName.c_str());
  textParts_.clear();
  std::string scratch;
  size_t at = 0;
  while (at < raw.size()) {
    if (Abandoned()) return false;
    const size_t n = std::min(kConvertPiece, raw.size() - at);
    const std::string_view piece = raw.substr(at, n);
    scratch.clear();
    size_t used = 0;
    // A code page that cannot be converted gives no text, as elsewhere.
    if (!SvcCodePageToUtf8(cp, piece, at + n == raw.size(), &scratch, &used)) {
      textParts_.clear();
      return true;
    }
    // A character cut by the end of the piece begins the next one; a piece
    // with nothing whole in it is taken as it stands.
    if (used == 0) SvcCodePageToUtf8(cp, piece, true, &scratch, &used);
    at += std::max<size_t>(used, 1);
    textParts_.emplace_back(scratch);
  }
  return true;
}

int DownloadJob::RunDownload() {
  auto fail = [this] {
    CloseTemporary();
    FreeBuffer();
    textParts_.clear();
    CloseNetworkHandles();
    Result = -1;
    return 0;
  };

  if (!NoFile && !CreateTemporary()) {
    if (Abandoned()) return fail();
    ErrorText1 = LocalizeMessage(kDownloadTempFailed);
    ErrorText2 = TempPath;
    ErrorText3 = LocalizeMessage(kDownloadCheckAccess);
    return fail();
  }
  char host[kSvcHttpPartSize] = {};
  char path[kSvcHttpPartSize] = {};
  int port = 0;
  bool secure = false;
  // Only http and https split.
  if (!SvcHttpCrackUrl(Url.c_str(), host, path, &port, &secure)) return fail();

  std::string verb = "GET";
  std::string headers = "Accept: */*\r\n\r\n";
  const char* body = nullptr;
  if (IsPost) {
    verb = "POST";
    std::string type = "application/x-www-form-urlencoded";
    const size_t mark = PostText.find(kContentMark);
    const size_t end = mark == std::string::npos ? mark : PostText.find(kContentEndMark, mark);
    if (end != std::string::npos) {
      const size_t from = mark + std::strlen(kContentMark);
      type = PostText.substr(from, end - from);
      // The type is one header value: a line break in it would add headers.
      std::erase_if(type, [](char ch) { return ch == '\r' || ch == '\n'; });
      PostText = PostText.substr(end + std::strlen(kContentEndMark));
    }
    headers = "Content-Type: " + type;
    body = PostText.c_str();
  }

  SetHttpStatus(-1);
  const int mode = ProxyText.empty() ? kSvcHttpProxySystem : ProxyText == "NO" ? kSvcHttpProxyDirect
                                                                                : kSvcHttpProxyNamed;
  const int session = SvcHttpOpen(mode, mode == kSvcHttpProxyNamed ? ProxyText.c_str() : "", kUserAgent);
  if (session <= 0) {
    ErrorText1 = Formatted(kDownloadFailed, FileName);
    ErrorText2 = UrlForReport(Url);
    return fail();
  }
  if (!Publish(&session_, session)) return fail();
  int answered = -1;
  const int request =
      SvcHttpRequest(session, verb.c_str(), host, port, path, headers.c_str(), body, secure, &answered);
  // The server's answer counts even when the request fails after it (a
  // length over the limit, a redirect loop).
  if (answered >= 0) SetHttpStatus(answered);
  if (request <= 0 || !Publish(&request_, request)) return fail();

  const int status = SvcHttpStatus(request);
  if (status < 0) return fail();
  SetHttpStatus(status);
  if (status != 200) return fail();

  const int64_t length = SvcHttpContentLength(request);
  BytesRead = 0;
  const bool sized = length >= 0;
  TotalSize = sized ? static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX - 10)) : kUnknownDownloadSize;
  // One buffer from the announced length; the size limit of the HTTP
  // services bounds it. Without a length it grows as the body comes.
  const size_t capacity = static_cast<size_t>(TotalSize.load()) + 10;
  try {
    responseBuffer_.assign(sized ? capacity : kUnsizedStep, '\0');
  } catch (const std::bad_alloc&) {
    return fail();
  }
  responseFill_ = 0;
  Result = 0;

  if (!Pause(500)) return fail();

  for (;;) {
    if (!sized && responseBuffer_.size() - responseFill_ < static_cast<size_t>(kChunkSize)) {
      try {
        responseBuffer_.resize(responseBuffer_.size() + kUnsizedStep, '\0');
      } catch (const std::bad_alloc&) {
        return fail();
      }
    }
    const size_t room = std::min<size_t>(kChunkSize, responseBuffer_.size() - responseFill_);
    int n = 0;
    bool ok = SvcHttpRead(request, responseBuffer_.data() + responseFill_, static_cast<int>(room), &n);
    // A response longer than it announced is as broken as a cut one: a
    // full buffer that still gets bytes fails.
    if (ok && room == 0) {
      char probe[1];
      ok = SvcHttpRead(request, probe, 1, &n) && n == 0;
    }
    if (!ok || n < 0) {
      if (Abandoned()) return fail();
      ErrorText1 = Formatted(kDownloadInterrupted, FileName);
      return fail();
    }
    BytesRead = static_cast<int32_t>(std::min<int64_t>(int64_t{BytesRead} + n, INT32_MAX));
    const int32_t elapsed = (DxGetTickMs() - StartTick) / 1000;
    ElapsedSeconds = elapsed;
    BytesPerSecond = BytesRead / std::max(elapsed, 1);
    if (TotalSize != kUnknownDownloadSize) {
      RemainingSeconds = (TotalSize - BytesRead) / std::max<int32_t>(BytesPerSecond, 1);
    }
    Result = 0;
    if (n == 0) break;
    responseFill_ += static_cast<size_t>(n);
  }
  CloseNetworkHandles();
  if (Abandoned()) return fail();

  if (!IsLocalhost) {
    // The play time now, from the clock: the main thread advances the
    // game's own count meanwhile.
    const int32_t now = StartPlaySeconds + (DxGetTickMs() - StartTick) / 1000;
    static constexpr int kWaits[7] = {0, 100, 100, 0, 300, 400, 500};
    if (!Pause(900)) return fail();
    for (int slot : {1, 2, 4, 5, 6}) {
      if (StartHistory[slot] >= now - 30 && !Pause(kWaits[slot])) return fail();
    }
  }

  const std::string_view received(responseBuffer_.data(), responseFill_);
  const std::string_view text = received.substr(0, received.find('\0'));
  if (TargetVariable > 0 && ConvertResultText && !ConvertText(text)) return fail();

  const std::string destination = EndsWithSeparator(TargetPath) ? TargetPath + "/" + FileName : TargetPath;
  bool written = true;
  if (!NoFile) {
    if (Abandoned()) return fail();
    const int64_t size = static_cast<int64_t>(received.size());
    FileStatus = SvcWriteFile(tempFile_, received.data(), size) == size ? 0 : -1;
    if (FileStatus == 0) FileStatus = SvcFlushFile(tempFile_) == 0 ? 0 : -1;
    written = FileStatus == 0;
    CloseTemporary();
  }
  if (TargetVariable > 0) {
    if (ConvertResultText) {
      FreeBuffer();
      size_t total = 0;
      for (const std::string& part : textParts_) total += part.size();
      ResultText.reserve(total);
      for (std::string& part : textParts_) {
        ResultText += part;
        std::string().swap(part);
      }
      textParts_.clear();
    } else {
      ResultText.assign(text);
    }
  }
  FreeBuffer();

  if (!Commit()) return fail();
  auto kept = [this] {
    std::lock_guard<std::mutex> hold(lock_);
    tempMade_ = false;
  };
  if (NoFile || TargetVariable == -2) {
    // With -2 the data stays in the temporary file, which is kept.
    if (!NoFile && written) kept();
    if (!written) {
      ErrorText1 = kDownloadWriteFailed;
      ErrorText2 = TempPath;
      return fail();
    }
    Result = 1;
    return 0;
  }
  // The target may have become a link out of the game folder since the
  // start; the file replaces the entry, never what a link points to, and a
  // file that may not be written (a named pipe or a device among them) is
  // left as it is.
  const std::string inside = destination.substr(std::min(GameFolder.size(), destination.size()));
  const bool mayWrite = SvcPathStaysInside(GameFolder.c_str(), inside.c_str()) &&
                        (!SvcPathExists(destination.c_str()) || [&] {
                          const intptr_t f = SvcOpenWriteFile(destination.c_str(), kSvcWriteAppend);
                          if (f <= 0) return false;
                          SvcCloseFile(f);
                          return true;
                        }());
  const bool delivered = written && mayWrite && SvcRenameFile(TempPath.c_str(), destination.c_str(), true);
  if (!delivered) SvcDeleteFile(TempPath.c_str());
  kept();
  if (!delivered) {
    ErrorText1 = kDownloadWriteFailed;
    ErrorText2 = destination;
    return fail();
  }
  Result = 1;
  return 0;
}

}  // namespace narv
