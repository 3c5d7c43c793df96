// Movie images on the headless virtual clock: the clips are written by the
// test with FFmpeg's encoders, one flat colour per frame, so the pixels of
// the image tell which frame is on show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "in_folder.h"
#include "platform/dx.h"
#include "platform/testing.h"
#include "platform/testing_movie.h"

namespace narv::test {
namespace {

using Kind = PlatformTestClip::Kind;

const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00};

// The colours of kColours in turn, five frames unless asked for more.
std::vector<uint8_t> Clip(Kind kind, int fps, bool sound, int keyInterval = 0, int frames = 5) {
  PlatformTestClip c;
  c.kind = kind;
  c.fps = fps;
  for (int i = 0; i < frames; ++i) c.colours.push_back(kColours[i % kColours.size()]);
  c.sound = sound;
  c.keyInterval = keyInterval;
  return PlatformTest_WriteMovieClip(c);
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Encoding flat colours in YUV 4:2:0 comes back close, not exact.
bool Near(uint32_t got, uint32_t want) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 24) return false;
  }
  return true;
}

// The index of the colour an image shows, or -1.
int FrameShown(int img, int x = 16, int y = 16) {
  const uint32_t px = ImagePixel(img, x, y) & 0xFFFFFF;
  for (size_t i = 0; i < kColours.size(); ++i) {
    if (Near(px, kColours[i])) return static_cast<int>(i);
  }
  return -1;
}

// Moves the virtual clock on in steps, pumping messages after each (which
// moves it on by 0.1 ms more each time).
void Pass(int ms) {
  while (ms > 0) {
    const int step = std::min(ms, 10);
    PlatformTest_AdvanceClock(step);
    DxProcessMessages();
    ms -= step;
  }
}

class Movies : public InFolderTest {
 protected:
  void SetUp() override {
    InFolderTest::SetUp();
    ASSERT_EQ(DxInit(), 0);
  }
  void TearDown() override {
    DxSetStreamProvider(nullptr);
    DxEnd();
    InFolderTest::TearDown();
  }
};

struct Format {
  Kind kind;
  int fps;
  bool sound;
  const char* file;
};
const Format kFormats[] = {
    {Kind::kOggTheora, 10, true, "clip.ogv"},
    {Kind::kMpeg1, 25, false, "clip.mpg"},
    {Kind::kAviMpeg4, 10, true, "clip.avi"},
};

TEST_F(Movies, FramesAreShownAtTheirTimesAsTheClockMoves) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.file);
    const auto bytes = Clip(f.kind, f.fps, f.sound);
    ASSERT_FALSE(bytes.empty());
    Save(f.file, bytes);
    const int img = DxLoadImageFile(f.file);
    ASSERT_GT(img, 0);
    int w = 0, h = 0;
    EXPECT_EQ(DxGetImageSize(img, &w, &h), 0);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    const int frameMicros = 1'000'000 / f.fps;
    EXPECT_EQ(DxGetMovieFrameTime(img), frameMicros);
    EXPECT_EQ(DxGetMovieFrameCount(img), 5);
    // Loaded, not yet playing: the first frame is there already.
    EXPECT_EQ(DxGetMovieState(img), 0);
    EXPECT_EQ(FrameShown(img), 0);
    const int cell = DxCreateSubImage(8, 8, 8, 8, img);
    ASSERT_GT(cell, 0);
    EXPECT_EQ(DxPlayMovie(cell, 1, 0), -1) << "a cell of a movie is no movie";

    ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
    const int64_t started = DxGetTickMicros();
    EXPECT_EQ(DxGetMovieState(img), 1);
    const int frameMs = frameMicros / 1000;
    int elapsed = 0;
    for (int k = 0; k < 5; ++k) {
      const int at = k * frameMs + frameMs / 2;
      Pass(at - elapsed);
      elapsed = at;
      EXPECT_EQ(FrameShown(img), k) << "at " << at << " ms";
      EXPECT_EQ(FrameShown(cell, 2, 2), k) << "the cell follows its movie";
      // Each pump moves the clock on a little too.
      EXPECT_EQ(DxTellMovie(img), (DxGetTickMicros() - started) / 1000);
      EXPECT_EQ(DxGetMovieState(img), 1);
    }
    Pass(5 * frameMs + 50 - elapsed);
    EXPECT_EQ(DxGetMovieState(img), 0) << "ended";
    EXPECT_EQ(DxTellMovie(img), 5 * frameMs) << "an ended movie stands at its length";
    EXPECT_EQ(FrameShown(img), 4) << "the last frame stays";
    DxDeleteHandle(cell);
    DxDeleteHandle(img);
  }
}

