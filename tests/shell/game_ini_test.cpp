/*
 * Checks how a game's settings text is parsed, formatted from a template, stored as Game.ini in
 * the executable folder and loaded again. Parsing returns the start marker, modes and frame skip
 * in a struct and leaves other settings in globals. Writing takes the start marker and frame skip
 * as arguments and the other settings from those globals. The state is therefore shared by the
 * whole process, and a round trip has to set the globals, write, reset and then read. A failed
 * write shows as a zero result and a message box.
 */
#include "shell/game_ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "platform/services.h"
#include "platform/testing.h"
#include "shell/shell_globals.h"
#include "state/run_settings.h"
#include "support/test_support.h"

namespace narv {
namespace {

// The settings and the executable folder are globals that outlive a test, so they are reset on
// both sides of each one.
class GameIni : public narv::test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetAllSubsystems();
  }
  void TearDown() override {
    // A test's TempDir is already out of scope here, so the folder it named must not carry over
    // into the next test.
    SvcSetExeFolder("");
    ResetAllSubsystems();
    PlatformTest::TearDown();
  }
};

TEST_F(GameIni, ValuesAsTheReaderTakesThem) {
  struct Case {
    const char* text;
    int start, soft, window, sound, skip;
    const char* what;
  };
  // The defaults are start 0, soft 0, window 1, sound 3 and skip 0. A row repeats them for the
  // keys its text does not give, so a changed default touches nearly every row. In the XStart row
  // the search stops at the "Start=" inside "XStart=7" and gives 7; the real Start=1 after it is
  // not reached.
  const Case cases[] = {
      {"", 0, 0, 1, 3, 0, "an empty file gives the defaults"},
      {"WindowModeFlag=-1\r\n", 0, 0, -1, 3, 0, "minus one reads -1"},
      {"WindowModeFlag=12\r\n", 0, 0, 12, 3, 0, "two digits of the window mode"},
      {"SoftModeFlag=12\r\n", 0, 1, 1, 3, 0, "one digit of the soft mode"},
      {"Start = 1\r\nSEandBGM =  2\r\n", 1, 0, 1, 2, 0, "blanks around = do not matter"},
      {"FrameSkip=2\r\nFrameSkip=0\r\n", 0, 0, 1, 3, 2, "a key given twice: the first counts"},
      {"XStart=7\r\nStart=1\r\n", 7, 0, 1, 3, 0, "a longer word ending in the key is found first"},
      {"Start=12345\r\nSoftModeFlag=", 12345, 0, 1, 3, 0, "the marker reads the whole number; a value at the end reads 0"},
      {"Start=x\r\n", 0, 0, 1, 3, 0, "no digits read 0"},
  };
  for (const Case& c : cases) {
    const GameIniCore core = ParseGameIni(c.text);
    EXPECT_EQ(core.startMarker, c.start) << c.what;
    EXPECT_EQ(core.softMode, c.soft) << c.what;
    EXPECT_EQ(core.windowMode, c.window) << c.what;
    EXPECT_EQ(core.soundMode, c.sound) << c.what;
    EXPECT_EQ(core.frameSkip, c.skip) << c.what;
  }
}

TEST_F(GameIni, ProxyLinesLoseTheirLastCharacter) {
  // The value runs up to the line feed and then drops one character, which in a CR LF file is the
  // carriage return. The results are read from globals because the returned struct is not where
  // the proxy strings go.
  ParseGameIni("Proxy=host.example\r\nProxyPort=8080\r\n");
  EXPECT_EQ(g_Proxy, "host.example");
  EXPECT_EQ(g_ProxyPort, "8080");
  ParseGameIni("Proxy=abc\nProxyPort=81");
  EXPECT_EQ(g_Proxy, "ab") << "without a carriage return the last character is lost";
  EXPECT_EQ(g_ProxyPort, "8") << "at the end of the text as well";
  // This text has no Proxy key while g_Proxy still holds "ab", so the empty result below shows
  // that a parse resets missing keys instead of keeping old values.
  ParseGameIni("ScreenShotFlag=0\r\nF12_Reset=0\r\nClipBoard_Use=0\r\n");
  EXPECT_EQ(g_GameIni.screenShotFlag, 0);
  EXPECT_EQ(g_GameIni.f12Reset, 0);
  EXPECT_EQ(g_RunSettings.clipBoardUse, 0);
  EXPECT_EQ(g_Proxy, "") << "a missing key takes its default";
}

