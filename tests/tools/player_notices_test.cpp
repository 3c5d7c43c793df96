// What a Linux player can act on is one line on standard error beside what
// the game shows: no sound device, no font, no soundfont. The real binaries,
// on game folders written by the fixture writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixture/game_folder_writer.h"
#include "fixture/small_game.h"
#include "support/test_support.h"
#include "support/xvfb_display.h"
#include "tools/headless_run.h"
#include "tools/player_run.h"

namespace {

namespace fs = std::filesystem;

// A game that shows a message and waits for the player.
std::string TalkingGame(const std::string& gameData = "") {
  return narv::fixture::SmallGameHeadText("Notices", gameData) +
         "map Data/MapData/Start.mps <<END\nname Start\nsize 20 15\nfill 0 1\nfill 1 100000\nfill 2 100000\n"
         "event 1 2 2 Talker\ntrigger 0\npage\ntrigger 1\ncmd 101 : Hello, traveller.\ncmd 173 -1 0\nEND\n"
         "image Data/MapChip/Tiles.png <<END\nsize 256 32\ncell 32 32\ncolours - 4CA040 D8C078 A0A0A0 8C8C8C "
         "2E7D32 - -\nEND\n" +
         narv::fixture::SmallGameTailText();
}

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class PlayerNotices : public ::testing::Test {
 protected:
  void WriteGame(const std::string& description) {
    std::string error;
    ASSERT_TRUE(narv::fixture::WriteDescription(description, game_, &error)) << error;
  }
  narv::test::TempDir dir_;
  narv::fixture::GameFolderWriter game_{dir_.Path() / "game"};
};

TEST_F(PlayerNotices, WithoutASoundDeviceOneLineSaysTheGamePlaysSilentInPlaceOfAlsasOwn) {
  narv::test::XvfbDisplay x;
  ASSERT_TRUE(x.Ok()) << x.Error();
  WriteGame(TalkingGame());
  // ALSA with a configuration that knows no device at all, as on a machine
  // without a sound card.
  const fs::path alsaConf = dir_.Path() / "asound.conf";
  WriteText(alsaConf, "");
  setenv("ALSA_CONFIG_PATH", alsaConf.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  unsetenv("NARV_BACKEND");
  // The device is opened as the game starts; the player then waits on its
  // message for ever, and is ended once the line is there.
  narv::test::PlayerRun player(game_.Root().string(), dir_.Path() / "stderr.txt");
  ASSERT_TRUE(player.Started());
  player.WaitForErr("without sound");
  player.Kill();
  const std::string err = player.Err();
  EXPECT_EQ(CountOf(err, "sound: no sound device could be opened ("), 1) << err;
  EXPECT_EQ(CountOf(err, "the game plays without sound\n"), 1) << err;
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << "libasound's own lines stay off:\n" << err;
}

TEST_F(PlayerNotices, WithoutAnyFontOneLineNamesTheFacesLookedForAndTheirPackages) {
  WriteGame(TalkingGame());
  // A font configuration that knows no font.
  const fs::path conf = dir_.Path() / "fonts.conf";
  WriteText(conf, "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  const narv::test::RunResult r = narv::test::RunHeadless("--frames 60 " + game_.Root().string(), dir_);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CountOf(r.err, "font: no font found for the game's text (looked for "), 1) << "once:\n" << r.err;
  for (const char* part : {"IPAGothic", "DejaVu Sans", "fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core"}) {
    EXPECT_NE(r.err.find(part), std::string::npos) << part << " in:\n" << r.err;
  }
}

TEST_F(PlayerNotices, AMissingSoundfontIsNamedWithItsPackageBesideTheGamesBox) {
  WriteGame(TalkingGame("option 3 1\n"));  // the game plays MIDI music
  const fs::path soundfont = dir_.Path() / "gone" / "music.sf2";
  setenv("NARV_SOUNDFONT", soundfont.c_str(), 1);
  const narv::test::RunResult r = narv::test::RunHeadless("--frames 10 " + game_.Root().string(), dir_);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CountOf(r.err, "box: 初期化失敗: "), 1) << "the game's own box stays:\n" << r.err;
  EXPECT_EQ(CountOf(r.err, "midi: no soundfont found (tried " + soundfont.string() + ")"), 1) << r.err;
  EXPECT_NE(r.err.find("fluid-soundfont-gm"), std::string::npos) << r.err;
}

}  // namespace