TEST_F(Movies, PauseSeekAndTellWorkInMilliseconds) {
  // A keyframe every second frame, so some seeks land between keyframes.
  Save("a.ogv", Clip(Kind::kOggTheora, 10, true, 2));
  const int img = DxLoadImageFile("a.ogv");
  ASSERT_GT(img, 0);
  ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
  Pass(250);
  ASSERT_EQ(DxPauseMovie(img, 0), 0);
  EXPECT_EQ(DxGetMovieState(img), 0);
  const int pausedAt = DxTellMovie(img);
  EXPECT_NEAR(pausedAt, 250, 3);
  Pass(300);
  EXPECT_EQ(DxTellMovie(img), pausedAt) << "a paused movie keeps its position";
  EXPECT_EQ(FrameShown(img), 2);

  struct Case {
    int seekMs, tellMs, frame;
    const char* what;
  } cases[] = {
      {350, 350, 3, "a frame after a keyframe"},
      {100, 100, 1, "back, onto a keyframe's successor"},
      {0, 0, 0, "the start"},
      {420, 420, 4, "the last frame"},
      {9999, 500, 4, "past the end: clamped to the length"},
      {-40, 0, 0, "before the start: clamped to 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DxSeekMovie(img, c.seekMs), 0);
    EXPECT_EQ(DxTellMovie(img), c.tellMs);
    EXPECT_EQ(FrameShown(img), c.frame);
    EXPECT_EQ(DxGetMovieState(img), 0) << "a seek leaves a paused movie paused";
  }
  ASSERT_EQ(DxSeekMovie(img, 120), 0);
  ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
  Pass(100);
  EXPECT_NEAR(DxTellMovie(img), 220, 2);
  EXPECT_EQ(FrameShown(img), 2);
  ASSERT_EQ(DxSeekMovie(img, 310), 0);
  EXPECT_EQ(DxGetMovieState(img), 1) << "a seek keeps a playing movie playing";
  Pass(100);
  EXPECT_NEAR(DxTellMovie(img), 410, 2);
  EXPECT_EQ(FrameShown(img), 4);
}

TEST_F(Movies, PlayAfterTheEndStartsAgainAndSpeedScalesTheClock) {
  Save("b.mpg", Clip(Kind::kMpeg1, 25, true));
  const int img = DxLoadImageFile("b.mpg");
  ASSERT_GT(img, 0);
  ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
  Pass(300);
  ASSERT_EQ(DxGetMovieState(img), 0);
  EXPECT_EQ(FrameShown(img), 4);
  ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
  EXPECT_EQ(DxGetMovieState(img), 1);
  EXPECT_EQ(DxTellMovie(img), 0);
  EXPECT_EQ(FrameShown(img), 0);
  Pass(50);
  EXPECT_EQ(FrameShown(img), 1);
  EXPECT_EQ(DxPlayMovie(img, 1, 0), 0) << "play while playing changes nothing";
  EXPECT_NEAR(DxTellMovie(img), 50, 1);

  ASSERT_EQ(DxSetMovieSpeed(img, 2.0), 0);
  Pass(50);
  EXPECT_NEAR(DxTellMovie(img), 150, 2);
  EXPECT_EQ(FrameShown(img), 3);
  EXPECT_EQ(DxSetMovieSpeed(img, 0.0), -1);
  EXPECT_EQ(DxSetMovieSpeed(img, -1.0), -1);
  EXPECT_EQ(DxSetMovieSpeed(img, std::nan("")), -1);
  ASSERT_EQ(DxSetMovieSpeed(img, 0.5), 0);
  Pass(40);
  EXPECT_NEAR(DxTellMovie(img), 170, 2);
}

// The loudness of the mixed left channel over a stretch of play.
double Rms(const std::vector<float>& stereo) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < stereo.size(); i += 2, ++n) sum += double{stereo[i]} * stereo[i];
  return n ? std::sqrt(sum / n) : 0;
}

