// The download command, built argument by argument: what it hands to the
// download, the waits of its event, and its own reports.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_fixture.h"
#include "commands/families.h"
#include "data/basic_data.h"
#include "data/common_event.h"
#include "data/event_command.h"
#include "interpreter/interpreter_host.h"
#include "interpreter/variable_store.h"
#include "net/download.h"
#include "platform/services.h"
#include "support/http_test_server.h"

namespace narv {
namespace {

namespace fs = std::filesystem;
using test::Var;
constexpr int32_t Str(int n) { return 3'000'000 + n; }
constexpr const char* kOutside = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

// The first int argument.
constexpr int32_t kNoFile = 1, kWait = 2;
// The options.
constexpr int32_t kUrlUtf8 = 1 << 1, kEncodeQuery = 1 << 2, kPost = 1 << 4, kBodyUtf8 = 1 << 5,
                  kEncodeBody = 1 << 6, kResultUtf8 = 1 << 8;

EventCommand Command(std::vector<int32_t> ints, std::vector<std::string> texts) {
  EventCommand c;
  c.arguments.assign(0, 0);
  for (int32_t v : ints) c.arguments.push_back(v);
  for (std::string& t : texts) c.texts.push_back(std::move(t));
  return c;
}

// 260, the flags, the target variable, the options when given; the URL,
// the target path and the body when given.
EventCommand Download(int32_t flags, int32_t variable, std::optional<int32_t> options, std::string url,
                      std::string target, std::optional<std::string> body = std::nullopt) {
  std::vector<int32_t> ints = {260, flags, variable};
  if (options) ints.push_back(*options);
  std::vector<std::string> texts = {std::move(url), std::move(target)};
  if (body) texts.push_back(*body);
  return Command(ints, texts);
}

// "Variable 1 = 1", the mark that the event went on.
EventCommand Mark() { return Command({121, Var(1), 1, 0, 0}, {}); }

// The downloads hold their waiters as the game's do.
class DownloadWaits : public InterpreterGameHost {
 public:
  bool DownloadWaitHolds(int32_t ticket) override { return narv::DownloadWaitHolds(ticket); }
};

class DownloadCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetNetGlobals();
    commands::RegisterDownloadCommands();
    SetInterpreterGameHost(&gameHost_);
    SvcSetExeFolder(dir_.Str());
    g_BasicData.textIsUtf8 = 1;
    ASSERT_TRUE(server_.Running());
  }
  void TearDown() override {
    ResetNetGlobals();
    SvcSetExeFolder("");
    g_BasicData = BasicDataRecord();
    CommandTest::TearDown();
  }

  std::string Local(const std::string& path) const {
    return "http://localhost:" + std::to_string(server_.Port()) + path;
  }

