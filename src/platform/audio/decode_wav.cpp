// WAV by hand: PCM of 8, 16, 24 and 32 bits and 32- or 64-bit float, read in
// place from the image. Compressed WAV codecs (ADPCM, A-law, mu-law) are
// decoded whole by SDL. A `smpl` chunk gives the loop.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/audio/sound_source.h"

namespace narv::platform::audio {
namespace {

// Turns a WAV image into stereo float frames. OpenWav has ParseLayout find the chunks, then either
// gives a plain PCM or float layout to WavReader, which converts samples in place as they are
// read, or has DecodeWithSdl decode the whole sound up front into a PcmReader. Both paths share
// Sample for the conversion and the loop points taken from the layout.
constexpr uint16_t kTagPcm = 1, kTagFloat = 3, kTagExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened to unsigned first, so that shifting it into bit 31 does not touch a sign
// bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The pointers refer into the file image and own nothing; a loop of -1 means none was found.
struct WavLayout {
  const uint8_t* fmt = nullptr;  // the fmt chunk's body
  size_t fmtSize = 0;
  uint16_t tag = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  int64_t loopStart = -1, loopEnd = -1;
};

// Walks the chunks in file order. A later fmt chunk replaces an earlier one, while the first data
// chunk is kept.
bool ParseLayout(const uint8_t* p, size_t n, WavLayout* w) {
  if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  bool haveFmt = false;
  size_t at = 12;
  while (at + 8 <= n) {
    const uint8_t* c = p + at;
    const size_t size = U32(c + 4);
    const size_t avail = n - at - 8;
    const size_t body = size < avail ? size : avail;  // a cut-off last chunk keeps what is there
    if (std::memcmp(c, "fmt ", 4) == 0 && body >= 16) {
      w->fmt = c + 8;
      w->fmtSize = body;
      w->tag = U16(c + 8);
      w->channels = U16(c + 10);
      w->rate = U32(c + 12);
      w->blockAlign = U16(c + 20);
      w->bits = U16(c + 22);
      // The extensible form holds the real format tag in the first two bytes of its sub-format, 24
      // bytes into the body; hence at least 26 bytes are needed.
      if (w->tag == kTagExtensible && body >= 26) w->tag = U16(c + 32);
      haveFmt = true;
    } else if (std::memcmp(c, "data", 4) == 0 && !w->data) {
      w->data = c + 8;
      w->dataSize = body;
    } else if (std::memcmp(c, "smpl", 4) == 0 && body >= 36 + 24 && U32(c + 8 + 28) > 0) {
      const uint8_t* loop = c + 8 + 36;
      w->loopStart = U32(loop + 8);
      w->loopEnd = static_cast<int64_t>(U32(loop + 12)) + 1;  // the stored end is inclusive
    }
    // A chunk that claims more than is left must be the last; stopping here also keeps the size
    // from carrying the offset past the end.
    if (size > avail) break;
    // Chunks are padded to an even length: a body of 5 bytes advances 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return haveFmt && w->data && w->channels > 0 && w->rate > 0 && w->rate <= 1'000'000;
}

float Sample(const uint8_t* s, uint16_t tag, uint16_t bits) {
  if (tag == kTagFloat) {
    if (bits == 64) {
      double d;
      std::memcpy(&d, s, 8);
      return static_cast<float>(d);
    }
    float f;
    std::memcpy(&f, s, 4);
    return f;
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives about 0.992.
    case 8: return (static_cast<int>(s[0]) - 128) / 128.0f;
    case 16: return static_cast<int16_t>(U16(s)) / 32768.0f;
    // The three bytes fill the top of a 32-bit value, so the sign falls in bit 31 and the 32-bit
    // divisor fits: bytes 00 00 40 give 0.5.
    case 24: return static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24)) / 2147483648.0f;
    default: return static_cast<int32_t>(U32(s)) / 2147483648.0f;
  }
}

// Needs a layout that passed PlainLayout: the constructor divides by blockAlign. The image must
// outlive the reader, which copies the layout's pointers but not the samples.
class WavReader : public FrameReader {
 public:
  explicit WavReader(const WavLayout& w)
      : w_(w), sampleBytes_(w.bits / 8), frames_(static_cast<int64_t>(w.dataSize / w.blockAlign)) {}
  int Read(float* out, int frames) override {
    int done = 0;
    for (; done < frames && pos_ < frames_; ++done, ++pos_) {
      // Steps by blockAlign rather than by the sample sizes, so padding and channels beyond the
      // second are skipped.
      const uint8_t* f = w_.data + pos_ * w_.blockAlign;
      const float l = SampleAt(f);
      const float r = w_.channels > 1 ? SampleAt(f + sampleBytes_) : l;
      out[done * 2] = l;
      out[done * 2 + 1] = r;
    }
    return done;
  }
  bool Seek(int64_t frame) override {
    // The position just past the last frame is allowed; Read then returns 0.
    if (frame < 0 || frame > frames_) return false;
    pos_ = frame;
    return true;
  }

