// The libraries only some games need are loaded by the games that need
// them: each game is run as a player would with the dynamic loader telling
// every library it opens (LD_DEBUG=files), and the libraries of movies
// (FFmpeg), MIDI (FluidSynth), downloads (libcurl), TGA pictures
// (SDL2_image) and text (FreeType and fontconfig) are opened exactly by the
// game that uses them, which still shows, plays or fetches what it did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/game_folder_writer.h"
#include "support/http_test_server.h"
#include "support/hand_bytes.h"
#include "support/test_support.h"
#include "tools/headless_run.h"

namespace {

namespace fs = std::filesystem;

struct Library {
  const char* name;
  std::vector<const char*> files;  // how the loader names its files
};
const Library kFfmpeg{"FFmpeg", {"file=libavformat", "file=libavcodec", "file=libswscale", "file=libswresample"}};
const Library kFluidSynth{"FluidSynth", {"file=libfluidsynth"}};
const Library kCurl{"libcurl", {"file=libcurl"}};
const Library kSdlImage{"SDL2_image", {"file=libSDL2_image"}};
const Library* const kOnUse[] = {&kFfmpeg, &kFluidSynth, &kCurl, &kSdlImage};
// Opened for the first text; FFmpeg's own dependencies open them too, so
// only a game without movies shows whether the player waited.
const std::vector<const char*> kFontFiles = {"file=libfreetype", "file=libfontconfig"};

// A common event that starts by itself runs the commands, then waits.
std::string AutoStart(const std::string& commands) {
  return "commonevents Data/BasicData/CommonEvent.dat <<END\nevent Start\nstart 1 2\ncondition 2000000 0\n" +
         commands + "cmd 180 6000\nEND\n";
}

// Picture 1 from the file, at (420, 40) of the screen.
std::string ShowPicture(const std::string& file) {
  return "cmd 150 0 1 0 1 1 1 255 420 40 100 0 0 6579300 0 : " + file + "\n";
}

// A 64 x 64 uncompressed 24-bit TGA of one colour, top row first.
std::vector<uint8_t> FlatTga(uint32_t rgb) {
  std::vector<uint8_t> tga(18, 0);
  tga[2] = 2;
  tga[12] = 64;
  tga[14] = 64;
  tga[16] = 24;
  tga[17] = 0x20;
  for (int i = 0; i < 64 * 64; ++i) narv::test::PutLe(tga, rgb, 3);
  return tga;
}

class LibrariesOnUse : public ::testing::Test {
 protected:
  // The smallest game, and one that does not use MIDI: a game whose basic
  // data says it does loads its MIDI player as it starts.
  void SetUp() override {
    ASSERT_TRUE(narv::fixture::WriteMinimalGame(game_));
    ASSERT_TRUE(narv::fixture::WriteDescription(BasicData(0), game_, &error_)) << error_;
  }
  static std::string BasicData(int usesMidi) {
    return "gamedat Data/BasicData/Game.dat <<END\nstring 0 Minimal Game\noption 3 " + std::to_string(usesMidi) +
           "\nEND\n";
  }

  // Runs the game; what the dynamic loader wrote of the player's process.
  // Other processes of the run (a sanitizer's symbolizer) open libraries of
  // their own.
  std::string RunLoading(const std::string& args) {
    const fs::path log = dir_.Path() / "loader";
    fs::create_directories(log);
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", (log / "ld").c_str(), 1);
    run_ = narv::test::RunHeadless(args + " " + game_.Root().string(), dir_);
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
    std::string all;
    for (const auto& entry : fs::directory_iterator(log)) {
      const std::string text = narv::test::ReadFile(entry.path());
      const size_t program = text.find("initialize program: ");
      if (program != std::string::npos && text.find("narv-headless", program) < text.find('\n', program)) all += text;
    }
    fs::remove_all(log);
    return all;
  }

  // Every library of `used` opened, and none of the others.
  void ExpectOpened(const std::string& loaded, const Library* used, const char* game) {
    ASSERT_NE(loaded.find("file=libSDL2-2.0"), std::string::npos) << "the loader names the libraries it opens";
    for (const Library* lib : kOnUse) {
      for (const char* file : lib->files) {
        if (lib == used) {
          EXPECT_NE(loaded.find(file), std::string::npos) << game << " opens " << lib->name << " (" << file << ")";
        } else {
          EXPECT_EQ(loaded.find(file), std::string::npos) << game << " opens no " << lib->name << " (" << file << ")";
        }
      }
    }
  }

