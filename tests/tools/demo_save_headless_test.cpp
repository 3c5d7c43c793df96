// The demo game's save stone: the hero saves there, walks away and goes back
// to the save, as a player would; the map's music and the stone's chime are
// heard on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fixture/game_folder_writer.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kHeroShirt = 0x3050C0;

struct Spot {
  int pixels = 0;
  int x = -1, y = -1;
};

// Where the hero's shirt is on a captured frame: its pixel count and centre.
Spot HeroOn(const fs::path& png) {
  const narv::test::FramePixels f = narv::test::ReadPngPixels(png);
  Spot s;
  long sx = 0, sy = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (f.At(x, y) == kHeroShirt) {
        ++s.pixels;
        sx += x;
        sy += y;
      }
  if (s.pixels > 0) {
    s.x = static_cast<int>(sx / s.pixels);
    s.y = static_cast<int>(sy / s.pixels);
  }
  return s;
}

// The loudest 16-bit sample of each whole second of a stereo 44.1 kHz WAV
// written by the headless runner.
std::vector<int> LoudestPerSecond(const fs::path& wav) {
  const std::string bytes = narv::test::ReadFile(wav);
  std::vector<int> out;
  constexpr size_t kHeader = 44, kSecond = 44100 * 4;
  for (size_t at = kHeader; at + kSecond <= bytes.size(); at += kSecond) {
    int loudest = 0;
    for (size_t i = at; i < at + kSecond; i += 2) {
      const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
      loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    }
    out.push_back(loudest);
  }
  return out;
}

// Down to the stone and talk; the decide key picks "Save here" once the
// choice is open and closes the stone's answer. Then round to the stone's
// west side, face it, talk again and pick "Return to the last save".
constexpr const char* kToTheStoneAndBack =
    "10 key DOWN down\n60 key DOWN up\n70 tap Z\n480 tap Z\n560 tap Z\n"
    "600 key LEFT down\n616 key LEFT up\n630 tap DOWN\n645 tap RIGHT\n660 tap Z\n"
    "1075 tap DOWN\n1085 tap Z\n";

TEST(DemoGame, TheHeroSavesAtTheStoneWalksAwayAndGoesBackToTheSave) {
  narv::test::TempDir dir;
  narv::fixture::GameFolderWriter game(dir.Path() / "game");
  std::string error;
  ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
  ASSERT_TRUE(game.Text("input.txt", kToTheStoneAndBack));
  const fs::path saved = dir.Path() / "saved.png", away = dir.Path() / "away.png", back = dir.Path() / "back.png";
  const fs::path audio = dir.Path() / "audio.wav";
  const narv::test::RunResult r =
      RunHeadless("--frames 1250 --input " + game.PathOf("input.txt").string() + " --capture 590:" + saved.string() +
                      " --capture 1080:" + away.string() + " --capture 1200:" + back.string() + " --audio " +
                      audio.string() + " " + game.Root().string(),
                  dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("report:"), std::string::npos) << r.err;
  ASSERT_TRUE(fs::exists(game.PathOf("Save/SaveData01.sav")));
  EXPECT_GT(fs::file_size(game.PathOf("Save/SaveData01.sav")), 100u);
  for (const auto& e : fs::directory_iterator(game.PathOf("Save"))) {
    EXPECT_EQ(e.path().filename().string(), "SaveData01.sav") << "nothing else is left in the folder";
  }

  const Spot atSave = HeroOn(saved), beforeLoad = HeroOn(away), afterLoad = HeroOn(back);
  ASSERT_GT(atSave.pixels, 0);
  ASSERT_GT(beforeLoad.pixels, 0);
  EXPECT_LT(beforeLoad.x, atSave.x - 16) << "the hero stands west of the stone before the load";
  EXPECT_EQ(afterLoad.x, atSave.x) << "and where it saved after it";
  EXPECT_EQ(afterLoad.y, atSave.y);

  // The map's music plays from the first second on; the stone's chime (about
  // frame 480, second 8) rises above it.
  const std::vector<int> loudest = LoudestPerSecond(audio);
  ASSERT_GE(loudest.size(), 20u);
  for (size_t s = 1; s < loudest.size(); ++s) EXPECT_GT(loudest[s], 1000) << "second " << s;
  EXPECT_GT(loudest[8], loudest[3]) << "the chime over the music";
}

