// The font files a game brings along, run as a player would: named pipes
// and links leading out of the folder under font names hold nothing up and
// are never opened.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;
using narv::test::RunHeadless;
using narv::test::RunResult;

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> FontBytes() {
  const std::string font = narv::test::ReadFile(kDejaVu);
  return std::vector<uint8_t>(font.begin(), font.end());
}

TEST(GameFonts, NamedPipesCalledFontsHoldNoStartUp) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  ASSERT_TRUE(game.Bytes("Data/Real.ttf", FontBytes()));
  for (const char* pipe : {"x.ttf", "Data/y.ttf", "Data/z.ttc"}) {
    ASSERT_EQ(::mkfifo(game.PathOf(pipe).c_str(), 0644), 0) << pipe;
  }
  // A run held by a pipe would end only by the runner's time limit (124).
  const RunResult r = RunHeadless("--frames 30 " + game.Root().string(), dir);
  EXPECT_EQ(r.code, 0) << r.err;
  for (const char* pipe : {"x.ttf", "Data/y.ttf", "Data/z.ttc"}) EXPECT_TRUE(fs::is_fifo(game.PathOf(pipe))) << pipe;
}

// The names of the entries of `folder` opened or read since the watch began.
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return fd_ >= 0; }
  std::vector<std::string> Touched() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        names.push_back(e->len ? e->name : "(the folder)");
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

TEST(GameFonts, FontLinksLeadingOutOfTheGameFolderAreNeverOpened) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  ASSERT_TRUE(narv::fixture::WriteMinimalGame(game));
  const fs::path outside = dir.Path() / "outside";
  fs::create_directories(outside);
  {
    const std::vector<uint8_t> font = FontBytes();
    ASSERT_FALSE(font.empty());
    std::ofstream(outside / "Font.ttf", std::ios::binary).write(reinterpret_cast<const char*>(font.data()),
                                                                 static_cast<std::streamsize>(font.size()));
  }
  // A pipe: a blocking open of it would hold the start-up for ever.
  ASSERT_EQ(::mkfifo((outside / "pipe").c_str(), 0644), 0);
  fs::create_symlink(outside / "Font.ttf", game.PathOf("out.ttf"));
  fs::create_symlink("../../outside/Font.ttf", game.PathOf("Data/Up.TTC"));
  fs::create_symlink(outside / "pipe", game.PathOf("Data/pipe.ttf"));

  const OpenWatch watch(outside);
  ASSERT_TRUE(watch.Watching());
  const RunResult r = RunHeadless("--frames 30 " + game.Root().string(), dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(watch.Touched(), std::vector<std::string>{}) << "nothing outside the game folder is opened";
}

}  // namespace
