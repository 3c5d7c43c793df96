// A movie: the demuxer over a game file's stream, the video decoder whose
// frames are converted into the movie image's pixels, and the sound track
// resampled into the mixer. It plays on the platform clock: Advance, which
// DxProcessMessages calls for every movie, moves it to the clock's present.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/state/pixel_buffer.h"

namespace narv::platform {

class Movie {
 public:
  // Null when the file is no container a movie can be played from, or its
  // video cannot be decoded; the first frame is decoded by then.
  static std::shared_ptr<Movie> Open(const char* path);
  ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  int Width() const;
  int Height() const;
  // The pixels the frames go to (the movie image's buffer); the frame shown
  // now is drawn into it at once.
  void SetTarget(std::shared_ptr<PixelBuffer> target);

  void Play();  // from the position; after the end, from the start
  void Pause();
  void Seek(int64_t ms);
  int64_t TellMs() const;
  bool Playing() const;
  int FrameCount() const;
  int FrameTimeMicros() const;
  void SetVolume(int vol);  // 0..10000
  bool SetSpeed(double factor);

  // Frames up to the clock's present; the sound decoded a little ahead.
  void Advance();

 private:
  struct Impl;
  explicit Movie(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Moves every movie to the clock's present.
void AdvanceMovies();

}  // namespace narv::platform