  narv::test::TempDir dir_;
  narv::fixture::GameFolderWriter game_{dir_.Path() / "game"};
  narv::test::RunResult run_;
  std::string error_;
};

TEST_F(LibrariesOnUse, APlainGameOpensNoneOfThem) {
  const std::string loaded = RunLoading("--frames 1");
  ASSERT_EQ(run_.code, 0) << run_.err;
  ExpectOpened(loaded, nullptr, "a plain game");
  for (const char* file : kFontFiles) {
    EXPECT_EQ(loaded.find(file), std::string::npos) << "a plain game opens no " << file;
  }
}

TEST_F(LibrariesOnUse, AMovieOpensFfmpegAndPlays) {
  const std::string movie = "movie Data/Movie/Clip.ogv theora size=64x64 fps=10 colours=FF0000,FF0000\n";
  ASSERT_TRUE(narv::fixture::WriteDescription(movie + AutoStart(ShowPicture("Movie/Clip.ogv")), game_, &error_))
      << error_;
  const fs::path frame = dir_.Path() / "frame.png";
  const std::string loaded = RunLoading("--frames 3 --capture 2:" + frame.string());
  ASSERT_EQ(run_.code, 0) << run_.err;
  ExpectOpened(loaded, &kFfmpeg, "a movie game");
  const narv::test::FramePixels px = narv::test::ReadPngPixels(frame);
  ASSERT_FALSE(px.Empty());
  const uint32_t c = px.At(430, 50);
  EXPECT_GT(c >> 16 & 0xFF, 200u) << std::hex << c << ": the movie's red frame on show";
  EXPECT_LT(c >> 8 & 0xFF, 60u) << std::hex << c;
  EXPECT_LT(c & 0xFF, 60u) << std::hex << c;
}

TEST_F(LibrariesOnUse, AMidiGameOpensFluidSynthWithoutTheMissingPlayerBox) {
  ASSERT_TRUE(narv::fixture::WriteDescription(BasicData(1), game_, &error_)) << error_;
  const std::string loaded = RunLoading("--frames 1");
  ASSERT_EQ(run_.code, 0) << run_.err;
  ExpectOpened(loaded, &kFluidSynth, "a MIDI game");
  EXPECT_EQ(run_.err.find("box:"), std::string::npos) << run_.err;
}

TEST_F(LibrariesOnUse, ADownloadOpensLibcurlAndFetches) {
  narv::test::HttpTestServer server;
  ASSERT_TRUE(server.Running());
  const std::string url = "http://localhost:" + std::to_string(server.Port()) + "/file";
  ASSERT_TRUE(narv::fixture::WriteDescription(AutoStart("cmd 260 2 0 0 : " + url + " | got/file.bin\n"), game_,
                                              &error_))
      << error_;
  const std::string loaded = RunLoading("--realtime --frames 300");
  ASSERT_EQ(run_.code, 0) << run_.err;
  ExpectOpened(loaded, &kCurl, "a download game");
  EXPECT_EQ(narv::test::ReadFile(game_.PathOf("got/file.bin")), server.FileBytes());
}

TEST_F(LibrariesOnUse, ATgaPictureOpensSdlImageAndShows) {
  ASSERT_TRUE(game_.Bytes("Data/Picture/Flat.tga", FlatTga(0x3366CC)));
  ASSERT_TRUE(narv::fixture::WriteDescription(AutoStart(ShowPicture("Picture/Flat.tga")), game_, &error_)) << error_;
  const fs::path frame = dir_.Path() / "frame.png";
  const std::string loaded = RunLoading("--frames 3 --capture 2:" + frame.string());
  ASSERT_EQ(run_.code, 0) << run_.err;
  ExpectOpened(loaded, &kSdlImage, "a TGA picture");
  EXPECT_EQ(run_.err.find("report:"), std::string::npos) << run_.err;
  const narv::test::FramePixels px = narv::test::ReadPngPixels(frame);
  ASSERT_FALSE(px.Empty());
  EXPECT_EQ(px.At(430, 50) & 0xFFFFFF, 0x3366CCu) << std::hex << px.At(430, 50);
}

TEST_F(LibrariesOnUse, AMessageOpensTheFontLibraries) {
  ASSERT_TRUE(narv::fixture::WriteDescription(AutoStart("cmd 101 : Hello, traveller\n"), game_, &error_)) << error_;
  const std::string loaded = RunLoading("--frames 3");
  ASSERT_EQ(run_.code, 0) << run_.err;
  ExpectOpened(loaded, nullptr, "a message game");
  for (const char* file : kFontFiles) {
    EXPECT_NE(loaded.find(file), std::string::npos) << "a message game opens " << file;
  }
}

}  // namespace
