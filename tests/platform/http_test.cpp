#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/services_http.h"
#include "platform/testing.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

namespace {

using narv::test::HttpTestServer;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

struct Response {
  int handle = -1;
  int status = -1;
  int64_t length = -2;
  std::string body;
  bool readOk = false;  // every read succeeded and the last one said "complete"
  int largestRead = 0;
};

class Http : public narv::test::PlatformTest {
 protected:
  explicit Http(HttpTestServer::Options options = {}) : server_(std::move(options)) {}

  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(server_.Running());
    // Direct sessions, so no proxy of the machine's environment is involved
    // and nothing but 127.0.0.1 is reached.
    session_ = SvcHttpOpen(kSvcHttpProxyDirect, nullptr, "narv test agent");
    ASSERT_GT(session_, 0);
  }
  void TearDown() override {
    EXPECT_EQ(SvcHttpClose(session_), 0);
    EXPECT_EQ(PlatformTest_HttpLiveRequests(), 0) << "a request outlived its handle";
    PlatformTest::TearDown();
  }

  int Send(const char* verb, const std::string& path, const char* headers = "Accept: */*\r\n\r\n",
           const char* body = nullptr, int session = 0) {
    return SvcHttpRequest(session ? session : session_, verb, "127.0.0.1", server_.Port(), path.c_str(), headers,
                          body, false);
  }

  // Reads the whole body in 4096-byte chunks, then closes the request.
  static Response ReadAll(int req) {
    Response r;
    r.handle = req;
    if (req <= 0) return r;
    r.status = SvcHttpStatus(req);
    r.length = SvcHttpContentLength(req);
    char buf[4096];
    for (;;) {
      int n = -1;
      if (!SvcHttpRead(req, buf, sizeof buf, &n)) break;
      if (n == 0) {
        r.readOk = true;
        break;
      }
      r.largestRead = std::max(r.largestRead, n);
      r.body.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(SvcHttpClose(req), 0);
    return r;
  }

  Response Get(const std::string& path) { return ReadAll(Send("GET", path)); }

  HttpTestServer server_;
  int session_ = -1;
};

TEST(HttpCrackUrl, SplitsHttpAndHttpsUrlsAndRefusesTheRest) {
  const std::string longHost(4095, 'h');
  const std::string longPath = "/" + std::string(4094, 'p');
  struct Case {
    std::string url;
    bool ok;
    std::string host, path;
    int port;
    bool secure;
  };
  const Case cases[] = {
      {"http://example.com/a/b.png?x=1&y=/2", true, "example.com", "/a/b.png?x=1&y=/2", 80, false},
      {"https://Example.COM", true, "Example.COM", "/", 443, true},
      {"HTTP://host:8080/", true, "host", "/", 8080, false},
      {"https://host:80/x", true, "host", "/x", 80, true},
      {"http://host:/x", true, "host", "/x", 80, false},
      {"http://user:secret@host/x", true, "host", "/x", 80, false},
      {"http://[::1]:81/v6", true, "::1", "/v6", 81, false},
      {"http://host?q=1", true, "host", "/?q=1", 80, false},
      {"http://host/page#part", true, "host", "/page", 80, false},
      {"http://" + longHost + "/", true, longHost, "/", 80, false},
      {"http://h" + longPath, true, "h", longPath, 80, false},
      // refused
      {"ftp://host/file", false, "", "", 0, false},
      {"file:///etc/passwd", false, "", "", 0, false},
      {"javascript:alert(1)", false, "", "", 0, false},
      {"host/path", false, "", "", 0, false},
      {"", false, "", "", 0, false},
      {"http://", false, "", "", 0, false},
      {"http:///path", false, "", "", 0, false},
      {"http://host:0/", false, "", "", 0, false},
      {"http://host:65536/", false, "", "", 0, false},
      {"http://host:80x/", false, "", "", 0, false},
      {"http://[::1/", false, "", "", 0, false},
      {"http://ho st/", false, "", "", 0, false},
      {"http://h" + longHost + "/", false, "", "", 0, false},
      {"http://h" + longPath + "p", false, "", "", 0, false},
  };
  for (const Case& c : cases) {
    char host[kSvcHttpPartSize];
    char path[kSvcHttpPartSize];
    int port = -7;
    bool secure = !c.secure;
    const bool ok = SvcHttpCrackUrl(c.url.c_str(), host, path, &port, &secure);
    const std::string shown = c.url.substr(0, 60);
    ASSERT_EQ(ok, c.ok) << shown;
    if (!ok) {
      EXPECT_STREQ(host, "") << shown;
      EXPECT_STREQ(path, "") << shown;
      continue;
    }
    EXPECT_EQ(host, c.host) << shown;
    EXPECT_EQ(path, c.path) << shown;
    EXPECT_EQ(port, c.port) << shown;
    EXPECT_EQ(secure, c.secure) << shown;
  }
  char host[kSvcHttpPartSize], path[kSvcHttpPartSize];
  int port = 0;
  bool secure = false;
  EXPECT_FALSE(SvcHttpCrackUrl(nullptr, host, path, &port, &secure));
  EXPECT_FALSE(SvcHttpCrackUrl("http://h/", nullptr, path, &port, &secure));
  EXPECT_FALSE(SvcHttpCrackUrl("http://h/", host, path, nullptr, &secure));
}

TEST_F(Http, GetReassemblesTheBinaryFileFromChunksOf4096) {
  const Response r = Get("/file");
  ASSERT_GT(r.handle, 0);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.length, 10000);
  EXPECT_TRUE(r.readOk);
  EXPECT_EQ(r.body, server_.FileBytes());
  EXPECT_LE(r.largestRead, 4096);
  EXPECT_EQ(r.largestRead, 4096) << "a large body fills whole chunks";

