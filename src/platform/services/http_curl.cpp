// The HTTP services on libcurl. Each request owns one easy handle inside a
// multi handle of its own, driven only from the thread that calls in: the
// request waits in curl_multi_poll, so a close from another thread sets the
// cancel flag and wakes that wait, and the pending call fails at once. The
// table hands out shared references: whichever thread lets go last frees
// curl's handles.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/handles.h"
#include "platform/dx.h"
#include "platform/services/curl_api.h"
#include "platform/services_http.h"
#include "platform/testing.h"

namespace narv::platform {
namespace {

constexpr int kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 30;
// A transfer slower than one byte a second for this long has stalled.
constexpr long kStallSeconds = 60;
// The longest a wait in curl lasts before the cancel flag is looked at again,
// in case a wake-up is lost.
constexpr int kPollMs = 250;
// Received bytes held for the reader before the transfer pauses.
constexpr size_t kBufferHighWater = 256 * 1024;

std::atomic<int> g_liveRequests{0};

// False when libcurl cannot be loaded.
bool InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (LoadCurl()) Curl().curl_global_init(CURL_GLOBAL_DEFAULT);
  });
  return LoadCurl() != nullptr;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// -1 unless the text is a plain decimal number.
int64_t ParseLength(std::string_view s) {
  s = Trim(s);
  if (s.empty() || s.size() > 18) return -1;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

struct Request;

struct Session {
  int proxyMode = kSvcHttpProxySystem;
  std::string proxy;
  std::string userAgent;
  int64_t maxBytes = 0;
  std::atomic<bool> closed{false};
  std::mutex requestsMutex;
  std::vector<std::weak_ptr<Request>> requests;

  void Close();
};

struct Request {
  std::shared_ptr<Session> session;
  std::atomic<bool> closed{false};
  // One caller at a time drives the transfer; a closer never takes it.
  std::mutex use;

  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::string logName;  // host and path without the query, for the log

  std::string buffer;  // body bytes received, not yet handed out, from `taken`
  size_t taken = 0;
  bool paused = false;

  // The response as the header lines describe it; a block ends at the blank
  // line, and the block that is no redirect and no interim answer is final.
  int blockStatus = -1;
  int64_t blockLength = -1;
  bool blockRedirects = false;
  bool headersDone = false;
  int status = -1;
  int64_t contentLength = -1;
  // The status of the last answer whose status line came (interim ones
  // aside), kept for the caller when the request fails after it.
  int lastStatus = -1;

  int64_t received = 0;
  bool tooBig = false;
  bool done = false;
  CURLcode result = CURLE_OK;

  Request() { ++g_liveRequests; }
  ~Request() {
    if (multi && easy) Curl().curl_multi_remove_handle(multi, easy);
    if (easy) Curl().curl_easy_cleanup(easy);
    if (multi) Curl().curl_multi_cleanup(multi);
    if (headerList) Curl().curl_slist_free_all(headerList);
    --g_liveRequests;
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  bool Cancelled() const { return closed.load() || session->closed.load(); }
  void Wake() { Curl().curl_multi_wakeup(multi); }
  size_t Available() const { return buffer.size() - taken; }
  bool TooBig() const { return tooBig || result == CURLE_FILESIZE_EXCEEDED; }
  bool Failed() const { return tooBig || result != CURLE_OK; }
};

void Session::Close() {
  closed = true;
  std::lock_guard<std::mutex> lock(requestsMutex);
  for (auto& weak : requests) {
    if (auto r = weak.lock()) r->Wake();
  }
  requests.clear();
}

struct Entry {
  std::shared_ptr<Session> session;
  std::shared_ptr<Request> request;
};

std::mutex g_tableMutex;
HandleTable<Entry>& Table() {
  static HandleTable<Entry> table(kKindHttp, 1024);
  return table;
}

Entry Lookup(int h) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  const Entry* e = Table().Get(h);
  return e ? *e : Entry{};
}

void Log(const Request& r, const char* what) {
  std::string line = "http: " + r.logName + ": " + what;
  if (r.error[0]) line += std::string(" (") + r.error + ")";
  line += "\n";
  DxLogWrite(line.c_str());
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<Request*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (StartsWithNoCase(line, "HTTP/")) {
    r.blockStatus = -1;
    r.blockLength = -1;
    r.blockRedirects = false;
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::string_view code = line.substr(space + 1, 3);
      const int64_t v = ParseLength(code);
      if (v >= 100 && v <= 999) r.blockStatus = static_cast<int>(v);
      if (v >= 200 && v <= 999) r.lastStatus = static_cast<int>(v);
    }
    return size * count;
  }
  if (line.empty()) {
    const int code = r.blockStatus;
    const bool interim = code < 200;
    const bool redirect = code >= 300 && code < 400 && r.blockRedirects;
    if (!interim && !redirect) {
      r.status = code;
      r.contentLength = r.blockLength;
      if (r.contentLength > r.session->maxBytes) {
        r.tooBig = true;
        return 0;  // fails the transfer
      }
      r.headersDone = true;
    }
    return size * count;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (EqualsNoCase(name, "location") && !value.empty()) r.blockRedirects = true;
  if (EqualsNoCase(name, "content-length")) r.blockLength = ParseLength(value);
  if (EqualsNoCase(name, "transfer-encoding") && value.find("chunked") != std::string_view::npos) {
    r.blockLength = -1;
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<Request*>(user);
  const size_t n = size * count;
  if (r.Available() >= kBufferHighWater) {
    r.paused = true;
    return CURL_WRITEFUNC_PAUSE;  // curl hands the same bytes again on resume
  }
  if (r.received + static_cast<int64_t>(n) > r.session->maxBytes) {
    r.tooBig = true;
    return 0;
  }
  if (r.taken > 0 && r.taken >= r.buffer.size() / 2) {
    r.buffer.erase(0, r.taken);
    r.taken = 0;
  }
  r.buffer.append(data, n);
  r.received += static_cast<int64_t>(n);
  return n;
}

void CollectDone(Request& r) {
  int left = 0;
  while (CURLMsg* msg = Curl().curl_multi_info_read(r.multi, &left)) {
    if (msg->msg == CURLMSG_DONE) {
      r.done = true;
      r.result = msg->data.result;
    }
  }
}

// Drives the transfer until `ready` holds or it ends. False when the request
// or its session was closed meanwhile.
template <class Ready>
bool Pump(Request& r, Ready ready) {
  while (!ready() && !r.done) {
    if (r.Cancelled()) return false;
    int running = 0;
    if (Curl().curl_multi_perform(r.multi, &running) != CURLM_OK) {
      r.done = true;
      r.result = CURLE_FAILED_INIT;
      break;
    }
    CollectDone(r);
    if (ready() || r.done) break;
    if (r.Cancelled()) return false;
    if (Curl().curl_multi_poll(r.multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
      r.done = true;
      r.result = CURLE_FAILED_INIT;
    }
  }
  return !r.Cancelled();
}

void Resume(Request& r) {
  if (r.paused && r.Available() < kBufferHighWater / 2) {
    r.paused = false;
    Curl().curl_easy_pause(r.easy, CURLPAUSE_CONT);
  }
}

// The path as curl takes it: every control byte, space and byte above 0x7E
// percent-encoded, everything else (an existing "%XX" too) left as written.
std::string EncodePath(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  if (path.empty() || path.front() != '/') out += '/';
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool ValidHost(std::string_view host) {
  if (host.empty() || host.size() >= static_cast<size_t>(kSvcHttpPartSize)) return false;
  for (unsigned char c : host) {
    if (c <= 0x20 || c == 0x7F || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\') return false;
  }
  return true;
}

bool ApplyHeaders(Request& r, const char* headers) {
  std::string_view rest = headers ? headers : "";
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line).empty()) continue;
    curl_slist* next = Curl().curl_slist_append(r.headerList, std::string(line).c_str());
    if (!next) return false;
    r.headerList = next;
  }
  // No "Expect: 100-continue" wait before a body.
  curl_slist* next = Curl().curl_slist_append(r.headerList, "Expect:");
  if (!next) return false;
  r.headerList = next;
  return true;
}

bool Configure(Request& r, const Session& s, bool post, const std::string& url, const char* body) {
  CURL* e = r.easy;
  bool ok = true;
  auto set = [&](CURLcode c) { ok = ok && c == CURLE_OK; };
  set(Curl().curl_easy_setopt(e, CURLOPT_URL, url.c_str()));
  set(Curl().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r.error));
  set(Curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  set(Curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(Curl().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(Curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
  set(Curl().curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects)));
  set(Curl().curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  set(Curl().curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  set(Curl().curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds));
  set(Curl().curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L));
  set(Curl().curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds));
  set(Curl().curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.maxBytes)));
  set(Curl().curl_easy_setopt(e, CURLOPT_USERAGENT, s.userAgent.c_str()));
  set(Curl().curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader));
  set(Curl().curl_easy_setopt(e, CURLOPT_HEADERDATA, &r));
  set(Curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody));
  set(Curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, &r));
  switch (s.proxyMode) {
    case kSvcHttpProxyDirect:
      set(Curl().curl_easy_setopt(e, CURLOPT_PROXY, ""));
      set(Curl().curl_easy_setopt(e, CURLOPT_NOPROXY, "*"));
      break;
    case kSvcHttpProxyNamed:
      set(Curl().curl_easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str()));
      break;
    default:
      break;  // curl reads the proxy environment itself
  }
  if (post) {
    const char* b = body ? body : "";
    set(Curl().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(std::strlen(b))));
    set(Curl().curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, b));
  } else {
    set(Curl().curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
  }
  set(Curl().curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList));
  return ok;
}