TEST_F(Movies, TheSoundTrackReachesTheMixerAtTheMovieVolume) {
  Save("c.ogv", Clip(Kind::kOggTheora, 10, true));
  struct Case {
    int volume;
    double gain;  // against full volume
    const char* what;
  } cases[] = {
      {10000, 1.0, "full"},
      {8000, 0.1, "-20 dB"},
      {0, 0.0, "muted"},
      {-5, 0.0, "below the range: muted"},
  };
  double full = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int img = DxLoadImageFile("c.ogv");
    ASSERT_GT(img, 0);
    ASSERT_EQ(DxSetMovieVolume(c.volume, img), 0);
    PlatformTest_CaptureAudio(true);
    PlatformTest_TakeCapturedAudio();
    ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
    Pass(300);
    const std::vector<float> mixed = PlatformTest_TakeCapturedAudio();
    PlatformTest_CaptureAudio(false);
    ASSERT_GE(mixed.size(), 2u * 44100 * 3 / 10);
    const double rms = Rms(mixed);
    if (c.volume == 10000) {
      full = rms;
      // A tone of amplitude 0.5 all the way: near 0.35, with no gap.
      EXPECT_GT(rms, 0.3);
      EXPECT_LT(rms, 0.4);
    } else if (c.gain == 0) {
      EXPECT_EQ(rms, 0.0);
    } else {
      EXPECT_NEAR(rms / full, c.gain, 0.01);
    }
    DxDeleteHandle(img);
  }
  // A movie that is deleted while it plays is no longer heard.
  const int img = DxLoadImageFile("c.ogv");
  ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
  Pass(100);
  DxDeleteHandle(img);
  PlatformTest_CaptureAudio(true);
  PlatformTest_TakeCapturedAudio();
  Pass(100);
  EXPECT_EQ(Rms(PlatformTest_TakeCapturedAudio()), 0.0);
  PlatformTest_CaptureAudio(false);
}

