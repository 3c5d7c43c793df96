// Feeds arbitrary bytes to the HTTP services as the whole response of a
// server: a loopback server in this process answers every connection with
// them, and the request is read as the download worker reads it (status,
// announced length, the body in chunks, the body's text up to its first
// zero converted from the game's code page). All requests go through the
// loopback server as a named proxy, so no redirect reaches another host.
// Nothing may crash, read out of bounds, hang or leak.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/text_helpers.h"
#include "platform/services_http.h"

namespace {

class LoopbackServer {
 public:
  LoopbackServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(listener_, 16);
    socklen_t len = sizeof at;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &len);
    port_ = ntohs(at.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  int Port() const { return port_; }
  void SetResponse(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    response_.assign(data, data + size);
  }

 private:
  void Serve() {
    for (;;) {
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      // The request up to its blank line (a proxy request has no body here).
      std::string request;
      char buf[2048];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      std::vector<uint8_t> answer;
      {
        std::lock_guard<std::mutex> hold(lock_);
        answer = response_;
      }
      size_t sent = 0;
      while (sent < answer.size()) {
        const ssize_t n = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      shutdown(c, SHUT_WR);
      // Whatever the client still sends, until it closes.
      for (;;) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0 || recv(c, buf, sizeof buf, 0) <= 0) break;
      }
      close(c);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex lock_;
  std::vector<uint8_t> response_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LoopbackServer* server = new LoopbackServer;
  static const std::string proxy = "127.0.0.1:" + std::to_string(server->Port());
  server->SetResponse(data, size);

  const int session = SvcHttpOpen(kSvcHttpProxyNamed, proxy.c_str(), "NARV RPG EDITOR");
  if (session <= 0) __builtin_trap();
  const bool post = size > 0 && (data[size - 1] & 1);
  const int request = SvcHttpRequest(session, post ? "POST" : "GET", "example.invalid", 80, "/file?a=1",
                                     post ? "Content-Type: text/plain" : "Accept: */*\r\n\r\n",
                                     post ? "body" : nullptr, false);
  if (request > 0) {
    const int status = SvcHttpStatus(request);
    const int64_t length = SvcHttpContentLength(request);
    if (status >= 0 && (status < 100 || status > 999)) __builtin_trap();
    std::vector<char> body;
    char chunk[4096];
    for (int i = 0; i < 100000; ++i) {
      int n = -1;
      if (!SvcHttpRead(request, chunk, sizeof chunk, &n)) break;
      if (n < 0 || n > static_cast<int>(sizeof chunk)) __builtin_trap();
      if (n == 0) break;
      body.insert(body.end(), chunk, chunk + n);
    }
    if (body.size() > size) __builtin_trap();
    (void)length;
    const auto nul = std::find(body.begin(), body.end(), '\0');
    const std::string text(body.begin(), nul);
    for (const char* locale : {"jpn_jpn.932", "kor_kor.949", "chs_chn.936", "cht_twn.950", "usa_usa.1252"}) {
      (void)narv::CodePageToUtf8(text.c_str(), locale);
    }
    SvcHttpClose(request);
  }
  SvcHttpClose(session);
  return 0;
}