int AddEntry(Entry e) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  return Table().Add(std::move(e));
}

}  // namespace
}  // namespace narv::platform

using namespace narv::platform;

bool SvcHttpCrackUrl(const char* url, char* host, char* path, int* port, bool* secure) noexcept {
  if (host) host[0] = '\0';
  if (path) path[0] = '\0';
  if (!url || !host || !path || !port || !secure) return false;
  std::string_view u(url);
  bool https;
  if (StartsWithNoCase(u, "http://")) {
    https = false;
    u.remove_prefix(7);
  } else if (StartsWithNoCase(u, "https://")) {
    https = true;
    u.remove_prefix(8);
  } else {
    return false;
  }
  const size_t authorityEnd = u.find_first_of("/?#");
  std::string_view authority = u.substr(0, authorityEnd);
  std::string_view rest = authorityEnd == std::string_view::npos ? std::string_view() : u.substr(authorityEnd);
  // A user name and password are not part of the host; they are never sent.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view hostPart;
  std::string_view portPart;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    hostPart = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      portPart = after.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    hostPart = authority.substr(0, colon);
    if (colon != std::string_view::npos) portPart = authority.substr(colon + 1);
  }
  if (!ValidHost(hostPart)) return false;
  int portValue = https ? 443 : 80;
  if (!portPart.empty()) {
    const int64_t v = ParseLength(portPart);
    if (v < 1 || v > 65535 || portPart.size() > 5) return false;
    portValue = static_cast<int>(v);
  }
  // The fragment stays with the client.
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::string p;
  if (rest.empty() || rest.front() != '/') p = "/";
  p.append(rest);
  if (p.size() >= static_cast<size_t>(kSvcHttpPartSize)) return false;
  for (unsigned char c : p) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  std::memcpy(host, hostPart.data(), hostPart.size());
  host[hostPart.size()] = '\0';
  std::memcpy(path, p.data(), p.size() + 1);
  *port = portValue;
  *secure = https;
  return true;
}

