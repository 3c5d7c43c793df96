// A game that downloads, run as a player would against a loopback server: a
// text into a string variable, a file into its folder, a failing URL, a
// refused target, a download still running when the game ends, and one
// running while the game goes back to its title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kVar = 2'000'000, kStr = 3'000'000;

std::string Id(int32_t id) { return std::to_string(id); }
// S[n] := text, or with `op` another string operation on it (6 writes it to
// the file the text names).
std::string Str(int n, const std::string& text, int op = 0) {
  return "cmd 122 " + Id(kStr + n) + " " + std::to_string(op << 8) + " : " + text + "\n";
}
// V[n] := value (a literal, or a variable ID from 1,000,000 on, as the
// system values 9,000,000 + n).
std::string SetVar(int n, int32_t value) { return "cmd 121 " + Id(kVar + n) + " " + Id(value) + " 0 0\n"; }
// The download command: flags (1 no file, 2 wait), target string, options.
std::string Download(int flags, int32_t variable, int options, const std::string& url, const std::string& target) {
  return "cmd 260 " + std::to_string(flags) + " " + Id(variable) + " " + std::to_string(options) + " : " + url +
         " | " + target + "\n";
}

// The one event, started by itself: each download waits for its end and
// what the events then read is written down; the last download is left
// running when the game ends.
std::string Game(const std::string& base) {
  std::string e = "event net\nstart 1 2\ncondition " + Id(kVar) + " 0\n";
  e += Download(3, kStr + 1, 256, base + "/text", "");
  e += Download(2, 0, 0, base + "/file", "got/file.bin");
  e += SetVar(1, 9'000'048) + SetVar(2, 9'000'051) + SetVar(3, 9'000'043) + SetVar(4, 9'000'044);
  e += Str(2, "\\v[1] \\v[2] \\v[3] \\v[4]");
  e += Download(2, 0, 0, base + "/status/404", "bad/x.txt");
  e += SetVar(1, 9'000'048) + SetVar(2, 9'000'051);
  e += Str(3, "\\v[1] \\v[2]");
  e += Download(2, 0, 0, "ab", "c.txt");
  e += Download(2, 0, 0, base + "/text", "../outside.txt");
  e += Str(4, "\\s[1]/\\s[2]/\\s[3]");
  e += Str(4, "result.txt", 6);
  e += Download(0, 0, 0, base + "/slow", "slow.bin");
  e += "cmd 175\n";
  return "commonevents Data/BasicData/CommonEvent.dat <<END\n" + e + "END\n";
}

TEST(DownloadGame, FetchesATextAndAFileReportsItsFailuresAndLeavesNothingRunning) {
  narv::test::HttpTestServer server;
  ASSERT_TRUE(server.Running());
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  const std::string base = "http://localhost:" + std::to_string(server.Port());
  ASSERT_TRUE(narv::fixture::WriteDescription(Game(base), game, &error)) << error;

  const narv::test::RunResult r = narv::test::RunHeadless("--realtime --frames 3000 " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string size = std::to_string(server.FileBytes().size());
  // A text file is written with CR LF line ends.
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("result.txt")),
            "hello from the test server\r\n/1 200 " + size + " " + size + "/-1 404")
      << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("got/file.bin")), server.FileBytes());
  EXPECT_FALSE(fs::exists(game.PathOf("bad/x.txt")));
  EXPECT_FALSE(fs::exists(dir.Path() / "outside.txt")) << "nothing is written outside the game folder";
  EXPECT_NE(r.err.find("report: No file name is given in the URL | URL : ab"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("outside the game folder ([./] cannot be used either) | ../outside.txt"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("404"), std::string::npos) << "a refused status is not reported";
  // The game ended while the last download ran: it was abandoned.
  EXPECT_FALSE(fs::exists(game.PathOf("slow.bin")));
  EXPECT_FALSE(fs::exists(game.PathOf("slow_tmp")));
  for (const auto& entry : fs::directory_iterator(game.Root())) {
    EXPECT_EQ(entry.path().string().find("_tmp"), std::string::npos) << entry.path();
  }
}

// A slow download is started and, once its first byte is in, left in one of
// four ways. Three common events start by themselves on the download's
// values, which live through a return to the title: "net" while no byte was
// ever counted (system value 43 is 0 before any download and -1 after one
// was abandoned), "done" once a download has ended well (48 is 1), and
// "abandoned" once one was stopped, which waits longer than the download
// would have taken before it ends the game.
TEST(DownloadGame, OnlyTheF12ReturnTheShutDownAndTheGamesOwnStopAbandonADownload) {
  // Waits a frame at a time until the download has counted a byte.
  const std::string firstByte =
      "cmd 170 @0\ncmd 111 1 9000043 0 16 @1\ncmd 401 1 @1\ncmd 171 @2\ncmd 499 @1\ncmd 180 1 @1\ncmd 498 @0\n";
  struct Case {
    const char* what;
    std::string leave;  // the commands after the first byte
    std::string input;  // the input script, if any
    bool written;
  };
  const Case cases[] = {
      {"the event command's return to the title keeps it", "cmd 174\n", "", true},
      {"the F12 return abandons it", "cmd 180 600\n", "60 tap F12\n", false},
      {"-1 into system value 48 abandons it", "cmd 121 9000048 -1 0 0\ncmd 180 2\n", "", false},
      {"the end of the game abandons it", "cmd 175\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    narv::test::HttpTestServer::Options options;
    options.bigSize = 150;  // /slow: 150 bytes, one each 20 ms
    options.slowIntervalMs = 20;
    narv::test::HttpTestServer server(options);
    ASSERT_TRUE(server.Running());
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
    const std::string base = "http://localhost:" + std::to_string(server.Port());
    std::string e = "event net\nstart 1 2\ncondition 9000043 0\n" + Download(0, 0, 0, base + "/slow", "slow.bin") +
                    firstByte + c.leave;
    e += "event done\nstart 1 2\ncondition 9000048 1\ncmd 175\n";
    e += "event abandoned\nstart 1 2\ncondition 9000043 -1\ncmd 180 240\ncmd 175\n";
    ASSERT_TRUE(narv::fixture::WriteDescription("commonevents Data/BasicData/CommonEvent.dat <<END\n" + e + "END\n",
                                                game, &error))
        << error;
    std::string args = "--realtime --frames 3000 ";
    if (!c.input.empty()) {
      std::ofstream(dir.Path() / "input.txt") << c.input;
      args += "--input " + (dir.Path() / "input.txt").string() + " ";
    }

    const narv::test::RunResult r = narv::test::RunHeadless(args + game.Root().string(), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    if (c.written) {
      EXPECT_EQ(narv::test::ReadFile(game.PathOf("slow.bin")), std::string(150, 'x')) << r.err;
    } else {
      EXPECT_FALSE(fs::exists(game.PathOf("slow.bin")));
    }
    EXPECT_FALSE(fs::exists(game.PathOf("slow_tmp")));
    int slow = 0;
    for (const auto& req : server.Requests()) slow += req.target == "/slow" ? 1 : 0;
    EXPECT_EQ(slow, 1) << "never started again after the title";
  }
}

}  // namespace