TEST_F(Movies, BytesThatAreNoPlayableMovieAreRefusedWithoutACrash) {
  const auto good = Clip(Kind::kOggTheora, 10, true);
  ASSERT_GT(good.size(), 600u);
  Save("text.ogv", {'n', 'o', ' ', 'm', 'o', 'v', 'i', 'e', '\n'});
  Save("notes.txt", std::vector<uint8_t>(200, 'a'));
  Save("empty.avi", {});
  Save("head.ogv", std::vector<uint8_t>(good.begin(), good.begin() + 64));
  for (const char* name : {"text.ogv", "notes.txt", "empty.avi", "head.ogv", "missing.ogv"}) {
    EXPECT_EQ(DxLoadImageFile(name), -1) << name;
  }
  // Memory bytes make still images only.
  EXPECT_EQ(DxCreateImageFromMemory(good.data(), static_cast<int>(good.size()), 0, 0, 1, 0), -1);

  // A still image is no movie; neither is a handle that is not an image.
  WriteFile("still.png", MakePng(Flat(4, 4, 0xFF102030u), PngKind::kRgb));
  const int still = DxLoadImageFile("still.png");
  ASSERT_GT(still, 0);
  for (int h : {still, -1, 0, 12345}) {
    EXPECT_EQ(DxPlayMovie(h, 1, 0), -1);
    EXPECT_EQ(DxPauseMovie(h, 0), -1);
    EXPECT_EQ(DxSeekMovie(h, 0), -1);
    EXPECT_EQ(DxTellMovie(h), -1);
    EXPECT_EQ(DxGetMovieState(h), -1);
    EXPECT_EQ(DxGetMovieFrameCount(h), -1);
    EXPECT_EQ(DxGetMovieFrameTime(h), -1);
    EXPECT_EQ(DxSetMovieVolume(10000, h), -1);
    EXPECT_EQ(DxSetMovieSpeed(h, 1.0), -1);
  }

  // Cut short and spoilt halfway (a clip of 4 s, so most of its bytes are
  // frames and sound rather than headers): what can be opened plays until
  // its bytes give out, then ends.
  for (Kind kind : {Kind::kOggTheora, Kind::kAviMpeg4}) {
    const auto whole = Clip(kind, 10, true, 5, 40);
    ASSERT_FALSE(whole.empty());
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    std::vector<uint8_t> spoilt = whole;
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 300; ++i) spoilt[i] = static_cast<uint8_t>(i * 37);
    Save("cut.movie", cut);
    Save("spoilt.movie", spoilt);
    for (const char* name : {"cut.movie", "spoilt.movie"}) {
      SCOPED_TRACE(name);
      const int img = DxLoadImageFile(name);
      ASSERT_GT(img, 0);
      ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
      Pass(5000);
      EXPECT_EQ(DxGetMovieState(img), 0) << "ended";
      if (std::string(name) == "cut.movie") {
        EXPECT_LT(DxTellMovie(img), 3500) << "ended early";
      }
      EXPECT_EQ(DxSeekMovie(img, 2000), 0);
      EXPECT_EQ(DxPlayMovie(img, 1, 0), 0);
      Pass(5000);
      EXPECT_EQ(DxGetMovieState(img), 0);
      DxDeleteHandle(img);
    }
  }
}

// Files only the stream provider serves, as an archive's are; the provider
// may or may not seek.
std::map<std::string, std::vector<uint8_t>>& Served() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}
struct Open {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};
int g_opens = 0;
uintptr_t ServedOpen(const char* path, int64_t* size) {
  auto it = Served().find(path);
  if (it == Served().end()) return 0;
  ++g_opens;
  *size = static_cast<int64_t>(it->second.size());
  return reinterpret_cast<uintptr_t>(new Open{&it->second, 0});
}
int64_t ServedRead(void* buf, int64_t n, uintptr_t s) {
  auto* o = reinterpret_cast<Open*>(s);
  const size_t take = std::min<size_t>(static_cast<size_t>(n), o->bytes->size() - o->pos);
  std::memcpy(buf, o->bytes->data() + o->pos, take);
  o->pos += take;
  return static_cast<int64_t>(take);
}
int ServedClose(uintptr_t s) {
  delete reinterpret_cast<Open*>(s);
  return 0;
}
int ServedSeek(uintptr_t s, int64_t pos) {
  auto* o = reinterpret_cast<Open*>(s);
  if (pos < 0 || static_cast<size_t>(pos) > o->bytes->size()) return -1;
  o->pos = static_cast<size_t>(pos);
  return 0;
}
constexpr DxStreamProvider kSeeking = {&ServedOpen, &ServedRead, &ServedClose, &ServedSeek, nullptr};
constexpr DxStreamProvider kForwardOnly = {&ServedOpen, &ServedRead, &ServedClose, nullptr, nullptr};