  // Common event `id` made of these commands, run frame by frame with the
  // download polled before the event, as the frame loop does, until it ends
  // or nothing more happens. Answers the frames it took.
  int Run(std::vector<EventCommand> list, int32_t id = 0) {
    list.push_back(Command({kListEndCode}, {}));
    AddCommonEvent(id, "");
    g_CommonEvents[static_cast<size_t>(id)].commands = std::move(list);
    if (g_VariableStore.CommonSelfStrings.size() < g_CommonEvents.size()) {
      g_VariableStore.CommonSelfStrings.resize(g_CommonEvents.size(), std::vector<std::string>(5));
    }
    main_.isMain = 1;
    main_.StartCommonEvent(id);
    main_.commonEventId = id;
    int frames = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((main_.Running() || g_DownloadState.Busy) && std::chrono::steady_clock::now() < until) {
      PollDownload();
      Frame(main_);
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return frames;
  }

  test::TempDir dir_;
  test::HttpTestServer server_;
  DownloadWaits gameHost_;
};

TEST_F(DownloadCommandTest, AWaitingEventGoesOnOnceItsTextHasArrived) {
  g_VariableStore.WriteString(Str(1), nullptr, "before");
  main_.isMain = 1;
  AddCommonEvent(0, "");
  g_CommonEvents[0].commands = {Download(kNoFile | kWait, Str(1), kResultUtf8, Local("/text"), ""), Mark(),
                                Command({kListEndCode}, {})};
  main_.StartCommonEvent(0);
  main_.commonEventId = 0;
  PollDownload();
  Frame(main_);
  EXPECT_TRUE(g_DownloadState.Busy);
  EXPECT_EQ(V(1), 0) << "the event waits";
  EXPECT_EQ(main_.line, 1);
  while (!g_DownloadState.ThreadEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Frame(main_);
  EXPECT_EQ(V(1), 0) << "still waiting until the poll has seen the end";
  PollDownload();
  Frame(main_);
  EXPECT_EQ(V(1), 1) << "in the frame the end is noticed";
  EXPECT_EQ(main_.downloadWait, 0);
  EXPECT_EQ(g_VariableStore.ReadString(Str(1)), server_.Text());
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(fs::is_empty(dir_.Path())) << "no file in no-file mode";
}

TEST_F(DownloadCommandTest, WithoutTheWaitTheEventGoesOnAtOnce) {
  const int frames = Run({Download(0, Str(2), std::nullopt, Local("/text"), "got/t.txt"), Mark()});
  EXPECT_GT(frames, 1);
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(test::ReadFile(dir_.Path() / "got/t.txt"), server_.Text());
  EXPECT_EQ(g_VariableStore.ReadString(Str(2)), server_.Text());
}

TEST_F(DownloadCommandTest, TheOptionsShapeTheRequest) {
  struct Case {
    const char* what;
    std::optional<int32_t> options;
    std::string url;  // after the server's address
    std::optional<std::string> body;
    std::string method, target, sentBody;
  };
  const Case cases[] = {
      {"a query encoded after its first ?", kUrlUtf8 | kEncodeQuery, "/echo?a=b c&d=/?\xC3\xA9", std::nullopt, "GET",
       "/echo?a=b+c&d=%2F%3F%C3%A9", ""},
      {"no ? leaves the URL as it is", kUrlUtf8 | kEncodeQuery, "/echo", std::nullopt, "GET", "/echo", ""},
      {"a query left as written", kUrlUtf8, "/echo?a=1&b=2", std::nullopt, "GET", "/echo?a=1&b=2", ""},
      {"a body posted as written", kUrlUtf8 | kPost | kBodyUtf8, "/echo", "x=\xC3\xA9", "POST", "/echo",
       "x=\xC3\xA9"},
      {"a body encoded", kUrlUtf8 | kPost | kBodyUtf8 | kEncodeBody, "/echo", "x=a b/c", "POST", "/echo",
       "x=a+b%2Fc"},
      {"a body in the code page", kUrlUtf8 | kPost, "/echo", "\xE3\x81\x82", "POST", "/echo", "\x82\xA0"},
      {"the POST bit without a third text is a GET", kUrlUtf8 | kPost, "/echo", std::nullopt, "GET", "/echo", ""},
      {"three ints only: a GET", std::nullopt, "/echo", "ignored", "GET", "/echo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    Run({Download(kNoFile | kWait, Str(3), c.options, Local(c.url), "", c.body)});
    EXPECT_TRUE(reports_.empty()) << reports_.front().message;
    const test::HttpTestServer::Request r = server_.LastRequest();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.body, c.sentBody);
  }
}

TEST_F(DownloadCommandTest, TheReceivedTextIsConvertedFromTheCodePageUnlessItIsUtf8) {
  test::HttpTestServer::Options o;
  o.text = "\x82\xA0";  // one character in code page 932
  test::HttpTestServer sjis(o);
  const std::string url = "http://localhost:" + std::to_string(sjis.Port()) + "/text";
  Run({Download(kNoFile | kWait, Str(4), std::nullopt, url, "")});
  EXPECT_EQ(g_VariableStore.ReadString(Str(4)), "\xE3\x81\x82");
  Run({Download(kNoFile | kWait, Str(4), kResultUtf8, url, "")});
  EXPECT_EQ(g_VariableStore.ReadString(Str(4)), "\x82\xA0") << "taken as it came";
}

TEST_F(DownloadCommandTest, TheCommonEventsOwnStringsAreNamedRelatively) {
  Run({Download(kNoFile | kWait, 1'600'005, kResultUtf8, Local("/text"), "")}, 7);
  EXPECT_EQ(g_VariableStore.ReadString(15'000'705), server_.Text());
}

TEST_F(DownloadCommandTest, RefusalsStartNothing) {
  struct Case {
    const char* what;
    int32_t variable;
    std::string target;
    std::string reported;  // the first text of the one report ("" none)
  };
  const Case cases[] = {
      {"variable -1", -1, "a.txt", ""},
      {"variable -4", -4, "a.txt", ""},
      {"a parent folder", 0, "../a.txt", kOutside},
      {"an absolute path", 0, "/tmp/a.txt", kOutside},
      {"a drive", 0, "c:a.txt", kOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports_.clear();
    Run({Download(kWait, c.variable, std::nullopt, Local("/text"), c.target), Mark()});
    EXPECT_EQ(V(1), 1) << "the event goes on";
    SetV(1, 0);
    EXPECT_FALSE(g_DownloadState.Busy);
    if (c.reported.empty()) {
      EXPECT_TRUE(reports_.empty());
    } else {
      ASSERT_EQ(reports_.size(), 1u);
      EXPECT_EQ(reports_[0].message, c.reported);
      EXPECT_EQ(reports_[0].location, c.target);
    }
  }
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

TEST_F(DownloadCommandTest, ASecondDownloadWhileOneRunsIsReportedAndLeavesTheFirstAlone) {
  const std::string url = Local("/text");
  Run({Download(0, 0, std::nullopt, url, "one.txt"),
       Download(kWait, 0, std::nullopt, "http://user:secret@localhost/\\v[1]", "two.txt"), Mark()});
  EXPECT_EQ(V(1), 1);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message,
            "前のインターネット接続が未終了です、以下のURLに接続できませんでした");
  EXPECT_EQ(reports_[0].location, "http://***@localhost/\\v[1]") << "as written, without its password";
  EXPECT_EQ(test::ReadFile(dir_.Path() / "one.txt"), server_.Text());
  EXPECT_FALSE(fs::exists(dir_.Path() / "two.txt"));
}

}  // namespace
}  // namespace narv