int SvcHttpOpen(int proxyMode, const char* proxy, const char* userAgent) noexcept {
  if (proxyMode != kSvcHttpProxySystem && proxyMode != kSvcHttpProxyNamed && proxyMode != kSvcHttpProxyDirect) {
    return -1;
  }
  try {
    if (!InitCurlOnce()) return -1;
    auto s = std::make_shared<Session>();
    s->proxyMode = proxyMode;
    if (proxyMode == kSvcHttpProxyNamed) {
      std::string p = proxy ? proxy : "";
      // "host:" names no port: the proxy's default one.
      if (!p.empty() && p.back() == ':') p.pop_back();
      if (p.empty() || p.front() == ':') return -1;
      s->proxy = std::move(p);
    }
    s->userAgent = userAgent ? userAgent : "";
    s->maxBytes = ReadEnvConfig().httpMaxResponseBytes;
    return AddEntry(Entry{std::move(s), nullptr});
  } catch (...) {
    return -1;
  }
}

int SvcHttpRequest(int session, const char* verb, const char* host, int port, const char* path,
                   const char* headers, const char* body, bool secure, int* status) noexcept {
  if (status) *status = -1;
  std::shared_ptr<Request> seen;
  // Whatever ends the request, the caller learns the last status the
  // server answered with.
  struct Report {
    std::shared_ptr<Request>& r;
    int* out;
    ~Report() {
      if (out && r) *out = r->lastStatus;
    }
  } report{seen, status};
  try {
    Entry owner = Lookup(session);
    if (!owner.session || owner.session->closed) return -1;
    if (!verb || !host || !ValidHost(host) || port < 1 || port > 65535) return -1;
    const bool post = EqualsNoCase(verb, "POST");
    if (!post && !EqualsNoCase(verb, "GET")) return -1;
    std::string_view pathText = path ? path : "/";
    if (pathText.size() >= static_cast<size_t>(kSvcHttpPartSize)) return -1;
    for (unsigned char c : pathText) {
      if (c < 0x20 || c == 0x7F) return -1;
    }

    auto r = std::make_shared<Request>();
    seen = r;
    r->session = owner.session;
    const std::string_view h(host);
    const std::string hostText = h.find(':') != std::string_view::npos ? "[" + std::string(h) + "]" : std::string(h);
    const std::string encoded = EncodePath(pathText);
    r->logName = std::string(post ? "POST " : "GET ") + hostText + ":" + std::to_string(port) +
                 encoded.substr(0, encoded.find('?'));
    const std::string url = std::string(secure ? "https://" : "http://") + hostText + ":" + std::to_string(port) + encoded;

    r->multi = Curl().curl_multi_init();
    r->easy = Curl().curl_easy_init();
    if (!r->multi || !r->easy) return -1;
    if (!ApplyHeaders(*r, headers) || !Configure(*r, *owner.session, post, url, body)) {
      Log(*r, "the request could not be prepared");
      return -1;
    }
    if (Curl().curl_multi_add_handle(r->multi, r->easy) != CURLM_OK) return -1;
    {
      std::lock_guard<std::mutex> lock(owner.session->requestsMutex);
      auto& list = owner.session->requests;
      list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
      list.push_back(r);
    }
    // A close of the session between the first test and the registration
    // above would have found no request to wake.
    if (owner.session->closed) return -1;

    std::lock_guard<std::mutex> use(r->use);
    if (!Pump(*r, [&] { return r->headersDone; })) {
      Log(*r, "closed while waiting for the response");
      return -1;
    }
    if (!r->headersDone) {
      // An answer curl did not follow (a redirect it was not asked to
      // take) is the final one when the transfer itself went well.
      if (r->done && r->result == CURLE_OK && r->blockStatus > 0) {
        r->status = r->blockStatus;
        r->contentLength = r->blockLength;
        r->headersDone = true;
      } else {
        Log(*r, r->TooBig() ? "the response is larger than the size limit" : "no response");
        return -1;
      }
    }
    return AddEntry(Entry{nullptr, std::move(r)});
  } catch (...) {
    return -1;
  }
}

