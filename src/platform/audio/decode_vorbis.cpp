// Ogg Vorbis through vorbisfile, reading the file image in memory.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/sound_source.h"

namespace narv::platform::audio {
namespace {

struct Memory {
  const uint8_t* p;
  size_t n;
  size_t pos = 0;
};

size_t MemRead(void* out, size_t size, size_t count, void* src) {
  auto* m = static_cast<Memory*>(src);
  if (size == 0) return 0;
  const size_t want = std::min(count, (m->n - m->pos) / size);
  std::memcpy(out, m->p + m->pos, want * size);
  m->pos += want * size;
  return want;
}

int MemSeek(void* src, ogg_int64_t off, int whence) {
  auto* m = static_cast<Memory*>(src);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos) : static_cast<int64_t>(m->n);
  const int64_t to = base + off;
  if (to < 0 || to > static_cast<int64_t>(m->n)) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<Memory*>(src)->pos); }

class VorbisReader : public FrameReader {
 public:
  ~VorbisReader() override {
    if (open_) ov_clear(&vf_);
  }
  bool Open(const uint8_t* p, size_t n, SoundInfo* info) {
    mem_ = Memory{p, n};
    const ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
    if (ov_open_callbacks(&mem_, &vf_, nullptr, 0, cb) != 0) return false;
    open_ = true;
    vorbis_info* vi = ov_info(&vf_, -1);
    if (!vi || vi->channels <= 0 || vi->rate <= 0) return false;
    channels_ = vi->channels;
    info->rate = static_cast<int>(vi->rate);
    const ogg_int64_t total = ov_pcm_total(&vf_, -1);
    info->frames = total > 0 ? total : 0;
    int64_t start = -1, length = -1;
    if (vorbis_comment* vc = ov_comment(&vf_, -1)) {
      for (int i = 0; i < vc->comments; ++i) {
        const char* c = vc->user_comments[i];
        const size_t len = static_cast<size_t>(vc->comment_lengths[i]);
        const char* eq = static_cast<const char*>(std::memchr(c, '=', len));
        if (eq) ApplyLoopComment(c, eq - c, eq + 1, len - (eq + 1 - c), &start, &length);
      }
    }
    FinishLoop(start, length, info);
    return true;
  }
  int Read(float* out, int frames) override {
    int done = 0;
    int errors = 0;
    while (done < frames) {
      float** pcm = nullptr;
      int section = 0;
      const long got = ov_read_float(&vf_, &pcm, frames - done, &section);
      if (got == 0) break;
      if (got < 0) {
        if (++errors > 8) break;  // a damaged stream ends rather than spins
        continue;
      }
      const float* l = pcm[0];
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
  Memory mem_{};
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
