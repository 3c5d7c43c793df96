// Downloads against a loopback HTTP server: files and texts delivered, the
// failures and their reports, the path rules, the start-rate limit, and
// abandoning a running worker.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "interpreter/variable_store.h"
#include "net/download.h"
#include "net/download_texts.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

namespace narv {
namespace {

namespace fs = std::filesystem;

// A string the store grows for any write: common event 0's first own string.
constexpr int32_t kSelfString = 15'000'005;

struct Report {
  std::string message, location, detail;
};

class DownloadTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetNetGlobals();
    g_VariableStore = VariableStore();
    g_RunSettings.testPlay = 0;
    g_SystemState.playTimeSeconds = 0;
    reports_.clear();
    SetErrorReporter(&reporter_);
    game_ = dir_.Path() / "game";
    fs::create_directories(game_);
    SvcSetExeFolder(game_.string());
    ASSERT_TRUE(server_.Running());
  }
  void TearDown() override {
    ResetNetGlobals();
    g_VariableStore = VariableStore();
    SetErrorReporter(nullptr);
    SvcSetExeFolder("");
    unsetenv("NARV_HTTP_MAX_BYTES");
    PlatformTest::TearDown();
  }

  // The server's URL under the name "localhost", which the start-rate limit
  // and the completion delay spare.
  std::string Local(const std::string& path) const {
    return "http://localhost:" + std::to_string(server_.Port()) + path;
  }

  bool Start(const std::string& url, const std::string& target, bool noFile = false, int32_t variable = 0,
             int32_t* wait = nullptr, bool post = false, const std::string& body = "", bool convert = false) {
    return g_DownloadState.StartDownload(url.c_str(), target.c_str(), noFile, variable, wait, post, body.c_str(),
                                         convert);
  }

  // Polls as the frame loop does until the download is collected.
  static void Finish() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_DownloadState.Busy && std::chrono::steady_clock::now() < until) {
      PollDownload();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(g_DownloadState.Busy) << "the download never ended";
    PollDownload();  // the figures of the end, as the next frame shows them
  }

  std::vector<fs::path> GameFiles() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(game_)) {
      if (!e.is_directory()) files.push_back(fs::relative(e.path(), game_));
    }
    return files;
  }

  static inline std::vector<Report> reports_;
  // Keeps every report; the gate is open.
  struct KeptReports : ErrorReporter {
    void Report(bool, std::string m, std::string l, std::string d) override {
      reports_.push_back({std::move(m), std::move(l), std::move(d)});
    }
    bool GateOpen() override { return true; }
  } reporter_;
  test::TempDir dir_;
  fs::path game_;
  test::HttpTestServer server_;
};

