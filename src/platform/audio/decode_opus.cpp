// Ogg Opus through opusfile, always at 48 kHz.
#include <opusfile.h>

#include <cstring>

#include "platform/audio/sound_source.h"

namespace narv::platform::audio {
namespace {

// Decodes Ogg Opus from memory into stereo float frames through opusfile. OpenOpus creates the
// reader and drops it if Open fails; Open reports the fixed rate, the length and the loop found in
// the comment tags, and Read and Seek then work on the opened stream.
class OpusReader : public FrameReader {
 public:
  ~OpusReader() override {
    if (of_) op_free(of_);
  }
  bool Open(const uint8_t* p, size_t n, SoundInfo* info) {
    int err = 0;
    of_ = op_open_memory(p, n, &err);
    if (!of_) return false;
    info->rate = 48000;
    const ogg_int64_t total = op_pcm_total(of_, -1);
    // An unknown length comes back negative and is reported as 0.
    info->frames = total > 0 ? total : 0;
    if (const OpusTags* tags = op_tags(of_, -1)) {
      LoopFromComments(tags->user_comments, tags->comment_lengths, tags->comments, info);
    }
    return true;
  }
  int Read(float* out, int frames) override {
    int done = 0;
    int errors = 0;
    while (done < frames) {
      // The size passed is in floats, but the result counts frames: 100 missing frames ask for 200
      // floats.
      const int got = op_read_float_stereo(of_, out + done * 2, (frames - done) * 2);
      if (got == 0) break;
      if (got < 0) {
        // Errors add up over one Read call; the ninth ends it with the frames gathered so far.
        if (++errors > 8) break;
        continue;
      }
      done += got;
    }
    return done;
  }
  bool Seek(int64_t frame) override { return op_pcm_seek(of_, frame) == 0; }

 private:
  OggOpusFile* of_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameReader> OpenOpus(const uint8_t* p, size_t n, SoundInfo* info) {
  auto r = std::make_unique<OpusReader>();
  if (!r->Open(p, n, info)) return nullptr;
  return r;
}

}  // namespace narv::platform::audio