  const auto seen = server_.LastRequest();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/file");
  EXPECT_EQ(seen.Header("User-Agent"), "narv test agent");
  EXPECT_EQ(seen.Header("Accept"), "*/*");
  EXPECT_EQ(seen.Header("Accept-Encoding"), "") << "no compression is asked for";
  EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(server_.Port()));
}

TEST_F(Http, UnknownLengthIsMinusOneAndTheBodyStillComesWhole) {
  const Response r = Get("/file-unsized");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.length, -1);
  EXPECT_TRUE(r.readOk);
  EXPECT_EQ(r.body, server_.FileBytes());
}

TEST_F(Http, PostSendsItsBodyAndHeaders) {
  const Response r = ReadAll(Send("POST", "/echo?k=v", "Content-Type: text/x-test", "a=1&b=two words"));
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.readOk);
  const auto seen = server_.LastRequest();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/echo?k=v");
  EXPECT_EQ(seen.body, "a=1&b=two words");
  EXPECT_EQ(seen.Header("Content-Type"), "text/x-test");
  EXPECT_EQ(seen.Header("Content-Length"), "15");
  EXPECT_EQ(seen.Header("Expect"), "");
  EXPECT_EQ(r.body, "POST /echo?k=v\r\n" + seen.headers + "\r\n" + "a=1&b=two words");

  // A body stops at its first NUL; an empty POST sends no bytes.
  ReadAll(Send("POST", "/echo", "Content-Type: a/b", ""));
  EXPECT_EQ(server_.LastRequest().body, "");
  EXPECT_EQ(server_.LastRequest().Header("Content-Length"), "0");
}

TEST_F(Http, StatusOtherThan200IsAnsweredWithItsBody) {
  const Response missing = Get("/missing");
  ASSERT_GT(missing.handle, 0);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "not found\n");
  EXPECT_EQ(Get("/status/503").status, 503);
}

TEST_F(Http, RedirectsAreFollowedToHttpOnlyAndAtMostFiveTimes) {
  const Response r = Get("/redirect");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, server_.Text());
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(server_.Requests()[1].target, "/text");

  EXPECT_EQ(Send("GET", "/redirect-ftp"), -1) << "a redirect to another scheme fails the request";
  EXPECT_EQ(server_.Requests().size(), 3u);

  EXPECT_EQ(Send("GET", "/redirect-loop"), -1);
  EXPECT_EQ(server_.Requests().size(), 3u + 1 + 5) << "the first answer and five redirects";
}