TEST_F(DownloadTest, FilesAndTextsAreDeliveredWhole) {
  const std::string text = server_.Text();
  const std::string file = server_.FileBytes();
  struct Case {
    const char* what;
    std::string path, target;
    bool noFile;
    int32_t variable;
    std::string delivered;  // the file the download leaves ("" none)
    std::string bytes;      // what it holds
    int32_t shownTotal;     // system value 44
  };
  const Case cases[] = {
      {"a file into folders made for it", "/file", "a/b/c.bin", false, 0, "a/b/c.bin", file,
       static_cast<int32_t>(file.size())},
      {"into a folder, under the URL's name", "/file", "into/", false, 0, "into/file", file,
       static_cast<int32_t>(file.size())},
      {"\\ separates folders too", "/text?x=1/2", "w\\v\\t.txt", false, 0, "w/v/t.txt", text,
       static_cast<int32_t>(text.size())},
      {"no length announced: the total reads -1", "/file-unsized", "u.bin", false, 0, "u.bin", file, -1},
      {"after a redirect", "/redirect", "r.txt", false, 0, "r.txt", text, static_cast<int32_t>(text.size())},
      {"-2 keeps the temporary file only", "/text", "never.txt", false, -2, "text_tmp", text,
       static_cast<int32_t>(text.size())},
      {"no file: nothing written", "/text", "never.txt", true, kSelfString, "", "", static_cast<int32_t>(text.size())},
      {"a file fills the variable too", "/text", "v.txt", false, kSelfString, "v.txt", text,
       static_cast<int32_t>(text.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_VariableStore.WriteString(kSelfString, nullptr, "before");
    for (const auto& e : fs::directory_iterator(game_)) fs::remove_all(e.path());
    ASSERT_TRUE(Start(Local(c.path), c.target, c.noFile, c.variable));
    EXPECT_TRUE(g_DownloadState.Busy);
    Finish();
    EXPECT_TRUE(reports_.empty()) << reports_.front().message;
    EXPECT_EQ(g_DownloadState.Result, 1);
    EXPECT_EQ(g_LastHttpStatus, 200);
    EXPECT_EQ(g_DownloadProgress[5], 1);
    EXPECT_EQ(g_DownloadProgress[1], c.shownTotal);
    EXPECT_EQ(g_VariableStore.ReadString(kSelfString), c.variable > 0 ? text : "before");
    const std::vector<fs::path> files = GameFiles();
    if (c.delivered.empty()) {
      EXPECT_TRUE(files.empty()) << files.front();
    } else {
      ASSERT_EQ(files.size(), 1u) << "no temporary file is left beside it";
      EXPECT_EQ(files[0], fs::path(c.delivered));
      EXPECT_EQ(test::ReadFile(game_ / c.delivered), c.bytes);
      EXPECT_EQ(g_DownloadProgress[0], static_cast<int32_t>(c.bytes.size()));
    }
  }
}

TEST_F(DownloadTest, TheReceivedTextStopsAtTheFirstNulAndAFileKeepsEveryByte) {
  g_VariableStore.WriteString(kSelfString, nullptr, "before");
  ASSERT_TRUE(Start(Local("/file"), "f.bin", false, kSelfString));
  Finish();
  EXPECT_EQ(test::ReadFile(game_ / "f.bin"), server_.FileBytes());
  EXPECT_EQ(g_VariableStore.ReadString(kSelfString), "") << "the file starts with a NUL byte";
  EXPECT_TRUE(reports_.empty());
}

TEST_F(DownloadTest, ExistingFilesAreReplacedAndAFileThatMayNotBeWrittenIsReported) {
  fs::create_directories(game_ / "d");
  {
    std::FILE* f = std::fopen((game_ / "d/t.txt").c_str(), "w");
    std::fputs("old", f);
    std::fclose(f);
  }
  ASSERT_TRUE(Start(Local("/text"), "d/t.txt"));
  Finish();
  EXPECT_EQ(test::ReadFile(game_ / "d/t.txt"), server_.Text());

  // A folder in the file's place cannot be replaced; nor can a read-only
  // file (except by the superuser, who may write any file).
  fs::create_directories(game_ / "d/folder/inner");
  std::vector<std::string> targets = {"d/folder"};
  if (geteuid() != 0) {
    ::chmod((game_ / "d/t.txt").c_str(), 0444);
    targets.push_back("d/t.txt");
  }
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    reports_.clear();
    ASSERT_TRUE(Start(Local("/file"), target));
    Finish();
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].message, kDownloadWriteFailed);
    EXPECT_EQ(reports_[0].location, (game_ / target).string());
    EXPECT_FALSE(fs::exists(game_ / "file_tmp")) << "the temporary file still goes";
    EXPECT_EQ(g_DownloadState.Result, -1);
  }
  EXPECT_EQ(test::ReadFile(game_ / "d/t.txt"), server_.Text()) << "the file is left as it was";
  EXPECT_TRUE(fs::is_directory(game_ / "d/folder/inner"));
}

// A named pipe opened by its other end never waits (O_RDWR serves both):
// whatever waits on it goes on.
void Unblock(const fs::path& fifo) {
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
}

