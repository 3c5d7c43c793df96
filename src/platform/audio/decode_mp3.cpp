// MP3 through libmpg123, reading the file image in memory, as float frames.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/audio/sound_source.h"

namespace narv::platform::audio {
namespace {

// Decodes an MP3 held in memory into interleaved stereo float frames. OpenMp3 builds a reader,
// whose Open ties a libmpg123 handle to the memory image through the two callbacks, limits the
// output to float and fills in the rate and length. Read then pulls decoded frames and doubles
// mono into both channels, while Seek moves the same handle. Read and Seek need an Open that
// succeeded.
ssize_t MemRead(void* src, void* out, size_t count) {
  return static_cast<ssize_t>(static_cast<MemoryImage*>(src)->Read(out, count));
}

off_t MemSeek(void* src, off_t off, int whence) {
  return static_cast<off_t>(static_cast<MemoryImage*>(src)->Seek(off, whence));
}

// Initialises the library once, even with several threads opening sounds; a failure is remembered
// and not retried.
bool LibraryReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
  return ok;
}

// The handle keeps a pointer to mem_, so the object must stay at one address after Open; OpenMp3
// creates it on the heap for its whole life.
class Mp3Reader : public FrameReader {
 public:
  ~Mp3Reader() override {
    // Null when Open stopped before or at creating the handle; later failures in Open leave the
    // cleanup to this destructor.
    if (mh_) {
      mpg123_close(mh_);
      mpg123_delete(mh_);
    }
  }
  bool Open(const uint8_t* p, size_t n, SoundInfo* info) {
    if (!LibraryReady()) return false;
    mh_ = mpg123_new(nullptr, nullptr);
    if (!mh_) return false;
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Clears the accepted output formats first, so that just the float ones added below remain and
    // Read can count on 4-byte samples.
    mpg123_format_none(mh_);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
      mpg123_format(mh_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    mem_ = MemoryImage{p, n, 0};
    if (mpg123_replace_reader_handle(mh_, MemRead, MemSeek, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(mh_, &mem_) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_getformat(mh_, &rate, &channels, &enc) != MPG123_OK || rate <= 0 || channels <= 0) return false;
    if (enc != MPG123_ENC_FLOAT_32) return false;
    channels_ = channels;
    info->rate = static_cast<int>(rate);
    // Scans the whole stream so that the length is counted exactly rather than estimated; a length
    // that is still unknown becomes 0.
    mpg123_scan(mh_);
    const off_t total = mpg123_length(mh_);
    info->frames = total > 0 ? total : 0;
    return true;
  }
  int Read(float* out, int frames) override {
    int done = 0;
    while (done < frames) {
      if (channels_ == 2) {
        size_t bytes = 0;
        // A stereo frame is two 4-byte floats, hence 8 bytes.
        const int rc = mpg123_read(mh_, out + done * 2, static_cast<size_t>(frames - done) * 8, &bytes);
        // Counted before the result code is looked at, so frames delivered along with the end of
        // the stream are kept.
        done += static_cast<int>(bytes / 8);
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
        if (bytes == 0 && rc != MPG123_NEW_FORMAT) break;
      } else {
        // Mono goes through a small buffer, at most 1024 frames a turn, because the output needs
        // two floats for each one decoded.
        float mono[1024];
        const size_t want = std::min<size_t>(1024, frames - done);
        size_t bytes = 0;
        const int rc = mpg123_read(mh_, mono, want * 4, &bytes);
        const int got = static_cast<int>(bytes / 4);
        for (int i = 0; i < got; ++i) out[(done + i) * 2] = out[(done + i) * 2 + 1] = mono[i];
        done += got;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
        if (got == 0 && rc != MPG123_NEW_FORMAT) break;
      }
    }
    return done;
  }
  bool Seek(int64_t frame) override { return mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

 private:
  mpg123_handle* mh_ = nullptr;
  MemoryImage mem_{};
  int channels_ = 2;
};

}  // namespace

std::unique_ptr<FrameReader> OpenMp3(const uint8_t* p, size_t n, SoundInfo* info) {
  auto r = std::make_unique<Mp3Reader>();
  if (!r->Open(p, n, info)) return nullptr;
  return r;
}

}  // namespace narv::platform::audio
