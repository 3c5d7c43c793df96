// The font files a game brings along, run as a player would: named pipes
// and links leading out of the folder under font names hold nothing up and
// are never opened, fonts left loose beside a packed data folder are used
// for its text as they are in a loose game, and the player's memory grows
// by what its text reads of the fonts, not by their files' sizes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/test_support.h"
#include "tools/headless_run.h"
#include "tools/player_run.h"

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

// A string picture in the face the game names, over a black screen, with
// the installed fonts out of sight: only the game's own font can draw it.
const std::string kTextGame =
    narv::fixture::SmallGameHeadText("Fonts", "string 3 DejaVu Sans\n") +
    narv::fixture::OneEventStartMapText("Painter",
                                        "cmd 150 16416 1 0 1 1 1 255 300 200 100 0 0 6579300 0 : \\f[40]Hg\n"
                                        "cmd 173 -1 0\n") + narv::fixture::SmallGameTailText();

class NoInstalledFonts {
 public:
  explicit NoInstalledFonts(const fs::path& folder) {
    const fs::path config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }
  ~NoInstalledFonts() { ::unsetenv("FONTCONFIG_FILE"); }
};

int InkOf(const narv::test::FramePixels& f) {
  int ink = 0;
  for (uint32_t px : f.rgb) ink += px == 0xFFFFFF ? 1 : 0;
  return ink;
}

TEST(GameFonts, AFontLeftLooseBesideAPackedDataFolderDrawsItsText) {
  struct Case {
    const char* what;
    bool packed;
    bool font;
  };
  const Case cases[] = {
      {"a loose game with its font", false, true},
      {"a packed game with its font left loose in Data", true, true},
      {"a packed game without the font", true, false},
  };
  std::vector<narv::test::FramePixels> frames;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    narv::test::TempDir dir;
    narv::fixture::GameFolderWriter game(dir.Path() / "game");
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteDescription(kTextGame, game, &error)) << error;
    if (c.packed) {
      ASSERT_TRUE(narv::fixture::WriteDescription("archive Data.narv <<END\nfrom Data\nremove\ncompress both\nEND\n",
                                                  game, &error))
          << error;
      ASSERT_FALSE(fs::exists(game.PathOf("Data")));
    }
    if (c.font) {
      ASSERT_TRUE(game.Bytes("Data/Loose.ttf", FontBytes()));
    }
    const NoInstalledFonts hidden(dir.Path());
    const fs::path shot = dir.Path() / "shot.png";
    const RunResult r = RunHeadless("--frames 10 --capture 8:" + shot.string() + " " + game.Root().string(), dir);
    ASSERT_EQ(r.code, 0) << r.err;
    frames.push_back(narv::test::ReadPngPixels(shot));
    ASSERT_FALSE(frames.back().Empty());
  }
  EXPECT_GT(InkOf(frames[0]), 200) << "the loose game draws its text in its own font";
  EXPECT_EQ(frames[1].rgb, frames[0].rgb) << "the packed game draws it alike";
  EXPECT_NE(frames[2].rgb, frames[0].rgb) << "without the font the text is not drawn so";
}

TEST(GameFonts, FontFilesCostWhatTheTextReadsOfThemNotTheirSize) {
  const char kCjk[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  if (!fs::exists(kCjk)) GTEST_SKIP() << kCjk << " is missing";
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescription(kTextGame, game, &error)) << error;
  ASSERT_TRUE(game.Bytes("Data/Loose.ttf", FontBytes()));
  // Files named as fonts that are none, as large as no font is, and which
  // hold no blocks on disk.
  for (const char* name : {"Data/big.ttf", "Huge.ttc"}) {
    std::ofstream(game.PathOf(name)).close();
    fs::resize_file(game.PathOf(name), uintmax_t{2} << 30);
  }
  for (int i = 0; i < 10; ++i) fs::copy_file(kCjk, game.PathOf("Data/Cjk" + std::to_string(i) + ".ttf"));
  const NoInstalledFonts hidden(dir.Path());
  const fs::path shot = dir.Path() / "shot.png";
  narv::test::PlayerRun run({NARV_HEADLESS_BIN, "--frames", "10", "--capture", "8:" + shot.string(), game.Root().string()},
                           dir.Path() / "err.txt");
  // Reading the whole files took over a minute; the bound leaves room for that.
  ASSERT_EQ(run.WaitForExit(300000), 0) << run.Err();
  EXPECT_GT(InkOf(narv::test::ReadPngPixels(shot)), 200) << "the text is drawn in the game's own font";
  // The fonts' files hold 4 GB and 60 MB; a run that reads them whole into
  // memory holds at least that.
  EXPECT_LT(run.PeakResidentMb(), 400) << "MB at the peak";
}

}  // namespace