TEST_F(Http, BadArgumentsAndClosedHandlesFail) {
  const int port = server_.Port();
  EXPECT_EQ(SvcHttpRequest(session_, "DELETE", "127.0.0.1", port, "/text", "", nullptr, false), -1);
  EXPECT_EQ(SvcHttpRequest(session_, "GET", "127.0.0.1/x", port, "/text", "", nullptr, false), -1);
  EXPECT_EQ(SvcHttpRequest(session_, "GET", "", port, "/text", "", nullptr, false), -1);
  EXPECT_EQ(SvcHttpRequest(session_, "GET", "127.0.0.1", 0, "/text", "", nullptr, false), -1);
  EXPECT_EQ(SvcHttpRequest(session_, "GET", "127.0.0.1", port, "/a\r\nX-Injected: 1", "", nullptr, false), -1);
  EXPECT_EQ(SvcHttpRequest(12345, "GET", "127.0.0.1", port, "/text", "", nullptr, false), -1);
  EXPECT_EQ(SvcHttpOpen(99, nullptr, "x"), -1);
  EXPECT_EQ(SvcHttpOpen(kSvcHttpProxyNamed, "", "x"), -1);
  EXPECT_EQ(SvcHttpOpen(kSvcHttpProxyNamed, ":8080", "x"), -1);
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(SvcHttpRequest(session_, "GET", "127.0.0.1", port, "/text", "", nullptr, true), -1)
      << "https expects a TLS server";

  const int req = Send("GET", "/text");
  ASSERT_GT(req, 0);
  EXPECT_EQ(SvcHttpRequest(req, "GET", "127.0.0.1", port, "/text", "", nullptr, false), -1)
      << "a request is no session";
  EXPECT_EQ(SvcHttpClose(req), 0);
  EXPECT_EQ(SvcHttpClose(req), -1);
  char buf[16];
  int n = 5;
  EXPECT_FALSE(SvcHttpRead(req, buf, sizeof buf, &n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(SvcHttpStatus(req), -1);
  EXPECT_EQ(SvcHttpContentLength(req), -1);
  EXPECT_EQ(SvcHttpClose(0), -1);
  EXPECT_EQ(SvcHttpClose(-1), -1);
}

TEST_F(Http, ProxyModesDirectSystemAndNamed) {
  ScopedEnv env;
  // Nothing listens on port 1 of the loopback: going through this proxy fails.
  env.Set("http_proxy", "http://127.0.0.1:1");
  env.Set("HTTP_PROXY", nullptr);
  env.Set("all_proxy", nullptr);
  env.Set("ALL_PROXY", nullptr);
  env.Set("no_proxy", nullptr);
  env.Set("NO_PROXY", nullptr);

  EXPECT_EQ(Get("/text").body, server_.Text()) << "a direct session ignores the system's proxy";

  const int system = SvcHttpOpen(kSvcHttpProxySystem, nullptr, "agent");
  ASSERT_GT(system, 0);
  EXPECT_EQ(Send("GET", "/text", "", nullptr, system), -1) << "the system's proxy is used";
  EXPECT_EQ(SvcHttpClose(system), 0);

  // A named proxy ("host:port", here the test server itself) receives the
  // request for the real server in absolute form.
  const std::string proxy = "127.0.0.1:" + std::to_string(server_.Port());
  const int named = SvcHttpOpen(kSvcHttpProxyNamed, proxy.c_str(), "agent");
  ASSERT_GT(named, 0);
  const int req = SvcHttpRequest(named, "GET", "127.0.0.1", 1, "/text", "", nullptr, false);
  ASSERT_GT(req, 0);
  EXPECT_EQ(SvcHttpStatus(req), 404);
  EXPECT_EQ(server_.LastRequest().target, "http://127.0.0.1:1/text");
  EXPECT_EQ(SvcHttpClose(req), 0);
  EXPECT_EQ(SvcHttpClose(named), 0);
}

class HttpLimit : public Http {
 protected:
  static HttpTestServer::Options Big() {
    HttpTestServer::Options o;
    o.bigSize = 300000;
    return o;
  }
  HttpLimit() : Http(Big()) {}
  void SetUp() override {
    env_.Set("NARV_HTTP_MAX_BYTES", "200000");
    Http::SetUp();
  }
  ScopedEnv env_;
};

TEST_F(HttpLimit, ResponsesLargerThanTheLimitFail) {
  EXPECT_EQ(Send("GET", "/big"), -1) << "an announced length over the limit fails at once";

  const Response unsized = Get("/big-unsized");
  ASSERT_GT(unsized.handle, 0);
  EXPECT_EQ(unsized.status, 200);
  EXPECT_FALSE(unsized.readOk) << "the read that crosses the limit fails";
  EXPECT_LE(unsized.body.size(), 200000u);
  EXPECT_EQ(unsized.body, HttpTestServer::BigBytes(unsized.body.size()));

  const Response small = Get("/file");
  EXPECT_TRUE(small.readOk) << "smaller responses pass";
  EXPECT_EQ(small.body, server_.FileBytes());
}

// A request that fails after an answer came still tells which status that
// answer had; one that got no answer tells -1.
TEST_F(HttpLimit, AFailedRequestTellsTheStatusItWasAnswered) {
  struct Case {
    const char* what;
    std::string path;
    bool handed;  // the request's handle is handed out
    int status;
  };
  const Case cases[] = {
      {"an answer", "/text", true, 200},
      {"a refused status", "/status/404", true, 404},
      {"a length over the limit", "/big", false, 200},
      {"a header longer than any client keeps", "/long-header", false, 200},
      {"a redirect loop", "/redirect-loop", false, 302},
      {"a redirect to another scheme", "/redirect-ftp", false, 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 123;
    const int h = SvcHttpRequest(session_, "GET", "127.0.0.1", server_.Port(), c.path.c_str(), "", nullptr, false,
                                 &status);
    EXPECT_EQ(status, c.status);
    if (c.handed) {
      ASSERT_GT(h, 0);
      EXPECT_EQ(SvcHttpStatus(h), c.status);
      EXPECT_EQ(SvcHttpClose(h), 0);
    } else {
      EXPECT_EQ(h, -1);
    }
  }
  int status = 123;
  EXPECT_EQ(SvcHttpRequest(session_, "GET", "127.0.0.1", 1, "/x", "", nullptr, false, &status), -1);
  EXPECT_EQ(status, -1) << "nothing listens: no answer";
}

class HttpLarge : public Http {
 protected:
  static HttpTestServer::Options Large() {
    HttpTestServer::Options o;
    o.bigSize = 6 << 20;
    return o;
  }
  HttpLarge() : Http(Large()) {}
};

TEST_F(HttpLarge, AReaderThatFallsBehindStillGetsEveryByteInOrder) {
  const int req = Send("GET", "/big");
  ASSERT_GT(req, 0);
  char buf[4096];
  int n = 0;
  ASSERT_TRUE(SvcHttpRead(req, buf, sizeof buf, &n));
  std::string body(buf, static_cast<size_t>(n));
  // Meanwhile the server fills the socket, so the transfer has more to hand
  // over at once than it holds for the reader and has to pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Response rest = ReadAll(req);
  EXPECT_TRUE(rest.readOk);
  body += rest.body;
  EXPECT_EQ(body.size(), 6u << 20);
  EXPECT_TRUE(body == HttpTestServer::BigBytes(6 << 20));
}

class HttpAbort : public Http {
 protected:
  static HttpTestServer::Options Slow() {
    HttpTestServer::Options o;
    // After each byte the server stays silent for 20 s: a read that is not
    // cancelled would come back with the next byte, not with a failure.
    o.slowIntervalMs = 20000;
    return o;
  }
  HttpAbort() : Http(Slow()) {}

  // Starts a reader thread on /slow and waits until it has its first byte.
  void StartReader() {
    req_ = Send("GET", "/slow");
    ASSERT_GT(req_, 0);
    EXPECT_EQ(SvcHttpContentLength(req_), 1 << 20);
    reader_ = std::thread([this] {
      char buf[4096];
      for (;;) {
        int n = 0;
        const bool ok = SvcHttpRead(req_, buf, sizeof buf, &n);
        if (!ok || n == 0) {
          lastOk_ = ok;
          break;
        }
        bytes_ += n;
      }
      done_ = true;
    });
    while (bytes_ == 0 && !done_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(done_);
    // The reader is now in (or about to enter) its wait for the next byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  int req_ = -1;
  std::thread reader_;
  std::atomic<int> bytes_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> lastOk_{true};
};

TEST_F(HttpAbort, ClosingTheRequestFailsTheReadPendingOnAnotherThread) {
  StartReader();
  EXPECT_EQ(SvcHttpClose(req_), 0);
  reader_.join();
  EXPECT_FALSE(lastOk_) << "the pending read fails";
  EXPECT_EQ(bytes_, 1);
  EXPECT_EQ(PlatformTest_HttpLiveRequests(), 0) << "the reader let go last and freed the transfer";
}

TEST_F(HttpAbort, ClosingTheSessionFailsTheReadOfItsRequest) {
  StartReader();
  const int session = session_;
  session_ = SvcHttpOpen(kSvcHttpProxyDirect, nullptr, "agent");  // for TearDown
  EXPECT_EQ(SvcHttpClose(session), 0);
  reader_.join();
  EXPECT_FALSE(lastOk_);
  EXPECT_EQ(PlatformTest_HttpLiveRequests(), 1) << "the request handle still holds it";
  EXPECT_EQ(SvcHttpStatus(req_), 200);
  EXPECT_EQ(SvcHttpClose(req_), 0);
  EXPECT_EQ(PlatformTest_HttpLiveRequests(), 0);
}

}  // namespace
