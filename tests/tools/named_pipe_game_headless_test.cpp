// A game whose files meet named pipes, run as a player would: a download
// whose target is a pipe, one whose temporary name is a pipe, and a copy
// whose source is a pipe. None of them waits for the pipe's other end: the
// game goes on, reports the download it could not write, and ends by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/http_test_server.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kVar = 2'000'000, kStr = 3'000'000;

std::string Id(int32_t id) { return std::to_string(id); }
std::string Download(const std::string& url, const std::string& target) {
  return "cmd 260 2 0 0 : " + url + " | " + target + "\n";  // into a file, waiting for its end
}

TEST(NamedPipeGame, DownloadsAndCopiesMeetingPipesGoOnAndTheGameEnds) {
  narv::test::HttpTestServer server;
  ASSERT_TRUE(server.Running());
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  const std::string base = "http://localhost:" + std::to_string(server.Port());
  std::string e = "event pipes\nstart 1 2\ncondition " + Id(kVar) + " 0\n";
  e += Download(base + "/text", "into.pipe");
  e += Download(base + "/text", "text.txt");
  e += "cmd 10001 18 : from.pipe>>copied.txt\n";
  e += "cmd 122 " + Id(kStr + 1) + " 0 : went on\n";
  e += "cmd 122 " + Id(kStr + 1) + " 1536 : done.txt\n";  // S[1] written to the file it names
  e += "cmd 175\n";
  ASSERT_TRUE(narv::fixture::WriteDescription("commonevents Data/BasicData/CommonEvent.dat <<END\n" + e + "END\n",
                                              game, &error))
      << error;
  for (const char* pipe : {"into.pipe", "text_tmp", "from.pipe"}) {
    ASSERT_EQ(::mkfifo(game.PathOf(pipe).c_str(), 0644), 0) << pipe;
  }

  const narv::test::RunResult r = narv::test::RunHeadless("--realtime --frames 3000 " + game.Root().string(), dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("done.txt")), "went on") << r.err;
  const size_t report = r.err.find("report: [ダウンロード] ");
  ASSERT_NE(report, std::string::npos) << "the write-failed report: " << r.err;
  EXPECT_NE(r.err.find("into.pipe", report), std::string::npos) << "it names the pipe: " << r.err;
  EXPECT_EQ(narv::test::ReadFile(game.PathOf("text.txt")), server.Text()) << "delivered beside the pipe";
  EXPECT_FALSE(fs::exists(game.PathOf("copied.txt"))) << "a pipe is no file to copy";
  for (const char* pipe : {"into.pipe", "text_tmp", "from.pipe"}) EXPECT_TRUE(fs::is_fifo(game.PathOf(pipe))) << pipe;
}

}  // namespace
