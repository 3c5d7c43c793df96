// A game whose data folder is one large archive, run as a player would,
// while another program empties the archive beneath it: the game plays on
// from what it holds in memory, to its end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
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

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArch = 0;  // no hold: nothing matches
#endif

// In the process about to become the game: every call that puts a thread
// at idle priority (what the reader in the background does before it reads
// a byte) waits until the test answers it. The answers come through the
// descriptor returned, -1 when the system has no such hold.
int HoldCallsForIdlePriority() {
  constexpr uint32_t kLowHalf = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sched_setscheduler, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]) + kLowHalf),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SCHED_IDLE, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (kArch == 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// The game, started with `argv` (the first its program's path), its
// standard error into `err`. It ends with the test however that ends:
// killed and reaped when it goes out of scope, and killed by the system
// should the test itself be killed.
class Game {
 public:
  Game(std::vector<std::string> argv, const fs::path& err) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe in the child of a process with threads.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(126);
      const int listener = HoldCallsForIdlePriority();
      SendDescriptor(pair[1], listener);
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, 2) != 2) ::_exit(126);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    if (pid_ > 0) listener_ = ReceiveDescriptor(pair[0]);
    ::close(pair[0]);
  }
  ~Game() {
    if (listener_ >= 0) ::close(listener_);
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  pid_t Pid() const { return pid_; }
  bool Holds() const { return listener_ >= 0; }

  // Waits (up to a minute, and while the game runs) until a thread of the
  // game asks for idle priority, which it then does not get: the thread
  // waits until Release.
  bool WaitForHeldCall() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && !Ended()) {
      pollfd p = {listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      std::memset(&held_, 0, sizeof held_);
      if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &held_) == 0) return true;
    }
    return false;
  }
  // The held call goes on; any later one gets no hold (and the thread
  // making it stays at its priority).
  void Release() {
    seccomp_notif_resp answer = {};
    answer.id = held_.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    ::close(listener_);
    listener_ = -1;
  }

  // Whether it has ended, its exit code then kept for Wait.
  bool Ended() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  // Its exit code; a run that hangs is ended (124) before the test's own
  // time limit.
  int Wait() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
        ended_ = true;
        return 124;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  // A descriptor (or, for -1, none) over a local socket.
  static void SendDescriptor(int socket, int fd) {
    char byte = 0;
    iovec data = {&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr m = {};
    m.msg_iov = &data;
    m.msg_iovlen = 1;
    if (fd >= 0) {
      m.msg_control = room;
      m.msg_controllen = sizeof room;
      cmsghdr* c = CMSG_FIRSTHDR(&m);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    if (::sendmsg(socket, &m, 0) != 1) ::_exit(126);
    if (fd >= 0) ::close(fd);
  }
  static int ReceiveDescriptor(int socket) {
    char byte = 0;
    iovec data = {&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr m = {};
    m.msg_iov = &data;
    m.msg_iovlen = 1;
    m.msg_control = room;
    m.msg_controllen = sizeof room;
    if (::recvmsg(socket, &m, MSG_CMSG_CLOEXEC) != 1) return -1;
    const cmsghdr* c = CMSG_FIRSTHDR(&m);
    if (!c || c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return fd;
  }

  pid_t pid_ = -1;
  int listener_ = -1;
  seccomp_notif held_ = {};
  bool ended_ = false;
  int status_ = 0;
};

// Whether the system's list of locks names a lease `pid` holds.
bool HoldsLease(pid_t pid) {
  const std::string holder = " " + std::to_string(pid) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("LEASE") != std::string::npos && line.find(holder) != std::string::npos) return true;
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

  // The game plays until this test closes it, after the cut, as a player
  // closes the window: it cannot have ended by itself before.
  const bool leases = narv::test::LeasesAvailable(dir.Path());
  Game player({NARV_HEADLESS_BIN, "--frames", "100000000", "--capture", "1100:" + shown.string(),
               game.Root().string()},
              err);
  ASSERT_GT(player.Pid(), 0);
  std::error_code cut;
  if (leases) {
    ASSERT_TRUE(player.Holds()) << "no hold on the reader in the background";
    // The reader in the background is held before it reads a byte, so every
    // block the game has not read itself is still missing at the cut.
    ASSERT_TRUE(player.WaitForHeldCall()) << "no reader in the background: " << narv::test::ReadFile(err);
    ASSERT_TRUE(HoldsLease(player.Pid())) << "the game took no lease on its archive: " << narv::test::ReadFile(err);
    // Waits until the game has read what it still lacked.
    fs::resize_file(archive, 0, cut);
    player.Release();
  } else {
    // Without leases the game reads its archive whole at the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::resize_file(archive, 0, cut);
  }
  EXPECT_FALSE(cut) << cut.message();
  EXPECT_FALSE(player.Ended()) << "the archive was emptied while the game ran";
  EXPECT_EQ(fs::file_size(archive), 0u);

  // It plays on from memory, shows the picture and closes when asked.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(shown) && !player.Ended() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(player.Pid(), SIGTERM);
  EXPECT_EQ(player.Wait(), 0) << narv::test::ReadFile(err);
  const std::string said = narv::test::ReadFile(err);
  EXPECT_EQ(said.find("report:"), std::string::npos) << said;
  EXPECT_EQ(said.find("box:"), std::string::npos) << said;
  const narv::test::FramePixels frame = narv::test::ReadPngPixels(shown);
  ASSERT_FALSE(frame.Empty());
  EXPECT_EQ(frame.At(410, 390), kMark) << "the picture, read from the archive held in memory after the cut";
}

}  // namespace