// A run that draws only the passes its captures show plays the same game as
// one that draws every pass: the same captured frames, the same sound and
// the same save, under every frame skip. Between captures nothing is drawn:
// every frame presented there is the last one drawn. (Under the highest frame
// skip a quarter of the passes present a frame, and the input, keyed by
// frames presented, comes four times later: the hero never reaches the
// stone's choice.)
TEST(DemoGame, ARunThatDrawsOnlyWhatItCapturesPlaysTheSameGame) {
  for (const int frameSkip : {0, 2}) {
    SCOPED_TRACE("frame skip " + std::to_string(frameSkip));
    struct Run {
      std::string frames[3], audio, save;
      narv::test::FramePixels dumped[2], firstCapture;
    };
    const auto play = [frameSkip](const std::string& draw, Run* out) {
      narv::test::TempDir dir;
      narv::fixture::GameFolderWriter game(dir.Path() / "game");
      std::string error;
      ASSERT_TRUE(narv::fixture::WriteDescriptionFile(NARV_DEMO_DESCRIPTION, game, &error)) << error;
      ASSERT_TRUE(game.Text("input.txt", kToTheStoneAndBack));
      ASSERT_TRUE(game.Text("Game.ini", "[DEFAULT]\r\nFrameSkip=" + std::to_string(frameSkip) + "\r\n"));
      const fs::path dump = dir.Path() / "dump";
      fs::create_directories(dump);
      std::string args = "--frames 1250 --draw " + draw + " --input " + game.PathOf("input.txt").string();
      const int captures[3] = {590, 1080, 1200};
      for (int i = 0; i < 3; ++i) {
        args += " --capture " + std::to_string(captures[i]) + ":" + (dir.Path() / std::to_string(i)).string() + ".png";
      }
      args += " --audio " + (dir.Path() / "audio.wav").string() + " " + game.Root().string();
      setenv("NARV_FRAME_DUMP", (dump.string() + ":20").c_str(), 1);
      const narv::test::RunResult r = RunHeadless(args, dir);
      unsetenv("NARV_FRAME_DUMP");
      ASSERT_EQ(r.code, 0) << r.err;
      for (int i = 0; i < 3; ++i) out->frames[i] = narv::test::ReadFile(dir.Path() / (std::to_string(i) + ".png"));
      out->firstCapture = narv::test::ReadPngPixels(dir.Path() / "0.png");
      out->audio = narv::test::ReadFile(dir.Path() / "audio.wav");
      out->save = narv::test::ReadFile(game.PathOf("Save/SaveData01.sav"));
      const bool quarter = frameSkip == 2;
      out->dumped[0] = narv::test::ReadPngPixels(dump / (quarter ? "frame_000160.png" : "frame_000600.png"));
      out->dumped[1] = narv::test::ReadPngPixels(dump / (quarter ? "frame_000260.png" : "frame_001000.png"));
    };
    Run all, captured;
    play("all", &all);
    play("captured", &captured);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(all.frames[i].empty()) << "capture " << i;
      EXPECT_TRUE(all.frames[i] == captured.frames[i]) << "capture " << i;
    }
    EXPECT_GT(all.audio.size(), 44u);
    EXPECT_TRUE(all.audio == captured.audio) << "the same sound at the same times";
    EXPECT_EQ(all.save.empty(), frameSkip == 2);
    EXPECT_TRUE(all.save == captured.save);
    ASSERT_FALSE(all.dumped[0].Empty());
    ASSERT_FALSE(captured.dumped[0].Empty());
    EXPECT_NE(all.dumped[0].rgb, all.dumped[1].rgb) << "the talk goes on between the two frames";
    EXPECT_EQ(captured.dumped[0].rgb, captured.dumped[1].rgb) << "nothing drawn between captures";
    EXPECT_EQ(captured.dumped[0].rgb, captured.firstCapture.rgb)
        << "the frame left on the screen is the first capture's";
  }
}

}  // namespace
