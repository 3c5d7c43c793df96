// A game whose data folder is one large archive, run as a player would,
// while another program empties the archive beneath it: the game plays on
// from what it holds in memory, to its end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "director_game.h"
#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A program started with these arguments (the first its path, looked for
// on the search path), its standard error into `err`.
pid_t StartProgram(std::vector<std::string> all, const fs::path& err) {
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Its exit code; a run that hangs is ended (124) before the test's own
// time limit.
int WaitFor(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return 124;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first core the test may run on.
int OneCore() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) return i;
  }
  return 0;
}

// Whether the process `pid` comes to hold a lease (the system's list of
// locks names its holder) before it ends.
bool WaitForLease(pid_t pid) {
  const std::string holder = " " + std::to_string(pid) + " ";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("LEASE") != std::string::npos && line.find(holder) != std::string::npos) return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != 0) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// The one event shows, a thousand frames after the start, a picture that
// lies in the archive between the last two media, in the block the reader
// in the background would come to last.
const std::string kGame = narv::test::DirectorGameHead("Cut") + R"GAME(cmd 150 0 1 0 1 1 1 255 400 380 100 0 0 6579300 1000 : Picture/Media8x.png
cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/Picture/Media8x.png <<END
size 20 20
colours C04040
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + narv::fixture::SmallGameTailText();

constexpr uint32_t kMark = 0xC04040;

TEST(ArchivedGame, PlaysToItsEndWhileAnotherProgramEmptiesItsArchive) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(kGame, game, &error)) << error;
  // 20 MB of media beside the game's data, stored as they are: the archive
  // is large enough to be read block by block after the start.
  std::mt19937 rng(5);
  std::vector<char> media(2u << 20);
  for (int i = 0; i < 10; ++i) {
    for (char& b : media) b = static_cast<char>(rng());
    std::ofstream(game.PathOf("Data/Picture/Media" + std::to_string(i) + ".bin"), std::ios::binary)
        .write(media.data(), static_cast<std::streamsize>(media.size()));
  }
  ASSERT_TRUE(narv::fixture::WriteDescription(
      "archive Data.narv <<END\nfrom Data\nremove\ncompress both\ncompress none Picture/Media*\nEND\n", game, &error))
      << error;
  const fs::path archive = game.PathOf("Data.narv");
  ASSERT_GT(fs::file_size(archive), 20u << 20);
  const fs::path err = dir.Path() / "stderr.txt", shown = dir.Path() / "shown.png";

  // On one core, where the reader in the background gets no time while the
  // game plays, so most blocks are still missing when the archive is
  // emptied.
  const pid_t pid = StartProgram({"taskset", "-c", std::to_string(OneCore()), NARV_HEADLESS_BIN, "--frames", "10000",
                                  "--capture", "1100:" + shown.string(), game.Root().string()},
                                 err);
  ASSERT_GT(pid, 0);
  if (narv::test::LeasesAvailable(dir.Path())) {
    ASSERT_TRUE(WaitForLease(pid)) << "the game took no lease on its archive: " << narv::test::ReadFile(err);
  } else {
    // Without leases the game reads its archive whole at the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Waits until the game has read what it still lacked.
  std::error_code cut;
  fs::resize_file(archive, 0, cut);
  EXPECT_FALSE(cut) << cut.message();
  int status = 0;
  const pid_t ended = ::waitpid(pid, &status, WNOHANG);
  EXPECT_EQ(ended, 0) << "the archive was emptied while the game ran";
  EXPECT_EQ(fs::file_size(archive), 0u);

  const int code = ended == pid ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : WaitFor(pid);
  EXPECT_EQ(code, 0) << narv::test::ReadFile(err);
  const std::string said = narv::test::ReadFile(err);
  EXPECT_EQ(said.find("report:"), std::string::npos) << said;
  EXPECT_EQ(said.find("box:"), std::string::npos) << said;
  const narv::test::FramePixels frame = narv::test::ReadPngPixels(shown);
  ASSERT_FALSE(frame.Empty());
  EXPECT_EQ(frame.At(410, 390), kMark) << "the picture, read from the archive held in memory after the cut";
}

}  // namespace
