/*
 * Feeds lines such as "10001 18 : a.txt>>b.txt" to the event interpreter and checks what they
 * leave behind. Each test builds a line with Special and hands it to Run, then looks at the
 * reports, the files in a temporary game folder, or the global map setting list and refresh flag.
 * The fixture makes that folder both the working directory and the executable folder. It puts both
 * back afterwards, because they belong to the process and would carry over into the next test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "commands/command_fixture.h"
#include "commands/families.h"
#include "interpreter/interpreter_host.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "state/game_state.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

// Says that files cannot be written or read outside the game folder and that "./" cannot be used
// either. The tests pass it through LocalizeMessage before comparing, so they expect the same text
// the command reports.
constexpr const char* kOutside = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

// "10001 SUB : operand".
std::string Special(int sub, const std::string& operand = "") {
  // Without an operand the separator goes too: Special(14) gives "10001 14", Special(16, "Shots")
  // gives "10001 16 : Shots".
  return "10001 " + std::to_string(sub) + (operand.empty() ? "" : " : " + operand);
}

// Counts the restarts asked of the shell where the test points.
class CountedRestarts : public test::TestShellHost {
 public:
  using TestShellHost::TestShellHost;
  void RestartProgram() override { ++*restarts; }
  // Null until a test points it at a counter. That must happen before a restart is asked for,
  // since RestartProgram dereferences it unchecked.
  int* restarts = nullptr;
};

class SpecialCommandTest : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    commands::RegisterSpecialCommands();
    ASSERT_TRUE(getcwd(oldCwd_, sizeof oldCwd_));
    // Relative paths in the tests, such as "Shots/shot9.jpg" for DxLoadImageFile, resolve against
    // the temporary folder from here on.
    ASSERT_EQ(::chdir(dir_.Str().c_str()), 0);
    SvcSetExeFolder(dir_.Str());
    g_SystemState.mapView.mapSettingList.Clear();
    g_GameStateBlock.tileRefresh = 0;
  }
  void TearDown() override {
    g_SystemState.mapView.mapSettingList.Clear();
    SvcSetExeFolder("");
    // ADD_FAILURE records the problem and carries on, so the base TearDown still runs; an ASSERT
    // would return before it.
    if (::chdir(oldCwd_) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    CommandTest::TearDown();
  }
  // The command runs, then variable 1 := 7 shows that the event went on
  // in the same frame.
  void Run(const std::string& line) {
    // Reports left after a Run belong to that one line, so the tests can index reports_ from 0.
    reports_.clear();
    // Variable 1 is therefore 0 while the tested command runs and is lost to the caller; tests
    // that need a value inside an operand use variables 2 to 4.
    SetV(1, 0);
    RunCommon(line + "\n" + test::VarOp(test::Var(1), 7, 0, 0, 0), 0, 1);
    EXPECT_EQ(V(1), 7) << line << ": the next command runs in the same frame";
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& r : reports_) m.push_back(r.message);
    return m;
  }
  void Write(const std::string& rel, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a command reads it.
    std::ofstream(dir_.Path() / rel, std::ios::binary) << bytes;
  }
  std::string File(const std::string& rel) const { return test::ReadFile(dir_.Path() / rel); }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(dir_.Path() / rel); }

  test::TempDir dir_;
  char oldCwd_[4096] = {};
  CountedRestarts restartShell_{gameJustLoaded_};
};

// Slot n of the five columns, as "image x y count wait".
std::string Slot(size_t n) {
  const MapView::MapSettingList& l = g_SystemState.mapView.mapSettingList;
  // A slot past the end reads as "none", which differs from a free slot inside the list, " 0 0 0
  // 0".
  if (n >= l.Size()) return "none";
  return l.images[n] + " " + std::to_string(l.offsetsX[n]) + " " + std::to_string(l.offsetsY[n]) + " " +
         std::to_string(l.frameCounts[n]) + " " + std::to_string(l.frameWaits[n]);
}

TEST_F(SpecialCommandTest, MapSettingEntriesFillTheSlotAfterTheirNumber) {
  struct Case {
    std::string text;
    size_t slot;          // the slot looked at afterwards
    std::string seen;     // its contents
    size_t size;          // the length of all five columns
    bool refresh;         // the tile drawer is asked to refresh
    bool reported = false;
  };
  // An entry numbered n lands in slot n + 1 and stretches the list to n + 2: 40 gives slot 41 and
  // size 42. Left out offsets become 0, left out count and wait become 1, and 0 for either is
  // raised to 1. Spaces, a plus sign, trailing letters and surplus values are tolerated. Numbers
  // below 1, text without a number and 2147483647, which has no int successor, are dropped without
  // a report. Lower case "reset" is no reset and is reported for its missing "=>".
  const std::vector<Case> cases = {
      {"Water.png=>40,0,-16/4,8", 41, "Water.png 0 -16 4 8", 42, true},
      {"Water.png=>5", 6, "Water.png 0 0 1 1", 7, true},
      {"Water.png=>3,8,8/0,0", 4, "Water.png 8 8 1 1", 5, true},
      {"Water.png=> +3 , -8, 9/ 2x,3,99", 4, "Water.png -8 9 2 3", 5, true},
      {"=>7,0,0/1,1", 8, " 0 0 1 1", 9, true},
      {"Water.png=>0,1,1/1,1", 1, "none", 0, false},
      {"Water.png=>-2", 0, "none", 0, false},
      {"Water.png=>x", 0, "none", 0, false},
      {"Water.png=>2147483647", 0, "none", 0, false},
      {"reset", 0, "none", 0, false, true},
      {"W", 0, "none", 0, false, true},
      {"Water.png=\\v[1],2", 0, "none", 0, false, true},
  };
  for (const Case& c : cases) {
    g_SystemState.mapView.mapSettingList.Clear();
    g_GameStateBlock.tileRefresh = 0;
    Run(Special(20, c.text));
    const MapView::MapSettingList& l = g_SystemState.mapView.mapSettingList;
    EXPECT_EQ(Slot(c.slot), c.seen) << c.text;
    EXPECT_EQ(l.Size(), c.size) << c.text;
    EXPECT_TRUE(l.offsetsX.size() == l.Size() && l.offsetsY.size() == l.Size() &&
                l.frameCounts.size() == l.Size() && l.frameWaits.size() == l.Size())
        << c.text << ": the five columns keep one length";
    if (c.size > 0) {
      EXPECT_EQ(Slot(c.slot - 1), " 0 0 0 0") << c.text << ": the slots before stay free";
    }
    EXPECT_EQ(g_GameStateBlock.tileRefresh, c.refresh ? 1 : 0) << c.text;
    if (c.reported) {
      ASSERT_EQ(Messages(), (std::vector<std::string>{"[MapSetting Error] Not found \"=>\""})) << c.text;
      EXPECT_TRUE(reports_[0].flushSaves);
      EXPECT_EQ(reports_[0].detail, "");
    } else {
      EXPECT_TRUE(reports_.empty()) << c.text;
    }
  }
}

TEST_F(SpecialCommandTest, MapSettingEntriesReplaceEachOtherAndResetEmptiesTheList) {
  SetV(2, 12);
  Run(Special(20, "A.png=>12,1,2/3,4"));
  // Expands to "B12.png=>12,5,6/7,8", which aims at slot 13 again.
  Run(Special(20, "B\\v[2].png=>\\v[2],5,6/7,8"));
  EXPECT_EQ(Slot(13), "B12.png 5 6 7 8") << "codes expanded, the earlier entry replaced";
  Run(Special(20, "C.png=>2"));
  EXPECT_EQ(Slot(3), "C.png 0 0 1 1");
  EXPECT_EQ(g_SystemState.mapView.mapSettingList.Size(), 14u) << "a lower slot does not shorten the list";
  // Lowered so that the 1 seen below can come from RESET alone and not from the entries before it.
  g_GameStateBlock.tileRefresh = 0;
  Run(Special(20, "RESET"));
  EXPECT_EQ(g_SystemState.mapView.mapSettingList.Size(), 0u);
  EXPECT_EQ(g_GameStateBlock.tileRefresh, 1);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SpecialCommandTest, FoldersAreMadeOneLevelInsideTheGameFolderOnly) {
  Run(Special(16, "Shots"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "Shots"));
  Run(Special(16, "Shots"));
  EXPECT_TRUE(reports_.empty()) << "an existing folder is no error";
  // "\\" divides folders as "/" does; the code's letters stay a name.
  std::filesystem::create_directory(dir_.Path() / "Shots/Day");
  Run(Special(16, "Shots/Day\\v[1]"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() / "Shots/Day/v[1]")) << "taken as stored";
  // Run sets variable 1 to 0, so an expanded code would have made this folder.
  EXPECT_FALSE(Exists("Shots/Day0"));
  Run(Special(16, "Deep/Er"));
  EXPECT_FALSE(Exists("Deep")) << "one level: the parent must exist";
  EXPECT_TRUE(reports_.empty()) << "a folder that cannot be made is not reported";

  // "./Here" would stay inside the game folder, yet it is refused like the paths that leave it.
  for (const std::string path : {"../Escaped", "/tmp/narv-special-abs", "C:/x", "./Here"}) {
    Run(Special(16, path));
    ASSERT_EQ(reports_.size(), 1u) << path;
    EXPECT_EQ(reports_[0].message, LocalizeMessage(kOutside));
    EXPECT_EQ(reports_[0].location, path);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.Path().parent_path() / "Escaped"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/narv-special-abs"));
}

TEST_F(SpecialCommandTest, FilesAreCopiedInsideTheGameFolderOnly) {
  Write("a.txt", "alpha");
  Write("b.txt", "old");
  std::filesystem::create_directory(dir_.Path() / "Save");
  SetV(3, 2);
  // Unlike the folder command, the copy expands codes: variable 3 holds 2, so the destination is
  // Save/a2.txt.
  Run(Special(18, "a.txt>>Save/a\\v[3].txt"));
  EXPECT_EQ(File("Save/a2.txt"), "alpha");
  Run(Special(18, "a.txt>>b.txt"));
  EXPECT_EQ(File("b.txt"), "alpha") << "an existing destination is overwritten";
  EXPECT_TRUE(reports_.empty());

  // Only the first ">>" divides; the rest names the destination.
  Run(Special(18, "a.txt>>c.txt>>d.txt"));
  EXPECT_EQ(File("c.txt>>d.txt"), "alpha");
  EXPECT_FALSE(Exists("c.txt"));
  Run(Special(18, "missing.txt>>e.txt"));
  EXPECT_FALSE(Exists("e.txt"));
  EXPECT_TRUE(reports_.empty()) << "a failed copy is not reported";

  Run(Special(18, "a.txt to b.txt"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"[Copy Error] Not found \">>\""}));

  // Out of the game folder either way: refused with the path, nothing copied.
  test::TempDir outside;
  std::ofstream(outside.Path() / "secret.txt") << "secret";
  // By its text "Out/secret.txt" lies in the game folder; the check has to follow the link to see
  // that it does not.
  std::filesystem::create_symlink(outside.Path(), dir_.Path() / "Out");
  const std::string abs = (outside.Path() / "secret.txt").string();
  const struct {
    std::string text, refused;
  } refused[] = {
      {abs + ">>stolen.txt", abs},
      {"Out/secret.txt>>stolen.txt", "Out/secret.txt"},
      {"a.txt>>../planted.txt", "../planted.txt"},
      {"a.txt>>Out/planted.txt", "Out/planted.txt"},
  };
  for (const auto& r : refused) {
    Run(Special(18, r.text));
    ASSERT_EQ(reports_.size(), 1u) << r.text;
    EXPECT_EQ(reports_[0].message, LocalizeMessage(kOutside)) << r.text;
    EXPECT_EQ(reports_[0].location, r.refused) << r.text;
  }
  EXPECT_FALSE(Exists("stolen.txt"));
  EXPECT_FALSE(std::filesystem::exists(outside.Path() / "planted.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path().parent_path() / "planted.txt"));
}

TEST_F(SpecialCommandTest, AScreenshotIsAJpegOfTheDrawingScreen) {
  g_RunSettings.screenWidth = 48;
  g_RunSettings.screenHeight = 32;
  // The mode is set before DxInit, and the small size keeps the pixel loops below short.
  ASSERT_EQ(DxSetGraphMode(48, 32, 32, 60), 0);
  ASSERT_EQ(DxInit(), 0);
  DxDrawBox(0, 0, 48, 32, DxGetColor(20, 120, 220), 1);
  // Covers the top left quarter, so its edges run at x = 24 and y = 16.
  DxDrawBox(0, 0, 24, 16, DxGetColor(240, 200, 10), 1);
  std::filesystem::create_directory(dir_.Path() / "Shots");
  SetV(4, 9);
  Run(Special(17, "Shots/shot\\v[4].jpg"));
  EXPECT_TRUE(reports_.empty());
  ASSERT_TRUE(Exists("Shots/shot9.jpg"));
  const std::string bytes = File("Shots/shot9.jpg");
  ASSERT_GE(bytes.size(), 4u);
  // FF D8 is the marker that opens a JPEG stream.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");

  // Read back, the whole screen within JPEG error.
  const int back = DxLoadImageFile("Shots/shot9.jpg");
  ASSERT_GE(back, 0);
  int w = 0, h = 0;
  DxGetImageSize(back, &w, &h);
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  // Saved before the clear, because the decoded picture is then drawn onto the same back buffer.
  ASSERT_TRUE(PlatformTest_SaveBackBufferPng((dir_.Path() / "frame.png").c_str()));
  DxClearDrawScreen();
  ASSERT_EQ(DxDrawImage(0, 0, back, 0), 0);
  ASSERT_TRUE(PlatformTest_SaveBackBufferPng((dir_.Path() / "decoded.png").c_str()));
  const test::FramePixels frame = test::ReadPngPixels(dir_.Path() / "frame.png");
  const test::FramePixels decoded = test::ReadPngPixels(dir_.Path() / "decoded.png");
  // An empty frame would skip the loops below and leave worst at 0, which would pass.
  ASSERT_FALSE(frame.Empty());
  ASSERT_EQ(decoded.rgb.size(), frame.rgb.size());
  // Quality 95 leaves small errors everywhere but in the pixels beside the
  // one edge across which the colour is halved and smoothed back.
  int worst = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // Skips x 22 to 25, two pixels on each side of the edge at 24, in the rows the box covers.
      if (y < 16 && x >= 22 && x < 26) continue;
      for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>(frame.At(x, y) >> shift & 0xFF);
        const int b = static_cast<int>(decoded.At(x, y) >> shift & 0xFF);
        worst = std::max(worst, std::abs(a - b));
      }
    }
  }
  EXPECT_LE(worst, 12) << "every pixel near the frame";
  const auto channelsNear = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 6) return false;
    }
    return true;
  };
  // Two points inside the box and three in the background, away from the edges, held to 6 per
  // channel instead of 12.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 4}, {12, 8}, {40, 24}, {40, 4}, {4, 28}}) {
    EXPECT_TRUE(channelsNear(decoded.At(x, y), frame.At(x, y))) << x << "," << y;
  }

  Run(Special(17, "../shot.jpg"));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message, LocalizeMessage(kOutside));
  EXPECT_EQ(reports_[0].location, "../shot.jpg");
  Run(Special(17, "NoFolder/shot.jpg"));
  EXPECT_TRUE(reports_.empty()) << "a file that cannot be written is not reported";
}

TEST_F(SpecialCommandTest, TheRestartGoesToTheShellAndOtherCodesDoNothing) {
  static int restarts = 0;
  // A static keeps its count when the tests are repeated in one process.
  restarts = 0;
  restartShell_.restarts = &restarts;
  SetInterpreterShellHost(&restartShell_);
  Run(Special(14));
  EXPECT_EQ(restarts, 1);
  // Run also checks for each of these codes that the event goes on.
  for (const int sub : {19, 0, 15, 21, -1}) {
    Run(Special(sub, "x.txt>>y.txt"));
    EXPECT_TRUE(reports_.empty()) << sub;
  }
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(Exists("y.txt"));
  EXPECT_EQ(g_SystemState.mapView.mapSettingList.Size(), 0u);
}

}  // namespace
}  // namespace narv