int SvcHttpStatus(int request) noexcept {
  try {
    Entry e = Lookup(request);
    if (!e.request) return -1;
    return e.request->status;  // fixed before the handle was given out
  } catch (...) {
    return -1;
  }
}

int64_t SvcHttpContentLength(int request) noexcept {
  try {
    Entry e = Lookup(request);
    if (!e.request) return -1;
    return e.request->contentLength;  // fixed before the handle was given out
  } catch (...) {
    return -1;
  }
}

bool SvcHttpRead(int request, void* buf, int size, int* n) noexcept {
  if (n) *n = 0;
  if (!buf || !n || size <= 0) return false;
  try {
    Entry e = Lookup(request);
    if (!e.request) return false;
    Request& r = *e.request;
    std::lock_guard<std::mutex> use(r.use);
    if (r.Cancelled()) return false;
    Resume(r);
    if (!Pump(r, [&] { return r.Available() > 0; })) {
      Log(r, "closed during a read");
      return false;
    }
    if (r.Available() > 0) {
      const size_t count = std::min(r.Available(), static_cast<size_t>(size));
      std::memcpy(buf, r.buffer.data() + r.taken, count);
      r.taken += count;
      if (r.taken == r.buffer.size()) {
        r.buffer.clear();
        r.taken = 0;
      }
      *n = static_cast<int>(count);
      Resume(r);
      return true;
    }
    if (r.Failed()) {
      Log(r, r.TooBig() ? "the response is larger than the size limit" : "the transfer failed");
      return false;
    }
    return true;  // complete
  } catch (...) {
    return false;
  }
}

int SvcHttpClose(int handle) noexcept {
  try {
    Entry e;
    {
      std::lock_guard<std::mutex> lock(g_tableMutex);
      std::optional<Entry> taken = Table().Take(handle);
      if (!taken) return -1;
      e = std::move(*taken);
    }
    if (e.request) {
      e.request->closed = true;
      e.request->Wake();
    }
    if (e.session) e.session->Close();
    return 0;  // the last holder of `e`'s objects frees curl's handles
  } catch (...) {
    return -1;
  }
}

int PlatformTest_HttpLiveRequests() { return g_liveRequests.load(); }