TEST_F(DownloadTest, NamedPipesInTheWayAreRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    std::string pipe;       // the entry made a named pipe beforehand
    std::string target;
    std::string delivered;  // "" when the write-failed report comes instead
  };
  const Case cases[] = {
      {"the target is a pipe", "p.txt", "p.txt", ""},
      {"the temporary name is a pipe", "text_tmp", "t.txt", "t.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(game_)) fs::remove_all(e.path());
    reports_.clear();
    ASSERT_EQ(::mkfifo((game_ / c.pipe).c_str(), 0644), 0);
    ASSERT_TRUE(Start(Local("/text"), c.target));
    Finish();
    Unblock(game_ / c.pipe);  // a worker that waited on it would end now
    EXPECT_TRUE(fs::is_fifo(game_ / c.pipe)) << "the pipe stays as it was";
    if (c.delivered.empty()) {
      EXPECT_EQ(g_DownloadState.Result, -1);
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_EQ(reports_[0].message, kDownloadWriteFailed);
      EXPECT_EQ(reports_[0].location, (game_ / c.target).string());
      EXPECT_EQ(GameFiles(), std::vector<fs::path>{c.pipe}) << "the temporary file goes";
    } else {
      EXPECT_EQ(g_DownloadState.Result, 1);
      EXPECT_TRUE(reports_.empty());
      EXPECT_EQ(test::ReadFile(game_ / c.delivered), server_.Text());
      EXPECT_EQ(GameFiles().size(), 2u) << "the pipe and the file, no temporary file";
    }
  }
}

