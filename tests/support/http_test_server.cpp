/*
 * Listens on loopback with one accepting thread, which hands each accepted connection to a worker
 * thread of its own. A worker reads one request, records it, answers by its path and closes the
 * connection. The mutex guards the recorded requests and the two connection counters, while the
 * atomic stop flag is looked at by the accepting, reading and sending loops between short waits.
 * Stopping therefore means setting the flag and joining the threads, the accepting one first.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace narv::test {
namespace {

constexpr int kMaxConnections = 32;
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 16 << 20;
constexpr int kReadDeadlineMs = 10000;  // a client that stops sending is dropped

using Clock = std::chrono::steady_clock;

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 0x7F may be, hence the cast
  // to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

std::string DefaultFileBytes() {
  std::string bytes(10000, '\0');
  // The pattern starts over at byte 256, so 10000 bytes are 39 full rounds and 16 bytes more.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i & 0xFF);
  return bytes;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// A negative length leaves Content-Length out, so the client finds the end of the body by the
// close. Each line in extra must bring its own line break, as the blank line follows directly.
std::string Head(int status, const std::string& extra, long long length) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  h += "Connection: close\r\n";
  if (length >= 0) h += "Content-Length: " + std::to_string(length) + "\r\n";
  h += extra;
  h += "\r\n";
  return h;
}

bool IsLoopback(const sockaddr_in& peer) {
  return (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
}

}  // namespace

std::string HttpTestServer::Request::Header(const std::string& name) const {
  const std::string want = Lower(name);
  size_t at = 0;
  while (at < headers.size()) {
    size_t end = headers.find("\r\n", at);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(at, end - at);
    const size_t colon = line.find(':');
    if (colon != std::string::npos && Lower(Trimmed(line.substr(0, colon))) == want) {
      return Trimmed(line.substr(colon + 1));
    }
    at = end + 2;
  }
  return "";
}

HttpTestServer::HttpTestServer() : HttpTestServer(Options{}) {}

HttpTestServer::HttpTestServer(Options options) : options_(std::move(options)) {
  if (options_.fileBytes.empty()) options_.fileBytes = DefaultFileBytes();
  // Close-on-exec keeps the socket out of programs the test process starts.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then puts the chosen port into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  port_ = ntohs(addr.sin_port);
  // Started last, when the socket is listening and every member exists, since the loop uses
  // members declared after acceptor_.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  Stop();
  // Closed only after Stop has joined the accepting thread, which would otherwise poll a
  // descriptor number that may have been reused.
  if (listenFd_ >= 0) ::close(listenFd_);
}

// Also turns false after Stop or once the lifetime has run out.
bool HttpTestServer::Running() const { return listenFd_ >= 0 && !stop_; }

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string HttpTestServer::BigBytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

HttpTestServer::Request HttpTestServer::LastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.empty() ? Request{} : requests_.back();
}

int HttpTestServer::FinishedConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

bool HttpTestServer::WaitFinishedConnections(int count, int ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at once when the count has already been reached.
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return finished_ >= count; });
}

void HttpTestServer::Stop() {
  stop_ = true;
  // Only the accepting thread adds to workers_, so once it is joined the vector can be walked
  // without the lock. A second call finds nothing left to join, which lets a test call Stop before
  // the destructor does.
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  workers_.clear();
}

void HttpTestServer::AcceptLoop() {
  const auto end = Clock::now() + std::chrono::milliseconds(options_.lifetimeMs);
  while (!stop_) {
    if (Clock::now() >= end) {
      stop_ = true;  // bounded: the server never outlives its test by much
      break;
    }
    pollfd p{listenFd_, POLLIN, 0};
    // The 50 ms limit brings the loop back to check the stop flag and the lifetime even when
    // nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    bool accept = IsLoopback(peer);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (active_ >= kMaxConnections) accept = false;
      // Counted here and not in the worker, so the limit also covers threads that have not begun
      // to run. Refused connections never count as finished.
      if (accept) ++active_;
    }
    if (!accept) {
      ::close(fd);
      continue;
    }
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

bool HttpTestServer::SendAll(int fd, const std::string& bytes) const {
  size_t at = 0;
  while (at < bytes.size()) {
    if (stop_) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    // send may take only part of the bytes, so the loop goes on from where it stopped. Without
    // MSG_NOSIGNAL, a client that has gone would raise SIGPIPE, which by default ends the test
    // process.
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

void HttpTestServer::Serve(int fd) {
  std::string in;
  Request req;
  bool ok = false;
  // One deadline for the whole request, so a client sending a byte now and then cannot extend it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kReadDeadlineMs);
  size_t headerEnd = std::string::npos;
  size_t bodyLength = 0;
  char chunk[4096];
  while (!stop_ && Clock::now() < deadline) {
    // headerEnd is where the blank line's four bytes begin. With headerEnd 40 and a body of 5, the
    // request is complete at 49 bytes.
    if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + bodyLength) {
      ok = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    in.append(chunk, static_cast<size_t>(n));
    // Not HTTP (a TLS greeting, say): drop the connection at once.
    if (in[0] < 'A' || in[0] > 'Z') break;
    if (headerEnd == std::string::npos) {
      // Searches everything received so far, so a separator split between two reads is still
      // found.
      headerEnd = in.find("\r\n\r\n");
      if (headerEnd == std::string::npos) {
        if (in.size() > kMaxHeaderBytes) break;
        continue;
      }
      const size_t lineEnd = in.find("\r\n");
      const std::string line = in.substr(0, lineEnd);
      const size_t s1 = line.find(' ');
      const size_t s2 = line.find(' ', s1 == std::string::npos ? 0 : s1 + 1);
      if (s1 == std::string::npos || s2 == std::string::npos) break;
      req.method = line.substr(0, s1);
      req.target = line.substr(s1 + 1, s2 - s1 - 1);
      // Keeps the line break of the last header, so each header line ends in one. Without headers,
      // lineEnd equals headerEnd and the text is empty.
      req.headers = lineEnd + 2 <= headerEnd ? in.substr(lineEnd + 2, headerEnd + 2 - (lineEnd + 2)) : "";
      const std::string length = req.Header("Content-Length");
      if (!length.empty()) {
        // A value that is no number gives 0, the same as a missing header: an empty body.
        bodyLength = std::strtoull(length.c_str(), nullptr, 10);
        if (bodyLength > kMaxBodyBytes) break;
      }
    }
  }
  if (ok) {
    req.body = in.substr(headerEnd + 4, bodyLength);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the answer goes out, so a client holding its reply can already find the
      // request in LastRequest.
      requests_.push_back(req);
    }
    Answer(fd, req);
    ::shutdown(fd, SHUT_WR);
  }
  ::close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  --active_;
  // Counts each accepted connection, including those dropped without a recorded request.
  ++finished_;
  changed_.notify_all();
}

void HttpTestServer::Answer(int fd, const Request& req) {
  const std::string path = req.target.substr(0, req.target.find('?'));
  const long long big = static_cast<long long>(options_.bigSize);
  if (path == "/file") {
    SendAll(fd, Head(200, "Content-Type: application/octet-stream\r\n", static_cast<long long>(options_.fileBytes.size())) +
                    options_.fileBytes);
  } else if (path == "/file-unsized") {
    SendAll(fd, Head(200, "Content-Type: application/octet-stream\r\n", -1) + options_.fileBytes);
  } else if (path == "/text") {
    SendAll(fd, Head(200, "Content-Type: text/plain\r\n", static_cast<long long>(options_.text.size())) + options_.text);
  } else if (path == "/redirect") {
    SendAll(fd, Head(302, "Location: /text\r\n", 0));
  } else if (path == "/redirect-ftp") {
    SendAll(fd, Head(302, "Location: ftp://127.0.0.1/file\r\n", 0));
  } else if (path == "/redirect-loop") {
    SendAll(fd, Head(302, "Location: /redirect-loop\r\n", 0));
  } else if (path == "/long-header") {
    SendAll(fd, Head(200, "X-Long: " + std::string(kLongHeaderBytes, 'h') + "\r\n", 1) + "x");
  } else if (path == "/slow") {
    if (!SendAll(fd, Head(200, "", big))) return;
    // At the default sizes this would take 1048576 times 50 ms, over 14 hours, so it normally ends
    // by the client leaving or the server stopping.
    for (long long sent = 0; sent < big && !stop_; ++sent) {
      if (!SendAll(fd, "x")) return;
      // The pause is cut into 10 ms steps so that Stop does not wait out a long interval.
      for (int waited = 0; waited < options_.slowIntervalMs && !stop_; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  } else if (path == "/big") {
    SendAll(fd, Head(200, "", big) + BigBytes(options_.bigSize));
  } else if (path == "/big-unsized") {
    SendAll(fd, Head(200, "", -1) + BigBytes(options_.bigSize));
  } else if (path == "/echo") {
    const std::string echo = req.method + " " + req.target + "\r\n" + req.headers + "\r\n" + req.body;
    SendAll(fd, Head(200, "Content-Type: text/plain\r\n", static_cast<long long>(echo.size())) + echo);
  } else if (path.rfind("/status/", 0) == 0) {
    // Skips the 8 characters of "/status/". Text that is no number gives 0, which is outside 100
    // to 999 and is sent as status 500.
    const int status = std::atoi(path.c_str() + 8);
    const std::string body = "status " + std::to_string(status) + "\n";
    SendAll(fd, Head(status >= 100 && status <= 999 ? status : 500, "", static_cast<long long>(body.size())) + body);
  } else {
    const std::string body = "not found\n";
    SendAll(fd, Head(404, "Content-Type: text/plain\r\n", static_cast<long long>(body.size())) + body);
  }
}

}  // namespace narv::test
