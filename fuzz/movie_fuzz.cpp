// Feeds arbitrary bytes to the movie path as a picture file would reach it:
// by path through the stream hook into FFmpeg's demuxers and decoders. What
// opens as a movie is played on the virtual clock, seeked, sped up and
// played past its end. Nothing may crash, read out of bounds, hang or leak.
#include <cstddef>
#include <cstdint>

#include "memory_file.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_movies.h"
#include "platform/testing.h"

namespace {
constexpr const char* kPath = "Data/Picture/fuzz.ogv";

void Run(int ms) {
  for (int t = 0; t < ms; t += 50) {
    PlatformTest_AdvanceClock(50);
    DxProcessMessages();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& file = narv::fuzz::MemoryFile::Instance();
  file.Serve(kPath, data, size);
  const int img = DxLoadImageFile(kPath);
  if (img <= 0) return 0;
  DxSetMovieVolume(5000, img);
  DxPlayMovie(img);
  Run(300);
  DxDrawImage(0, 0, img, 0);
  const int frames = DxGetMovieFrameCount(img);
  const int frameTime = DxGetMovieFrameTime(img);
  const int tell = DxTellMovie(img);
  if (tell < 0) __builtin_trap();
  DxSeekMovie(img, 150);
  DxSetMovieSpeed(img, 3.0);
  Run(200);
  DxPauseMovie(img);
  DxSeekMovie(img, 1 << 30);
  DxPlayMovie(img);
  Run(100);
  DxGetMovieState(img);
  (void)frames;
  (void)frameTime;
  DxDeleteHandle(img);
  return 0;
}
