// A game's own font over a whole run: one the game's archive holds is
// decoded once, at its registration, and a loose one opened for its first
// text, and each is read from what that gave through the start, a live
// load, the return to the title, every clear of the message fonts and
// fonts that cannot be made, each followed by text drawn in it; and the
// packed fonts no text uses are not all kept decoded.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/archive_reader.h"
#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "interpreter/variable_store.h"
#include "message/message_resources.h"
#include "platform/dx_text.h"
#include "platform/testing.h"
#include "platform/text/font_resolver.h"
#include "platform/text/fonts.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"
#include "state/game_state.h"

namespace narv {
namespace {

constexpr int32_t kRequest = 2'000'000;  // V[0]: 2 saves to slot 1, 1 loads it

// Font slot 0 names the packed font's face; the start map shows a string
// picture in it.
const std::string kGame =
    fixture::SmallGameHeadText("Packed font", "string 3 DejaVu Sans\n",
                               "event Save slot 1\nstart 1 2\ncondition 2000000 2\n"
                               "cmd 121 2000000 0 0 0\ncmd 220 0 1\n"
                               "event Load slot 1\nstart 1 2\ncondition 2000000 1\n"
                               "cmd 121 2000000 0 0 0\ncmd 220 1 1\n") +
    fixture::OneEventStartMapText("Painter",
                                  "cmd 150 16416 1 0 1 1 1 255 300 200 100 0 0 6579300 0 : \\f[40]Hg\n"
                                  "cmd 173 -1 0\n") +
    fixture::SmallGameTailText() +
    // A save holds the variable database only when it has a type.
    "database Data/BasicData/CDataBase <<END\ntype Stock\nfield int count\nrow 5\nEND\n";

// The times a file of `folder` named `name` was opened since the watch
// began.
class OpenCount {
 public:
  OpenCount(const std::filesystem::path& folder, std::string name)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenCount() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return fd_ >= 0; }
  int Opens() {
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len && name_ == e->name) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return opens_;
  }

 private:
  int fd_;
  std::string name_;
  int opens_ = 0;
};

