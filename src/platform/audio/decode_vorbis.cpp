// Ogg Vorbis through vorbisfile, reading the file image in memory.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/sound_source.h"

namespace narv::platform::audio {
namespace {

// Decodes Ogg Vorbis from memory into interleaved stereo float frames. The three callbacks let
// vorbisfile read, seek and tell on a MemoryImage, which Open hands to the library together with
// them. Open also reports the rate, length and comment loop; Read and Seek then share the one open
// stream and its position.
size_t MemRead(void* out, size_t size, size_t count, void* src) {
  if (size == 0) return 0;
  auto* m = static_cast<MemoryImage*>(src);
  // Whole items only: with items of 4 bytes, 10 bytes left and 5 asked for, it reads 8 bytes and
  // returns 2.
  return m->Read(out, std::min(count, (m->n - m->pos) / size) * size) / size;
}

// vorbisfile expects 0 or -1 here, not the new position.
int MemSeek(void* src, ogg_int64_t off, int whence) { return static_cast<MemoryImage*>(src)->Seek(off, whence) < 0 ? -1 : 0; }

long MemTell(void* src) { return static_cast<long>(static_cast<MemoryImage*>(src)->pos); }

// vf_ keeps a pointer to mem_, so the object must not move once opened.
class VorbisReader : public FrameReader {
 public:
  ~VorbisReader() override {
    // open_ is set only after a successful open, so a vf_ that never opened is not cleared here.
    if (open_) ov_clear(&vf_);
  }
  bool Open(const uint8_t* p, size_t n, SoundInfo* info) {
    mem_ = MemoryImage{p, n, 0};
    // No close callback, because the image belongs to the reader and not to the library.
    const ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
    if (ov_open_callbacks(&mem_, &vf_, nullptr, 0, cb) != 0) return false;
    open_ = true;
    vorbis_info* vi = ov_info(&vf_, -1);
    if (!vi || vi->channels <= 0 || vi->rate <= 0) return false;
    channels_ = vi->channels;
    info->rate = static_cast<int>(vi->rate);
    const ogg_int64_t total = ov_pcm_total(&vf_, -1);
    info->frames = total > 0 ? total : 0;
    if (vorbis_comment* vc = ov_comment(&vf_, -1)) LoopFromComments(vc->user_comments, vc->comment_lengths, vc->comments, info);
    return true;
  }
  int Read(float* out, int frames) override {
    int done = 0;
    int errors = 0;
    while (done < frames) {
      float** pcm = nullptr;
      int section = 0;
      // The samples come as one array per channel, in buffers the library owns, so they are copied
      // out before the next call.
      const long got = ov_read_float(&vf_, &pcm, frames - done, &section);
      if (got == 0) break;
      if (got < 0) {
        if (++errors > 8) break;  // a damaged stream ends rather than spins
        continue;
      }
      const float* l = pcm[0];
      // Mono feeds both sides; channels beyond the second are dropped.
      const float* r = channels_ > 1 ? pcm[1] : pcm[0];
      for (long i = 0; i < got; ++i) {
        out[(done + i) * 2] = l[i];
        out[(done + i) * 2 + 1] = r[i];
      }
      done += static_cast<int>(got);
    }
    return done;
  }
  bool Seek(int64_t frame) override { return ov_pcm_seek(&vf_, frame) == 0; }

 private:
  MemoryImage mem_{};
  OggVorbis_File vf_{};
  bool open_ = false;
  int channels_ = 1;
};

}  // namespace

std::unique_ptr<FrameReader> OpenVorbis(const uint8_t* p, size_t n, SoundInfo* info) {
  auto r = std::make_unique<VorbisReader>();
  if (!r->Open(p, n, info)) return nullptr;
  return r;
}

}  // namespace narv::platform::audio
