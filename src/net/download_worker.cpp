// The download worker: one HTTP exchange on a thread of its own. It reports
// only through the record (the result, the error texts, the received text);
// the main thread collects them once the thread has ended. It never reports
// itself and never uses the main thread's text rings.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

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
// The first allocation for a response; a longer one grows as it arrives.
constexpr size_t kFirstReserve = size_t{4} << 20;
constexpr const char* kContentMark = "<<CONTENT>>";
constexpr const char* kContentEndMark = "<<CONTENT_END>>";

std::string Formatted(const char* key, const std::string& value) {
  return FormatMessageText(LocalizeMessage(key), value.c_str());
}

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

int DownloadState::RunDownload() {
  auto fail = [this] {
    Result = -1;
    return 0;
  };

  if (!NoFile) {
    const std::string first = TempPath;
    for (int n = 0; n <= kTempNameRetries && TempFile <= 0; ++n) {
      const std::string name = n == 0 ? first : first + std::to_string(n);
      // The platform never opens through a link, so a link planted under
      // the name cannot lead the write out of the game folder.
      const intptr_t f = SvcOpenWriteFile(name.c_str(), kSvcWriteTruncate);
      if (f > 0) {
        TempFile = f;
        TempPath = name;
        TempFileCreated = true;
        FileStatus = 0;
      } else {
        FileStatus = static_cast<int32_t>(f < 0 ? f : -1);
      }
    }
    if (TempFile <= 0) {
      ErrorText1 = LocalizeMessage(kDownloadTempFailed);
      ErrorText2 = first;
      ErrorText3 = LocalizeMessage(kDownloadCheckAccess);
      return fail();
    }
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

  g_LastHttpStatus = -1;
  const int mode = ProxyText.empty() ? kSvcHttpProxySystem : ProxyText == "NO" ? kSvcHttpProxyDirect
                                                                                : kSvcHttpProxyNamed;
  const int session = SvcHttpOpen(mode, mode == kSvcHttpProxyNamed ? ProxyText.c_str() : "", kUserAgent);
  if (session <= 0) {
    ErrorText1 = Formatted(kDownloadFailed, FileName);
    ErrorText2 = UrlForReport(Url);
    return fail();
  }
  if (!Publish(&session_, session)) return fail();
  const int request = SvcHttpRequest(session, verb.c_str(), host, port, path, headers.c_str(), body, secure);
  if (request <= 0 || !Publish(&request_, request)) return fail();

  const int status = SvcHttpStatus(request);
  if (status < 0) return fail();
  g_LastHttpStatus = status;
  if (status != 200) return fail();

  const int64_t length = SvcHttpContentLength(request);
  BytesRead = 0;
  const bool sized = length >= 0;
  TotalSize = sized ? static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX - 10)) : kUnknownDownloadSize;
  const int64_t capacity = int64_t{TotalSize} + 10;
  ResponseBuffer.clear();
  ResponseBuffer.reserve(static_cast<size_t>(std::min<int64_t>(capacity, kFirstReserve)));
  Result = 0;

  if (!Pause(500)) return fail();

  char chunk[kChunkSize];
  for (;;) {
    int n = 0;
    const bool ok = SvcHttpRead(request, chunk, kChunkSize, &n);
    // A response longer than it announced is as broken as a cut one.
    if (!ok || n < 0 || (sized && static_cast<int64_t>(ResponseBuffer.size()) + n > capacity)) {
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
    ResponseBuffer.insert(ResponseBuffer.end(), chunk, chunk + n);
  }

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

  if (TargetVariable > 0) {
    const auto nul = std::find(ResponseBuffer.begin(), ResponseBuffer.end(), '\0');
    ResultText.assign(ResponseBuffer.begin(), nul);
    if (ConvertResultText) ResultText = CodePageToUtf8(ResultText.c_str(), LocaleName.c_str());
  }

  const std::string destination = EndsWithSeparator(TargetPath) ? TargetPath + "/" + FileName : TargetPath;
  bool written = true;
  if (!NoFile) {
    const int64_t size = static_cast<int64_t>(ResponseBuffer.size());
    FileStatus = SvcWriteFile(TempFile, ResponseBuffer.data(), size) == size ? 0 : -1;
    if (FileStatus == 0) FileStatus = SvcFlushFile(TempFile) == 0 ? 0 : -1;
    written = FileStatus == 0;
    SvcCloseFile(TempFile);
    TempFile = 0;
  }
  FreeBuffer();
  CloseNetworkHandles();

  if (!Commit()) return fail();
  if (NoFile || TargetVariable == -2) {
    // With -2 the data stays in the temporary file, which is kept.
    if (!NoFile && written) TempFileCreated = false;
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
  // file that may not be written is left as it is.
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
  TempFileCreated = false;
  if (!delivered) {
    ErrorText1 = kDownloadWriteFailed;
    ErrorText2 = destination;
    return fail();
  }
  Result = 1;
  return 0;
}

}  // namespace narv
