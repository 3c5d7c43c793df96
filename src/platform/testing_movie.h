// A test tool: writes short movie clips with FFmpeg's own encoders, so the
// movie tests make their files themselves instead of shipping them.
#pragma once

#include <cstdint>
#include <vector>

struct PlatformTestClip {
  enum class Kind {
    kOggTheora,  // Ogg with Theora video and Vorbis sound
    kMpeg1,      // an MPEG program stream with MPEG-1 video and MP2 sound
    kAviMpeg4,   // AVI with MPEG-4 part 2 video and MP2 sound
  };
  Kind kind = Kind::kOggTheora;
  int width = 32, height = 32;
  int fps = 10;                  // MPEG-1 takes only its standard rates (25, 30, ...)
  std::vector<uint32_t> colours;  // one solid 0xRRGGBB frame each
  bool sound = false;            // a 440 Hz tone at half scale as long as the frames
  int keyInterval = 0;           // frames between keyframes; 0 the encoder's choice
};

// The clip's bytes; empty when it cannot be encoded.
std::vector<uint8_t> PlatformTest_WriteMovieClip(const PlatformTestClip& clip);
