// A small HTTP/1.1 server on 127.0.0.1 at a port the system picks, for tests
// of the HTTP services and the downloads. It serves one thread per
// connection (bounded), answers with "Connection: close", accepts only
// loopback peers and stops itself after its lifetime, or when it goes.
//
// Routes:
//   /file           the file bytes (binary, with a NUL), with Content-Length
//   /file-unsized   the same bytes without Content-Length (ends at close)
//   /text           the text, text/plain
//   /redirect       302 to /text
//   /redirect-ftp   302 to ftp://127.0.0.1/file
//   /redirect-loop  302 to itself, for ever
//   /long-header    200 with one header line of kLongHeaderBytes, longer
//                   than any client keeps
//   /slow           200, Content-Length of the big size, then one byte every
//                   slow interval until the client goes or the server stops
//   /big            the big size of bytes, with Content-Length
//   /big-unsized    the same without Content-Length
//   /echo           200 with the whole request as seen (request line, headers,
//                   blank line, body) as its body; GET or POST
//   /status/N       status N with a short body
//   anything else   404
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace narv::test {

inline constexpr size_t kLongHeaderBytes = 1 << 20;

class HttpTestServer {
 public:
  struct Options {
    std::string fileBytes;          // empty: 10000 bytes of a fixed pattern, every byte value
    std::string text = "hello from the test server\n";
    size_t bigSize = 1 << 20;       // bytes of /big, /big-unsized and /slow's announced length
    int slowIntervalMs = 50;        // pause between the bytes of /slow
    int lifetimeMs = 120000;        // the server stops itself after this
  };

  // One request as the server read it.
  struct Request {
    std::string method;
    std::string target;   // path with query
    std::string headers;  // the header lines as sent, "\r\n" after each
    std::string body;
    // The value of the first header of this name (any case), "" when absent.
    std::string Header(const std::string& name) const;
  };

  HttpTestServer();
  explicit HttpTestServer(Options options);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  bool Running() const;  // false when the socket could not be opened
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by the path.
  std::string Url(const std::string& path) const;
  const std::string& FileBytes() const { return options_.fileBytes; }
  const std::string& Text() const { return options_.text; }
  // The bytes /big sends: byte i is (i * 7 + 3) & 0xFF.
  static std::string BigBytes(size_t n);

  // The requests served so far, oldest first.
  std::vector<Request> Requests() const;
  Request LastRequest() const;
  // Connections whose handler has ended (the client went or was answered).
  int FinishedConnections() const;
  // Waits up to ms for `count` finished connections; true when reached.
  bool WaitFinishedConnections(int count, int ms) const;

  void Stop();

 private:
  void AcceptLoop();
  void Serve(int fd);
  void Answer(int fd, const Request& req);
  bool SendAll(int fd, const std::string& bytes) const;

  Options options_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Request> requests_;
  std::vector<std::thread> workers_;
  int active_ = 0;
  int finished_ = 0;
};

}  // namespace narv::test