TEST_F(DownloadTest, FailuresSetTheValuesAndReportOnlyWhatTheWorkerLeft) {
  setenv("NARV_HTTP_MAX_BYTES", "100000", 1);  // /big sends a mebibyte
  struct Case {
    const char* what;
    std::string url;
    int32_t status;        // g_LastHttpStatus afterwards
    std::string reported;  // the first text of the one report ("" none)
  };
  const Case cases[] = {
      {"a 404 is silent", Local("/status/404"), 404, ""},
      {"a 500 is silent", Local("/status/500"), 500, ""},
      {"a redirect to ftp is refused, after its answer", Local("/redirect-ftp"), 302, ""},
      {"an announced length over the size limit is refused, after the answer", Local("/big"), 200, ""},
      {"a header longer than any client keeps, after the answer", Local("/long-header"), 200, ""},
      {"a redirect loop gives up, after its answers", Local("/redirect-loop"), 302, ""},
      {"a response over the size limit is cut off", Local("/big-unsized"), 200,
       "The download of file big-unsized was interrupted"},
      {"another scheme never connects", "ftp://localhost/file", 123, ""},
      {"nothing listens", "http://localhost:1/x.txt", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    g_LastHttpStatus = 123;
    ASSERT_TRUE(Start(c.url, "out/x.bin"));
    Finish();
    EXPECT_EQ(g_DownloadState.Result, -1);
    EXPECT_EQ(g_DownloadProgress[5], -1);
    EXPECT_EQ(g_DownloadProgress[0], -1);
    EXPECT_EQ(g_DownloadProgress[1], -1);
    EXPECT_EQ(g_LastHttpStatus, c.status);
    if (c.reported.empty()) {
      EXPECT_TRUE(reports_.empty()) << reports_.front().message;
    } else {
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_EQ(reports_[0].message, c.reported);
    }
    const std::vector<fs::path> files = GameFiles();
    EXPECT_TRUE(files.empty()) << files.front();
  }
}

TEST_F(DownloadTest, UrlsNameTheirFileOrAreRefused) {
  struct Case {
    std::string url;
    std::string name;  // "" refused with the report of a missing name
  };
  // A scheme the worker refuses at once: only the start is looked at.
  const Case cases[] = {
      {"gopher://h/a/b.png?x=1&y=2", "b.png"},
      {"gopher://h/dir/?q=a/b", "index.htm"},
      {"gopher://host", "host"},
      {"", "index.htm"},
      {"g", "index.htm"},
      {"gh", ""},
      {"gopher://h/a/..", ""},
      {"gopher://h/..\\..\\evil", ""},
      {"gopher://h/c:x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    reports_.clear();
    int32_t wait = 0;
    ASSERT_TRUE(Start(c.url, "a/", false, 0, &wait));
    if (c.name.empty()) {
      EXPECT_FALSE(g_DownloadState.Busy);
      EXPECT_EQ(wait, 0);
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_EQ(reports_[0].message, "No file name is given in the URL");
      EXPECT_EQ(reports_[0].location, "URL : " + c.url);
    } else {
      EXPECT_NE(wait, 0);
      EXPECT_EQ(g_DownloadState.FileName, c.name);
      Finish();
      EXPECT_TRUE(reports_.empty());
    }
  }
}

TEST_F(DownloadTest, TargetsThatLeaveTheGameFolderWriteNothing) {
  const fs::path outside = dir_.Path() / "outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, game_ / "link");
  for (int testPlay : {0, 1}) {
    for (const std::string target : {"../escape.txt", "a/../../escape.txt", "c:/x.txt", "link/escape.txt",
                                     "link/deep/escape.txt"}) {
      SCOPED_TRACE(target + (testPlay ? " in test play" : ""));
      g_RunSettings.testPlay = testPlay;
      reports_.clear();
      int32_t wait = 0;
      EXPECT_TRUE(Start(Local("/text"), target, false, 0, &wait));
      EXPECT_FALSE(g_DownloadState.Busy);
      EXPECT_EQ(wait, 0);
      if (testPlay) {
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_EQ(reports_[0].location, LocalizeMessage(kDownloadOutsideGameFolder));
      } else {
        EXPECT_TRUE(reports_.empty());
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(dir_.Path() / "escape.txt"));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(DownloadTest, AFolderTurnedIntoALinkDuringTheDownloadReceivesNothing) {
  const fs::path outside = dir_.Path() / "outside";
  fs::create_directories(outside);
  ASSERT_TRUE(Start(Local("/text"), "swap/t.txt"));
  ASSERT_TRUE(fs::is_directory(game_ / "swap"));
  // The worker waits half a second before it reads: time to swap the folder.
  fs::remove(game_ / "swap");
  fs::create_directory_symlink(outside, game_ / "swap");
  Finish();
  EXPECT_TRUE(fs::is_empty(outside));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, kDownloadWriteFailed);
  EXPECT_FALSE(fs::exists(game_ / "text_tmp"));
}

TEST_F(DownloadTest, ASecondRequestWhileBusyChangesNothing) {
  int32_t first = 0, second = 0;
  ASSERT_TRUE(Start(Local("/text"), "one.txt", false, 0, &first));
  EXPECT_FALSE(Start(Local("/file"), "two.bin", false, 0, &second));
  EXPECT_EQ(second, 0);
  EXPECT_NE(first, 0);
  EXPECT_TRUE(DownloadWaitHolds(first));
  Finish();
  EXPECT_FALSE(DownloadWaitHolds(first)) << "the waiting event goes on";
  EXPECT_EQ(test::ReadFile(game_ / "one.txt"), server_.Text());
  EXPECT_FALSE(fs::exists(game_ / "two.bin"));
  ASSERT_TRUE(Start(Local("/text"), "three.txt", false, 0, &second)) << "after the end a new download starts";
  EXPECT_NE(second, first) << "a new ticket: an old waiter never waits for the new download";
  EXPECT_FALSE(DownloadWaitHolds(first));
  Finish();
}

TEST_F(DownloadTest, PostsSendTheirBodyWithItsContentType) {
  struct Case {
    std::string text, type, body;
  };
  const Case cases[] = {
      {"a=1&b=2", "application/x-www-form-urlencoded", "a=1&b=2"},
      {"dropped<<CONTENT>>application/json<<CONTENT_END>>{\"k\":1}", "application/json", "{\"k\":1}"},
      {"<<CONTENT>>text/plain\r\nX-Added: 1<<CONTENT_END>>b", "text/plainX-Added: 1", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(Start(Local("/echo"), "", true, kSelfString, nullptr, true, c.text));
    Finish();
    const test::HttpTestServer::Request r = server_.LastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.Header("Content-Type"), c.type);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.Header("X-Added"), "") << "a line break in the type adds no header";
    EXPECT_NE(g_VariableStore.ReadString(kSelfString).find(c.body), std::string::npos) << "the echo comes back";
  }
  ASSERT_TRUE(Start(Local("/echo"), "", true, 0));
  Finish();
  EXPECT_EQ(server_.LastRequest().method, "GET");
  EXPECT_EQ(server_.LastRequest().Header("Accept"), "*/*");
  EXPECT_EQ(server_.LastRequest().Header("User-Agent"), "NARV RPG EDITOR");
}

TEST_F(DownloadTest, QuickStartsWaitLongerAndLocalhostNeverWaits) {
  // Every start but the localhost one is refused by the worker at once, so
  // only the main thread's waits count.
  std::vector<int> waits;
  for (int i = 0; i < 8; ++i) {
    const bool local = i == 3;
    const int before = DxGetTickMs();
    ASSERT_TRUE(Start(local ? "http://localhost:1/a.txt" : "gopher://h/a.txt", "a.txt"));
    waits.push_back(DxGetTickMs() - before);
    Finish();
    g_SystemState.playTimeSeconds += 1;
  }
  // Real waits may run a little long; the virtual clock is exact.
  const int expected[] = {0, 200, 400, 0, 400, 1400, 2400, 3400};
  for (int i = 0; i < 8; ++i) {
    EXPECT_GE(waits[i], expected[i]) << "start " << i;
    EXPECT_LT(waits[i], expected[i] + 150) << "start " << i;
  }
  // Thirty-one seconds later nothing counts any more.
  g_SystemState.playTimeSeconds += 31;
  const int before = DxGetTickMs();
  ASSERT_TRUE(Start("gopher://h/a.txt", "a.txt"));
  EXPECT_LT(DxGetTickMs() - before, 150);
  Finish();
}

TEST_F(DownloadTest, AnAbortStopsAndJoinsTheWorkerAtOnce) {
  struct Case {
    const char* what;
    std::string path;
    int settleMs;  // how long the worker runs before the abort
  };
  const Case cases[] = {
      {"in its pause after the answer", "/slow", 50},
      {"in the middle of a slow body", "/slow", 800},
      {"right after the start", "/slow", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    g_VariableStore.WriteString(kSelfString, nullptr, "before");
    int32_t wait = 0;
    ASSERT_TRUE(Start(Local(c.path), "s/slow.bin", false, kSelfString, &wait));
    std::this_thread::sleep_for(std::chrono::milliseconds(c.settleMs));
    PollDownload();
    EXPECT_EQ(g_DownloadProgress[5], 0) << "still running";
    const auto before = std::chrono::steady_clock::now();
    AbortDownload();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(2)) << "the worker let go at once";
    EXPECT_FALSE(g_DownloadState.Thread.joinable()) << "no thread is left";
    EXPECT_FALSE(g_DownloadState.Busy);
    EXPECT_FALSE(DownloadWaitHolds(wait));
    EXPECT_EQ(g_DownloadProgress[5], -1) << "at once, before the next poll";
    EXPECT_EQ(g_DownloadState.Result, -1);
    EXPECT_FALSE(fs::exists(game_ / "slow_tmp"));
    EXPECT_FALSE(fs::exists(game_ / "s/slow.bin"));
    EXPECT_TRUE(reports_.empty());
    PollDownload();
    EXPECT_EQ(g_DownloadProgress[5], -1);
    EXPECT_EQ(g_VariableStore.ReadString(kSelfString), "before") << "an abandoned download fills nothing";
  }
  EXPECT_TRUE(server_.WaitFinishedConnections(static_cast<int>(server_.Requests().size()), 5000))
      << "every connection was closed";
  AbortDownload();  // without a worker nothing happens
  EXPECT_FALSE(g_DownloadState.Busy);
}

// Text in the game's code page (932): lines of ASCII, kana and kanji.
std::string Cp932Text(size_t bytes) {
  static const std::string kLine = "Line 42: \x82\xA0\x82\xA2\x8A\xBF\x8E\x9A\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\r\n";
  std::string text;
  text.reserve(bytes + kLine.size());
  while (text.size() < bytes) text += kLine;
  text.resize(bytes);
  return text;
}

TEST(DownloadAbort, AnAbortDuringTheTextConversionReturnsWithinItsBound) {
  test::HttpTestServer::Options options;
  options.text = Cp932Text(size_t{48} << 20);
  test::HttpTestServer server(options);
  ASSERT_TRUE(server.Running());
  ResetNetGlobals();
  g_VariableStore = VariableStore();
  g_VariableStore.WriteString(kSelfString, nullptr, "before");
  const std::string url = "http://localhost:" + std::to_string(server.Port()) + "/text";
  ASSERT_TRUE(g_DownloadState.StartDownload(url.c_str(), "", true, kSelfString, nullptr, false, "", true));
  // The body is in once the figures show all of it: the conversion runs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PollDownload();
  } while (g_DownloadProgress[0] < static_cast<int32_t>(options.text.size()) && g_DownloadState.Busy &&
           std::chrono::steady_clock::now() < until);
  ASSERT_EQ(g_DownloadProgress[0], static_cast<int32_t>(options.text.size()));
  const auto before = std::chrono::steady_clock::now();
  AbortDownload();
  const auto took = std::chrono::steady_clock::now() - before;
  // The bound, and a margin for a loaded machine.
  EXPECT_LT(took, std::chrono::milliseconds(kAbandonWaitMs + 1000));
  if (!g_DownloadState.Busy) {
    EXPECT_EQ(g_DownloadProgress[5], -1);
    PollDownload();
    EXPECT_EQ(g_VariableStore.ReadString(kSelfString), "before") << "an abandoned download fills nothing";
  } else {
    // The worker had ended already: it is collected as usual.
    PollDownload();
    EXPECT_FALSE(g_DownloadState.Busy);
  }
  ResetNetGlobals();
  g_VariableStore = VariableStore();
}

TEST_F(DownloadTest, AConvertedTextArrivesWhole) {
  // Long enough for several conversion pieces, cut inside a character at
  // every piece's end.
  std::string text = "x" + Cp932Text((size_t{3} << 20) + 7);
  text.resize(text.size() - 1);
  test::HttpTestServer::Options options;
  options.text = text;
  test::HttpTestServer server(options);
  ASSERT_TRUE(server.Running());
  const std::string url = "http://localhost:" + std::to_string(server.Port()) + "/text";
  ASSERT_TRUE(Start(url, "", true, kSelfString, nullptr, false, "", true));
  Finish();
  EXPECT_EQ(g_DownloadState.Result, 1);
  EXPECT_EQ(g_VariableStore.ReadString(kSelfString), SvcFromWide(65001, SvcToWide(932, text)));
}

TEST_F(DownloadTest, AWorkerThatEndedIsCollectedByThePollNotAbandoned) {
  ASSERT_TRUE(Start(Local("/text"), "t.txt"));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!g_DownloadState.ThreadEnded && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  AbortDownload();
  EXPECT_TRUE(g_DownloadState.Busy);
  PollDownload();
  EXPECT_FALSE(g_DownloadState.Busy);
  EXPECT_EQ(g_DownloadState.Result, 1);
  EXPECT_EQ(test::ReadFile(game_ / "t.txt"), server_.Text());
}

TEST_F(DownloadTest, TheResetStopsARunningWorker) {
  ASSERT_TRUE(Start(Local("/slow"), "slow.bin"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ResetNetGlobals();
  EXPECT_FALSE(g_DownloadState.Thread.joinable());
  EXPECT_FALSE(g_DownloadState.Busy);
  EXPECT_EQ(g_DownloadProgress[5], -1);
  EXPECT_FALSE(fs::exists(game_ / "slow_tmp"));
}

TEST(DownloadReport, UrlsLoseTheirCredentials) {
  struct Case {
    std::string url, shown;
  };
  const Case cases[] = {
      {"http://user:secret@host/a.txt", "http://***@host/a.txt"},
      {"https://user@host:8080/", "https://***@host:8080/"},
      {"http://host/a@b.txt", "http://host/a@b.txt"},
      {"http://host/?to=a@b", "http://host/?to=a@b"},
      {"http://host", "http://host"},
      {"nothing", "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlForReport(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace narv
