// Format sniffing, whole decoding, decoded-data readers and the loop
// comments shared by the Ogg formats.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/audio/sound_source.h"

namespace narv::platform::audio {
namespace {
// Picks a decoder from a file's first bytes and holds the pieces that decoders and their callers
// share. OpenSound sniffs the format and hands the image to the matching opener; DecodeWhole can
// drain the resulting FrameReader into one buffer, and PcmReader reads such a buffer back.
// MemoryImage keeps a position in a file image, and ParseCount reads the numbers for
// LoopFromComments.
bool Contains(const uint8_t* p, size_t n, const char* what) {
  const size_t len = std::strlen(what);
  if (n < len) return false;
  return std::search(p, p + n, what, what + len) != p + n;
}

// An MPEG audio frame header: sync, layer not reserved, bit rate not "bad",
// sample rate not reserved.
bool MpegFrameHeader(const uint8_t* p) {
  // FF FB 90 passes: FB has its top three bits set and 02 in the layer bits, and 90 has neither F
  // in its high half nor 0C in the rate bits.
  return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0 && (p[2] & 0xF0) != 0xF0 &&
         (p[2] & 0x0C) != 0x0C;
}

int64_t ParseCount(const char* v, size_t n) {
  int64_t out = 0;
  size_t i = 0;
  while (i < n && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool any = false;
  for (; i < n && v[i] >= '0' && v[i] <= '9'; ++i) {
    any = true;
    // The cap is applied after every digit, so the product stays near 10 * 2^40 and a long run of
    // digits cannot overflow.
    out = std::min<int64_t>(out * 10 + (v[i] - '0'), INT64_C(1) << 40);
  }
  return any ? out : -1;
}
}  // namespace

SoundFormat SniffSoundFormat(const uint8_t* p, size_t n) {
  if (!p) return SoundFormat::kUnknown;
  if (n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0) return SoundFormat::kWav;
  if (n >= 4 && std::memcmp(p, "MThd", 4) == 0) return SoundFormat::kMidi;
  if (n >= 4 && std::memcmp(p, "OggS", 4) == 0) {
    // Only the first 512 bytes count, so a codec name further in does not decide the format.
    const size_t head = std::min<size_t>(n, 512);
    if (Contains(p, head, "OpusHead")) return SoundFormat::kOpus;
    if (Contains(p, head, "\x01vorbis")) return SoundFormat::kVorbis;
    return SoundFormat::kUnknown;
  }
  if (n >= 10 && std::memcmp(p, "ID3", 3) == 0) return SoundFormat::kMp3;
  if (n >= 4 && MpegFrameHeader(p)) return SoundFormat::kMp3;
  return SoundFormat::kUnknown;
}

std::unique_ptr<FrameReader> OpenSound(const uint8_t* p, size_t n, SoundInfo* info) {
  switch (SniffSoundFormat(p, n)) {
    case SoundFormat::kWav: return OpenWav(p, n, info);
    case SoundFormat::kVorbis: return OpenVorbis(p, n, info);
    case SoundFormat::kOpus: return OpenOpus(p, n, info);
    case SoundFormat::kMp3: return OpenMp3(p, n, info);
    default: return nullptr;
  }
}

bool DecodeWhole(FrameReader& reader, std::vector<float>* stereo, int64_t* frames) {
  constexpr int kChunk = 4096;
  stereo->clear();
  int64_t total = 0;
  for (;;) {
    // Grows by a chunk before each read, at two floats a frame. Reads of 4096, 904 and 0 frames
    // leave 18192 floats, cut to 10000 after the loop.
    stereo->resize(static_cast<size_t>(total + kChunk) * 2);
    const int got = reader.Read(stereo->data() + total * 2, kChunk);
    if (got <= 0) break;
    total += got;
  }
  stereo->resize(static_cast<size_t>(total) * 2);
  stereo->shrink_to_fit();
  *frames = total;
  return total > 0;
}

void LoopFromComments(char* const* comments, const int* lengths, int count, SoundInfo* info) {
  int64_t start = -1, length = -1;
  auto is = [](const char* key, size_t keyLen, const char* name) {
    const size_t len = std::strlen(name);
    if (keyLen != len) return false;
    for (size_t i = 0; i < len; ++i) {
      if (std::toupper(static_cast<unsigned char>(key[i])) != name[i]) return false;
    }
    return true;
  };
  for (int i = 0; comments && lengths && i < count; ++i) {
    const char* c = comments[i];
    if (!c || lengths[i] <= 0) continue;
    const size_t len = static_cast<size_t>(lengths[i]);
    // The search is bounded by the given length, so a comment needs no terminating zero.
    const char* eq = static_cast<const char*>(std::memchr(c, '=', len));
    if (!eq) continue;
    const size_t keyLen = static_cast<size_t>(eq - c);
    if (is(c, keyLen, "LOOPSTART")) start = ParseCount(eq + 1, len - keyLen - 1);
    else if (is(c, keyLen, "LOOPLENGTH")) length = ParseCount(eq + 1, len - keyLen - 1);
  }
  if (start < 0 && length <= 0) return;
  // A start of 1000 and a length of 5000 give 1000 to 6000; a length alone loops from 0, and a
  // start alone leaves the end at -1.
  info->loopStart = start < 0 ? 0 : start;
  info->loopEnd = length > 0 ? info->loopStart + length : -1;
}

size_t MemoryImage::Read(void* out, size_t bytes) {
  // Seek keeps pos within n, so this subtraction cannot wrap.
  const size_t want = std::min(bytes, n - pos);
  std::memcpy(out, p + pos, want);
  pos += want;
  return want;
}

int64_t MemoryImage::Seek(int64_t offset, int whence) {
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(pos) : static_cast<int64_t>(n);
  const int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(n)) return -1;
  pos = static_cast<size_t>(to);
  return to;
}

int PcmReader::Read(float* stereo, int frames) {
  const int64_t n = std::min<int64_t>(frames, frames_ - pos_);
  if (n <= 0) return 0;
  std::memcpy(stereo, pcm_->data() + pos_ * 2, static_cast<size_t>(n) * 2 * sizeof(float));
  pos_ += n;
  return static_cast<int>(n);
}

bool PcmReader::Seek(int64_t frame) {
  // frames_ itself is allowed: the next Read then returns 0.
  if (frame < 0 || frame > frames_) return false;
  pos_ = frame;
  return true;
}

}  // namespace narv::platform::audio
