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

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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

// The game's calls that wait for this test's answer, the first of them
// until the test lets it go on.
enum class Hold {
  // Putting a thread at idle priority: what the reader in the background
  // does before it reads a byte.
  kIdlePriority,
  // Reading a piece of 256 kB: the reader in the background reads its
  // blocks so (the game's own reads take whole blocks), and the first such
  // read is its first piece.
  kBackgroundPiece,
};

// In the process about to become the game: the calls `hold` names wait
// for the test's answer, which comes through the descriptor returned (-1
// when the system has no such hold).
int HoldCalls(Hold hold) {
  constexpr uint32_t kLowHalf = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0;
  const bool idle = hold == Hold::kIdlePriority;
  const uint32_t call = idle ? __NR_sched_setscheduler : __NR_pread64;
  const uint32_t arg = static_cast<uint32_t>(idle ? offsetof(seccomp_data, args[1]) : offsetof(seccomp_data, args[2]));
  const uint32_t value = idle ? uint32_t{SCHED_IDLE} : uint32_t{256} << 10;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, arg + kLowHalf),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (kArch == 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// The game, started with `argv` (the first its program's path), its
// standard error into `err`, the first of its calls `hold` names held. It
// ends with the test however that ends: killed and reaped when it goes out
// of scope, and killed by the system should the test itself be killed.
class Game {
 public:
  Game(std::vector<std::string> argv, const fs::path& err, Hold hold) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int pair[2];
    // A socket that reads as ended once the child is gone, should it end
    // before it sends.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe in the child of a process with threads.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(126);
      const int listener = HoldCalls(hold);
      SendDescriptor(pair[1], listener);
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, 2) != 2) ::_exit(126);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    if (pid_ > 0) listener_ = ReceiveDescriptor(pair[0]);
    ::close(pair[0]);
    if (listener_ >= 0) answering_ = std::thread([this] { Answer(); });
  }
  ~Game() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    closing_.store(true);
    if (answering_.joinable()) answering_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  pid_t Pid() const { return pid_; }
  bool Holds() const { return listener_ >= 0; }

  // Waits (up to a minute, and while the game runs) until the first call
  // held is made; the thread making it waits until Release.
  bool WaitForHeldCall() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!held_.load()) {
      if (std::chrono::steady_clock::now() > until || Ended()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The held call goes on.
  void Release() {
    if (held_.load()) GoOn(heldId_);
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
  // Within a minute: the child sends it before it starts the game.
  static int ReceiveDescriptor(int socket) {
    pollfd p = {socket, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) return -1;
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

  // Every call but the first goes on at once.
  void Answer() {
    while (!closing_.load()) {
      pollfd p = {listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (!(p.revents & POLLIN)) {
        // Nobody left to make a call: the game has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      seccomp_notif call;
      std::memset(&call, 0, sizeof call);
      if (::ioctl(listener_, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
      if (held_.load()) {
        GoOn(call.id);
      } else {
        heldId_ = call.id;
        held_.store(true);
      }
    }
  }
  void GoOn(uint64_t id) {
    seccomp_notif_resp answer = {};
    answer.id = id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ::ioctl(listener_, SECCOMP_IOCTL_NOTIF_SEND, &answer);
  }

  pid_t pid_ = -1;
  int listener_ = -1;
  std::thread answering_;
  std::atomic<bool> closing_{false};
  std::atomic<bool> held_{false};
  uint64_t heldId_ = 0;  // written before held_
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

// The one event shows, a thousand frames after the start, the picture
// `Picture/MediaNx.png`, which lies in the archive after the medium N.
std::string CutGame(int after) {
  const std::string picture = "Picture/Media" + std::to_string(after) + "x.png";
  return narv::test::DirectorGameHead("Cut") + "cmd 150 0 1 0 1 1 1 255 400 380 100 0 0 6579300 1000 : " + picture +
         "\n" + R"GAME(cmd 173 -1 0
END
image Data/MapChip/Tiles.png <<END
size 256 32
cell 32 32
colours - 4CA040 D8C078 A0A0A0 8C8C8C 2E7D32 - -
END
image Data/CharaChip/Hero.png <<END
size 96 128
END
)GAME" + "image Data/" + picture + " <<END\nsize 20 20\ncolours C04040\nEND\n" +
         narv::fixture::SmallGameTailText();
}

constexpr uint32_t kMark = 0xC04040;

// The game in `dir`, its picture after the medium `after`, its data folder
// packed into one archive of over 20 MB: the game's data first, then the
// media of 2 MB each, so the picture after medium N lies in the archive's
// block N + 1 of 2 MB. The archive's path, empty when it could not be
// written.
fs::path WriteArchivedGame(const narv::test::TempDir& dir, int after) {
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  EXPECT_TRUE(narv::fixture::WriteDescription(CutGame(after), game, &error)) << error;
  // 20 MB of media beside the game's data, stored as they are: the archive
  // is large enough to be read block by block after the start.
  std::mt19937 rng(5);
  std::vector<char> media(2u << 20);
  for (int i = 0; i < 10; ++i) {
    for (char& b : media) b = static_cast<char>(rng());
    std::ofstream(game.PathOf("Data/Picture/Media" + std::to_string(i) + ".bin"), std::ios::binary)
        .write(media.data(), static_cast<std::streamsize>(media.size()));
  }
  const bool packed = narv::fixture::WriteDescription(
      "archive Data.narv <<END\nfrom Data\nremove\ncompress both\ncompress none Picture/Media*\nEND\n", game, &error);
  EXPECT_TRUE(packed) << error;
  const fs::path archive = game.PathOf("Data.narv");
  if (!packed || fs::file_size(archive) <= 20u << 20) return {};
  return archive;
}

// How the game is run: it plays until this test closes it, after the cut,
// as a player closes the window, so it cannot have ended by itself before.
std::vector<std::string> GameRun(const narv::test::TempDir& dir, const fs::path& shown) {
  return {NARV_HEADLESS_BIN, "--frames", "100000000", "--capture", "1100:" + shown.string(),
          (dir.Path() / "game").string()};
}

// The game shows the picture and closes when asked, with no report.
void ShowsThePictureAndCloses(Game& player, const fs::path& err, const fs::path& shown) {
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
  EXPECT_EQ(frame.At(410, 390), kMark) << "the picture, read from the archive held in memory";
}

// After the cut: the game plays on from memory to its end.
void PlaysOnToItsEnd(Game& player, const fs::path& archive, const fs::path& err, const fs::path& shown) {
  EXPECT_FALSE(player.Ended()) << "the archive was emptied while the game ran";
  EXPECT_EQ(fs::file_size(archive), 0u);
  ShowsThePictureAndCloses(player, err, shown);
}

TEST(ArchivedGame, PlaysToItsEndWhileAnotherProgramEmptiesItsArchive) {
  narv::test::TempDir dir;
  // The picture in the block the reader in the background comes to last.
  const fs::path archive = WriteArchivedGame(dir, 8);
  ASSERT_FALSE(archive.empty());
  const fs::path err = dir.Path() / "stderr.txt", shown = dir.Path() / "shown.png";
  const bool leases = narv::test::LeasesAvailable(dir.Path());
  Game player(GameRun(dir, shown), err, Hold::kIdlePriority);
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
  PlaysOnToItsEnd(player, archive, err, shown);
}

// A game whose picture lies in the first block the reader in the
// background comes to (the game reads the first, its data, itself at the
// start), started with that reader held in the middle of the block.
struct HeldInThePicturesBlock {
  narv::test::TempDir dir;
  fs::path archive = WriteArchivedGame(dir, 0);
  fs::path err = dir.Path() / "stderr.txt", shown = dir.Path() / "shown.png";
  std::unique_ptr<Game> player;

  void Start() {
    ASSERT_FALSE(archive.empty());
    player = std::make_unique<Game>(GameRun(dir, shown), err, Hold::kBackgroundPiece);
    ASSERT_GT(player->Pid(), 0);
    ASSERT_TRUE(player->Holds()) << "no hold on the reader in the background";
    ASSERT_TRUE(player->WaitForHeldCall()) << "no reader in the background: " << narv::test::ReadFile(err);
    ASSERT_TRUE(HoldsLease(player->Pid())) << "the game took no lease on its archive: " << narv::test::ReadFile(err);
  }
};

// The reader in the background, at idle priority, may get no time for as
// long as the game keeps its core busy; the cut must not wait for the block
// it is in the middle of.
TEST(ArchivedGame, ItsArchiveIsEmptiedWithoutWaitingForTheReaderInTheBackground) {
  HeldInThePicturesBlock run;
  if (!narv::test::LeasesAvailable(run.dir.Path())) GTEST_SKIP() << "no leases on this file system";
  ASSERT_NO_FATAL_FAILURE(run.Start());
  std::error_code cut;
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    fs::resize_file(run.archive, 0, cut);
    done.store(true);
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(done.load()) << "the cut waited for the block the reader in the background was reading";
  // It reads on after the cut, and takes what the cut took from the bytes
  // read at the break.
  run.player->Release();
  cutter.join();
  EXPECT_FALSE(cut) << cut.message();
  PlaysOnToItsEnd(*run.player, run.archive, run.err, run.shown);
}

// Nor may the game ever wait for that reader: held in the middle of the
// block with the picture, it does not keep the game from showing the
// picture and playing on.
TEST(ArchivedGame, ShowsAPictureFromTheBlockTheReaderInTheBackgroundIsIn) {
  HeldInThePicturesBlock run;
  if (!narv::test::LeasesAvailable(run.dir.Path())) GTEST_SKIP() << "no leases on this file system";
  ASSERT_NO_FATAL_FAILURE(run.Start());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(run.shown) && !run.player->Ended() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(run.shown)) << "the game waited for the block the reader in the background is in";
  run.player->Release();
  ShowsThePictureAndCloses(*run.player, run.err, run.shown);
}

}  // namespace
