// Sound decoders: each turns a file image into a reader of stereo float
// frames at the file's own rate, with the loop the file declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace narv::platform::audio {

// A reader of one decoding pass over a file image. The image must outlive
// the reader.
class FrameReader {
 public:
  virtual ~FrameReader() = default;
  // Writes up to `frames` interleaved stereo frames; 0 at the end or on a
  // decoding error.
  virtual int Read(float* stereo, int frames) = 0;
  // Moves to a frame of the source; false when the source cannot go there.
  virtual bool Seek(int64_t frame) = 0;
};

enum class SoundFormat { kUnknown, kWav, kVorbis, kOpus, kMp3, kMidi };

struct SoundInfo {
  int rate = 0;         // frames per second
  int64_t frames = 0;   // length, 0 when unknown
  // The loop the file declares, in frames; -1 when it declares none. An end
  // of -1 with a start means "to the end".
  int64_t loopStart = -1, loopEnd = -1;
};

SoundFormat SniffSoundFormat(const uint8_t* p, size_t n);

// A reader positioned at frame 0, or null when the bytes cannot be decoded.
// `info` receives what the header says.
std::unique_ptr<FrameReader> OpenWav(const uint8_t* p, size_t n, SoundInfo* info);
std::unique_ptr<FrameReader> OpenVorbis(const uint8_t* p, size_t n, SoundInfo* info);
std::unique_ptr<FrameReader> OpenOpus(const uint8_t* p, size_t n, SoundInfo* info);
std::unique_ptr<FrameReader> OpenMp3(const uint8_t* p, size_t n, SoundInfo* info);

// Any of the formats above, by sniffing.
std::unique_ptr<FrameReader> OpenSound(const uint8_t* p, size_t n, SoundInfo* info);

// Decodes the whole sound; false when nothing could be decoded. Frames are
// interleaved stereo.
bool DecodeWhole(FrameReader& reader, std::vector<float>* stereo, int64_t* frames);

// The loop of "LOOPSTART" and "LOOPLENGTH" among "KEY=value" comments (the
// Ogg comment lists), into `info` as start and start + length.
void LoopFromComments(char* const* comments, const int* lengths, int count, SoundInfo* info);

// A file image read through a decoder's callbacks.
struct MemoryImage {
  const uint8_t* p = nullptr;
  size_t n = 0;
  size_t pos = 0;
  size_t Read(void* out, size_t bytes);
  // The new position, or -1 when it would lie outside the image.
  int64_t Seek(int64_t offset, int whence);
};

// Reads frames from decoded stereo data shared with other readers.
class PcmReader : public FrameReader {
 public:
  PcmReader(std::shared_ptr<const std::vector<float>> pcm, int64_t frames) : pcm_(std::move(pcm)), frames_(frames) {}
  int Read(float* stereo, int frames) override;
  bool Seek(int64_t frame) override;

 private:
  std::shared_ptr<const std::vector<float>> pcm_;
  int64_t frames_;
  int64_t pos_ = 0;
};

}  // namespace narv::platform::audio