class GameFontRun : public test::ShellTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The game, packed in Data.narv with the fonts alone coded (every whole
  // decode the run counts is a font's), or loose; `others` are font files
  // it brings besides Font.ttf.
  void WriteGame(bool packed, const std::vector<std::pair<std::string, std::string>>& others = {}) {
    std::string error;
    ASSERT_TRUE(fixture::WriteDescription(kGame, game_, &error)) << error;
    std::vector<std::pair<std::string, std::string>> fonts = {
        {"Data/Font.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}};
    fonts.insert(fonts.end(), others.begin(), others.end());
    for (const auto& [name, source] : fonts) {
      const std::string font = test::ReadFile(source);
      ASSERT_FALSE(font.empty()) << source;
      ASSERT_TRUE(game_.Bytes(name, std::vector<uint8_t>(font.begin(), font.end())));
    }
    if (!packed) return;
    ASSERT_TRUE(fixture::WriteDescription(
        "archive Data.narv <<END\nfrom Data\nremove\ncompress none\ncompress both *.ttf\nEND\n", game_, &error))
        << error;
    ASSERT_FALSE(std::filesystem::exists(game_.PathOf("Data/Font.ttf")));
  }
  void Script(const std::string& text) {
    const auto path = dir_.Path() / "input.txt";
    std::ofstream(path) << text;
    std::string error;
    ASSERT_TRUE(PlatformTest_LoadInputScript(path.c_str(), &error)) << error;
  }
};

// Makes the message font of slot 0 as the message texts do and draws with
// it: the font must come from the packed file. False when it does not.
bool DrawInTheGameFont() {
  const int handle = g_MessageResources.GetFontHandle(0, 24, 5, 0, 0);
  const platform::Font* font = platform::FontOf(handle);
  if (!font || std::filesystem::path(font->FilePath()).filename() != "Font.ttf") return false;
  // Characters not drawn before in this size, so their outlines are read.
  static int next = 0;
  const std::string text = std::string(1, static_cast<char>('A' + next++ % 26)) + "bcdefgh";
  return DxDrawStringWithFont(0, 0, text.c_str(), 0xFFFFFF, handle, 0, 0) == 0;
}

TEST_P(GameFontRun, IsDecodedOrOpenedOnceForTheWholeRun) {
  const bool packed = GetParam();
  WriteGame(packed);
  OpenCount opens(game_.PathOf("Data"), "Font.ttf");
  ASSERT_TRUE(opens.Watching());
  Script("60 tap F12\n");
  const uint64_t before = ArchiveStream::WholeDecodes().load();
  int opensAtStart = 0;
  std::vector<std::string> steps;
  int stage = 0, at = 0;
  // A packed font's whole decodes since the run began; a loose one's opens
  // since its first text.
  auto step = [&](const char* what) {
    const bool drawn = DrawInTheGameFont();
    if (steps.empty()) opensAtStart = opens.Opens();
    const long count = packed ? static_cast<long>(ArchiveStream::WholeDecodes().load() - before)
                              : opens.Opens() - opensAtStart;
    steps.push_back(std::string(what) + ": " + std::to_string(count) + (drawn ? "" : " (not drawn in the game's font)"));
  };
  eachPass_ = [&](int pass) {
    switch (stage) {
      case 0:
        if (pass < 10) return;
        step("start");
        g_VariableStore.WriteInt(kRequest, 2);
        stage = 1, at = pass;
        return;
      case 1:
        if (pass < at + 5) return;
        g_SystemState.saveLoadResult = 0;
        g_VariableStore.WriteInt(kRequest, 1);
        stage = 2, at = pass;
        return;
      case 2:
        if (pass < at + 5) return;
        steps.push_back(g_SystemState.saveLoadResult == 1 ? "loaded" : "not loaded");
        step("live load");
        stage = 3;
        return;
      case 3:
        if (g_Shell.resetHistory != 1) return;
        stage = 4, at = pass;
        return;
      case 4:
        if (pass < at + 5) return;
        step("title");
        for (int i = 0; i < 3; ++i) {
          g_MessageResources.ClearFontHandles();
          step("cleared");
        }
        // Sizes no font is made in, asked for in turn in slot 1 between
        // texts in the game's font: each failure clears every font handle
        // and tries once more before its report.
        for (int i = 0; i < 20; ++i) {
          g_MessageResources.GetFontHandle(1, 600 + i % 2, 5, 0, 0);
          if (!DrawInTheGameFont()) steps.push_back("not drawn between failures");
        }
        step("not made");
        stage = 5;
        PlatformTest_CloseWindow();
        return;
      default:
        return;
    }
  };
  const RunResult r = RunGame("", 400);
  ASSERT_TRUE(r.exited) << r.stderrText;
  if (packed) {
    EXPECT_EQ(steps, (std::vector<std::string>{"start: 1", "loaded", "live load: 1", "title: 1", "cleared: 1",
                                               "cleared: 1", "cleared: 1", "not made: 1"}))
        << r.stderrText;
  } else {
    EXPECT_GT(opensAtStart, 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"start: 0", "loaded", "live load: 0", "title: 0", "cleared: 0",
                                               "cleared: 0", "cleared: 0", "not made: 0"}))
        << r.stderrText;
  }
  EXPECT_NE(r.stderrText.find("This font was not generable."), std::string::npos) << "the sizes were reported";
}

class PackedFontsRun : public GameFontRun {};

// A game that packs three fonts and draws in one: after the start the font
// drawn in keeps its decoded bytes, and of the two CJK fonts of 6 MB that
// no text uses at most one stays decoded, within the small budget for
// fonts no face holds.
TEST_F(PackedFontsRun, OnlyTheFontInUseStaysDecodedBeyondASmallBudget) {
  WriteGame(true, {{"Data/Gothic.ttf", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
                   {"Data/Mincho.ttf", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"}});
  const uint64_t before = ArchiveStream::WholeDecodes().load();
  bool drawn = false;
  int openFiles = -1;
  eachPass_ = [&](int pass) {
    if (pass != 10) return;
    drawn = DrawInTheGameFont();
    openFiles = platform::OpenGameFontFiles();
    PlatformTest_CloseWindow();
  };
  const RunResult r = RunGame("", 400);
  ASSERT_TRUE(r.exited) << r.stderrText;
  EXPECT_TRUE(drawn);
  EXPECT_GE(ArchiveStream::WholeDecodes().load() - before, 3u) << "each font was decoded at its registration";
  EXPECT_GE(openFiles, 1);
  EXPECT_LE(openFiles, 2) << "the font in use and at most one of the two no text uses";
}

INSTANTIATE_TEST_SUITE_P(LooseAndPacked, GameFontRun, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Packed" : "Loose"; });

}  // namespace
}  // namespace narv