 private:
  float SampleAt(const uint8_t* s) const { return Sample(s, w_.tag, w_.bits); }
  WavLayout w_;
  int sampleBytes_;
  int64_t frames_;
  int64_t pos_ = 0;
};

bool PlainLayout(const WavLayout& w) {
  const bool intBits = w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32;
  const bool floatBits = w.bits == 32 || w.bits == 64;
  if (!((w.tag == kTagPcm && intBits) || (w.tag == kTagFloat && floatBits))) return false;
  // A frame must hold a sample for each channel: 16-bit stereo needs a blockAlign of 4 or more.
  return w.blockAlign >= w.channels * (w.bits / 8) && w.blockAlign > 0;
}

constexpr uint16_t kTagMsAdpcm = 2, kTagALaw = 6, kTagMuLaw = 7, kTagImaAdpcm = 0x11;

void PutLe32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back((v >> (8 * i)) & 0xFF);
}

// SDL decodes the compressed codecs into 16-bit or float samples. It is
// handed a clean image of the fmt chunk and the data that is really there,
// so a length field that lies cannot make it allocate what the file does
// not hold.
std::unique_ptr<FrameReader> DecodeWithSdl(const WavLayout& w, SoundInfo* info) {
  if (w.tag != kTagMsAdpcm && w.tag != kTagALaw && w.tag != kTagMuLaw && w.tag != kTagImaAdpcm) return nullptr;
  // These limits keep the rebuilt image below 2 GiB, so its size fits both the 32-bit length
  // fields and the int passed to SDL.
  if (w.fmtSize > 1024 || w.dataSize > (size_t{1} << 30)) return nullptr;
  std::vector<uint8_t> image;
  image.insert(image.end(), {'R', 'I', 'F', 'F'});
  // Counts all that follows this field: a fmt of 20 bytes and 1000 bytes of data give 4 + 28 +
  // 1008 = 1040.
  PutLe32(image, static_cast<uint32_t>(4 + 8 + w.fmtSize + 8 + w.dataSize));
  image.insert(image.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe32(image, static_cast<uint32_t>(w.fmtSize));
  image.insert(image.end(), w.fmt, w.fmt + w.fmtSize);
  image.insert(image.end(), {'d', 'a', 't', 'a'});
  PutLe32(image, static_cast<uint32_t>(w.dataSize));
  image.insert(image.end(), w.data, w.data + w.dataSize);
  // SDL reads from the vector without copying it, so image must stay unchanged until the load is
  // done.
  SDL_RWops* rw = SDL_RWFromConstMem(image.data(), static_cast<int>(image.size()));
  if (!rw) return nullptr;
  SDL_AudioSpec audio{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 makes SDL close rw, whether or not the load succeeds.
  if (!SDL_LoadWAV_RW(rw, 1, &audio, &buf, &len)) return nullptr;
  auto pcm = std::make_shared<std::vector<float>>();
  int64_t frames = 0;
  const int channels = audio.channels;
  const int bytes = SDL_AUDIO_BITSIZE(audio.format) / 8;
  const bool isFloat = SDL_AUDIO_ISFLOAT(audio.format);
  const bool isSigned = SDL_AUDIO_ISSIGNED(audio.format);
  if (channels > 0 && bytes > 0 && SDL_AUDIO_ISLITTLEENDIAN(audio.format)) {
    frames = len / (channels * bytes);
    pcm->resize(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        // Mono repeats channel 0 on the right; from more channels the first two are taken.
        const uint8_t* s = buf + (i * channels + (c < channels ? c : 0)) * bytes;
        float v;
        if (isFloat) v = Sample(s, kTagFloat, 32);
        else if (bytes == 1) v = isSigned ? static_cast<int8_t>(s[0]) / 128.0f : Sample(s, kTagPcm, 8);
        else v = Sample(s, kTagPcm, 16);
        (*pcm)[i * 2 + c] = v;
      }
    }
  }
  // The samples are already copied into pcm, so SDL's buffer can go before either return below.
  SDL_FreeWAV(buf);
  if (frames == 0) return nullptr;
  info->rate = audio.freq;
  info->frames = frames;
  return std::make_unique<PcmReader>(pcm, frames);
}

}  // namespace

std::unique_ptr<FrameReader> OpenWav(const uint8_t* p, size_t n, SoundInfo* info) {
  WavLayout w;
  if (!ParseLayout(p, n, &w)) return nullptr;
  // Set before the path is chosen, so a compressed sound gets its loop as well.
  info->loopStart = w.loopStart;
  info->loopEnd = w.loopEnd;
  if (!PlainLayout(w)) return DecodeWithSdl(w, info);
  info->rate = static_cast<int>(w.rate);
  // A trailing part of a frame is not counted: 10 bytes with a blockAlign of 4 make 2 frames.
  info->frames = static_cast<int64_t>(w.dataSize / w.blockAlign);
  return std::make_unique<WavReader>(w);
}

}  // namespace narv::platform::audio