TEST_F(Movies, AMovieIsReadThroughTheStreamProvider) {
  Served()["Data/Packed/m.ogv"] = Clip(Kind::kOggTheora, 10, true, 2);
  Served()["Data/Packed/m.avi"] = Clip(Kind::kAviMpeg4, 10, true, 2);
  for (const DxStreamProvider* p : {&kSeeking, &kForwardOnly}) {
    for (const char* name : {"Data/Packed/m.ogv", "Data/Packed/m.avi"}) {
      SCOPED_TRACE(std::string(name) + (p == &kSeeking ? " seeking" : " forward only"));
      DxSetStreamProvider(nullptr);
      EXPECT_EQ(DxLoadImageFile(name), -1) << "no loose file";
      DxSetStreamProvider(p);
      const int img = DxLoadImageFile(name);
      ASSERT_GT(img, 0);
      ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
      Pass(150);
      EXPECT_EQ(FrameShown(img), 1);
      ASSERT_EQ(DxSeekMovie(img, 350), 0);
      EXPECT_EQ(FrameShown(img), 3);
      ASSERT_EQ(DxSeekMovie(img, 50), 0);
      EXPECT_EQ(FrameShown(img), 0);
      Pass(100);
      EXPECT_EQ(FrameShown(img), 1);
      DxDeleteHandle(img);
    }
  }
  Served().clear();
}

TEST_F(Movies, DeletingTheImageOrEndingThePlatformLetsTheDecoderGo) {
  Save("d.ogv", Clip(Kind::kOggTheora, 10, true));
  const int a = DxLoadImageFile("d.ogv");
  const int b = DxLoadImageFile("d.ogv");
  const int c = DxLoadImageFile("d.ogv");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(c, 0);
  for (int img : {a, b, c}) ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
  Pass(50);
  EXPECT_EQ(DxDeleteHandle(a), 0);
  EXPECT_EQ(DxPlayMovie(a, 1, 0), -1) << "a stale handle";
  Pass(50);
  EXPECT_EQ(DxDeleteAllImages(), 0);
  EXPECT_EQ(DxGetMovieState(b), -1);
  Pass(50);
  const int d = DxLoadImageFile("d.ogv");
  ASSERT_GT(d, 0);
  ASSERT_EQ(DxPlayMovie(d, 1, 0), 0);
  Pass(50);
  DxEnd();
  EXPECT_EQ(DxPlayMovie(d, 1, 0), -1) << "shut-down let the decoder go";
}

// The sound frames of an AVI clip from the third on say mono while the
// stream and its first frames are stereo: the resampler must follow the
// frames it is given, not the form the stream announced, and the movie plays
// on with its sound.
TEST_F(Movies, ASoundTrackThatChangesItsChannelsMidwayPlaysOn) {
  std::vector<uint8_t> bytes = Clip(Kind::kAviMpeg4, 10, true);
  ASSERT_FALSE(bytes.empty());
  int sounds = 0;
  for (size_t i = 0; i + 12 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "01wb", 4) != 0) continue;
    const uint32_t n = bytes[i + 4] | bytes[i + 5] << 8 | bytes[i + 6] << 16 | uint32_t{bytes[i + 7]} << 24;
    // An MPEG audio frame header: the sync bits, then the channel mode in
    // the top two bits of its fourth byte (3 = mono).
    if (n < 4 || bytes[i + 8] != 0xFF || (bytes[i + 9] & 0xE0) != 0xE0) continue;
    if (++sounds > 2) bytes[i + 11] |= 0xC0;
  }
  ASSERT_GT(sounds, 4);
  Save("mono.avi", bytes);
  const int img = DxLoadImageFile("mono.avi");
  ASSERT_GT(img, 0);
  PlatformTest_CaptureAudio(true);
  PlatformTest_TakeCapturedAudio();
  ASSERT_EQ(DxPlayMovie(img, 1, 0), 0);
  Pass(450);
  const std::vector<float> mixed = PlatformTest_TakeCapturedAudio();
  PlatformTest_CaptureAudio(false);
  EXPECT_EQ(FrameShown(img), 4);
  // The tone goes on past the change: the last tenth of a second is heard.
  ASSERT_GE(mixed.size(), 2u * 44100 * 4 / 10);
  const std::vector<float> tail(mixed.end() - 2 * 4410, mixed.end());
  EXPECT_GT(Rms(tail), 0.1);
  DxDeleteHandle(img);
}

}  // namespace
}  // namespace narv::test