TEST_F(GameIni, TemplateFirstLineAndCommentFollowTheLanguage) {
  g_MessageLanguage = 0;
  const std::string ja = FormatGameIni(1, 2);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // first line already ends in CR LF in memory, while the lines after it end in a bare LF.
  EXPECT_EQ(ja.rfind("[DEFAULT]\r\nStart=1\nSoftModeFlag=0\nWindowModeFlag=1\nSEandBGM=3  # 0:SE･BGMなし", 0), 0u) << ja;
  EXPECT_NE(ja.find("FrameSkip=2\n"), std::string::npos);
  g_MessageLanguage = 1;
  const std::string en = FormatGameIni(1, 2);
  EXPECT_EQ(en.rfind("[DEFAULT]\r\nStart=1\n", 0), 0u);
  EXPECT_EQ(en.find("なし"), std::string::npos) << "the English comment";
  // The two templates differ only in the comment of the sound line.
  auto withoutComment = [](std::string s) {
    // Cuts from the two blanks before # up to the line feed, which stays: "SEandBGM=3  # ..."
    // becomes "SEandBGM=3". Without such a comment, erase would get npos and throw out_of_range.
    const size_t a = s.find("  # "), b = s.find('\n', a);
    return s.erase(a, b - a);
  };
  EXPECT_EQ(withoutComment(ja), withoutComment(en));
}

TEST_F(GameIni, WriteThenReadGivesTheSameValues) {
  // Both passes share this folder, so the second write meets the first language's file. The sound
  // line's comment differs between them, so the bytes are not equal and the file is replaced.
  narv::test::TempDir dir;
  // Every setting away from its default, in both languages' templates.
  for (int language : {0, 1}) {
    SvcSetExeFolder(dir.Str());
    g_MessageLanguage = language;
    g_RunSettings.softMode = 1;
    g_RunSettings.windowMode = -1;
    g_RunSettings.soundMode = 2;
    g_Proxy = "proxy.local";
    g_ProxyPort = "3128";
    g_GameIni.screenShotFlag = 0;
    g_GameIni.f12Reset = 0;
    g_GameIni.displayNumber = 2;
    g_GameIni.oldDirectXUse = 1;
    g_RunSettings.clipBoardUse = 0;
    g_RunSettings.mainTextToClipBoard = 1;
    g_GameIni.selectedTextToClipBoardF2 = 1;
    ASSERT_EQ(WriteGameIni(1, 2), 1);
    const std::string onDisk = narv::test::ReadFile(dir.Path() / "Game.ini");
    // Each LF is stored as CR LF, so the CR LF already in the template's first line becomes CR CR
    // LF and "Start=1\n" becomes "Start=1\r\n".
    EXPECT_EQ(onDisk.rfind("[DEFAULT]\r\r\nStart=1\r\n", 0), 0u) << "text mode: the first line ends CR CR LF";
    EXPECT_EQ(onDisk.find("\n\n"), std::string::npos);

    // Forgets the values set above, so that the checks below depend on what the file gives back.
    ResetShellGlobals();
    SvcSetExeFolder(dir.Str());
    EXPECT_EQ(ReadGameIni(), 1) << language;
    EXPECT_EQ(g_RunSettings.softMode, 1) << language;
    EXPECT_EQ(g_RunSettings.windowMode, -1) << language;
    EXPECT_EQ(g_RunSettings.soundMode, 2) << language;
    EXPECT_EQ(g_GameIni.frameSkip, 2) << language;
    // This relies on the CR that text mode adds: the parser drops the line's last character, here
    // that CR. With a bare LF the value would come back as "proxy.loca".
    EXPECT_EQ(g_Proxy, "proxy.local") << language;
    EXPECT_EQ(g_ProxyPort, "3128") << language;
    EXPECT_EQ(g_GameIni.screenShotFlag, 0) << language;
    EXPECT_EQ(g_GameIni.f12Reset, 0) << language;
    EXPECT_EQ(g_GameIni.displayNumber, 2) << language;
    EXPECT_EQ(g_GameIni.oldDirectXUse, 1) << language;
    EXPECT_EQ(g_RunSettings.clipBoardUse, 0) << language;
    EXPECT_EQ(g_RunSettings.mainTextToClipBoard, 1) << language;
    EXPECT_EQ(g_GameIni.selectedTextToClipBoardF2, 1) << language;
  }
}

TEST_F(GameIni, AFileFoundInAnotherCaseIsWrittenBackUnderItsOwnName) {
  narv::test::TempDir dir;
  SvcSetExeFolder(dir.Str());
  ASSERT_EQ(WriteGameIni(0, 0), 1);
  std::filesystem::rename(dir.Path() / "Game.ini", dir.Path() / "game.ini");
  // A changed value gives the second write new bytes to store, and the final read looks for it.
  g_RunSettings.soundMode = 1;
  ASSERT_EQ(WriteGameIni(0, 0), 1);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  // Comparing the whole listing also catches a leftover temporary file, not just a new Game.ini.
  EXPECT_EQ(names, std::vector<std::string>{"game.ini"}) << "no second file beside it";
  ResetShellGlobals();
  ReadGameIni();
  EXPECT_EQ(g_RunSettings.soundMode, 1);
}

TEST_F(GameIni, AReadOnlyFileIsAFailedWriteWithItsBox) {
  narv::test::TempDir dir;
  SvcSetExeFolder(dir.Str());
  ASSERT_EQ(WriteGameIni(0, 0), 1);
  const std::string before = narv::test::ReadFile(dir.Path() / "Game.ini");
  // A replaced file gets a new inode, as the next test shows, and replacing needs permission on
  // the folder rather than on the old file. The read-only bits therefore have to be respected by
  // the write itself.
  std::filesystem::permissions(dir.Path() / "Game.ini", std::filesystem::perms::owner_read);
  g_RunSettings.soundMode = 0;
  g_MessageLanguage = 0;
  testing::internal::CaptureStderr();
  // The start marker changes from 0 to 1, so the write cannot succeed early on the grounds that
  // the file already holds the same bytes.
  EXPECT_EQ(WriteGameIni(1, 0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(PlatformTest_LastMessageBox().caption, "書き込みエラー");
  EXPECT_EQ(narv::test::ReadFile(dir.Path() / "Game.ini"), before);
}

// The start and the exit store the same text again and again: a file that
// already holds it is left as it is, and one that differs is replaced.
TEST_F(GameIni, OnlyAWriteThatChangesTheBytesReplacesTheFile) {
  narv::test::TempDir dir;
  SvcSetExeFolder(dir.Str());
  const auto path = dir.Path() / "Game.ini";
  ASSERT_EQ(WriteGameIni(0, 0), 1);
  struct stat first {};
  ASSERT_EQ(::stat(path.c_str(), &first), 0);
  ASSERT_EQ(WriteGameIni(0, 0), 1);
  struct stat again {};
  ASSERT_EQ(::stat(path.c_str(), &again), 0);
  // The inode number stands for the file's identity: a replacement would be a new file with
  // another number.
  EXPECT_EQ(again.st_ino, first.st_ino) << "the same bytes: not written";

  ASSERT_EQ(WriteGameIni(1, 0), 1);
  struct stat marked {};
  ASSERT_EQ(::stat(path.c_str(), &marked), 0);
  EXPECT_NE(marked.st_ino, first.st_ino);
  EXPECT_EQ(narv::test::ReadFile(path).rfind("[DEFAULT]\r\r\nStart=1\r\n", 0), 0u);

  // Another program's edit in between counts: the file is compared, not
  // the text last written.
  std::ofstream(path, std::ios::binary | std::ios::app) << "Extra=1\r\n";
  // The temporary stream above closes at the end of its statement, so the added line is on disk
  // before this call compares. The arguments equal those of the last write, so a check against
  // remembered text would wrongly skip it.
  ASSERT_EQ(WriteGameIni(1, 0), 1);
  EXPECT_EQ(narv::test::ReadFile(path).find("Extra"), std::string::npos);
}

TEST_F(GameIni, AFailedWriteShowsTheBoxAndAnswersZero) {
  narv::test::TempDir dir;
  // The subfolder is never created, so there is nowhere to put the file.
  SvcSetExeFolder((dir.Path() / "missing").string());
  g_MessageLanguage = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteGameIni(0, 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(PlatformTest_LastMessageBox().caption, "書き込みエラー");
  // The box also goes to stderr as "box: caption: text", which is why the output is captured
  // before the write and searched here.
  EXPECT_NE(err.find("box: 書き込みエラー: Game.iniに書き込めませんでした。"), std::string::npos) << err;
}

}  // namespace
}  // namespace narv
