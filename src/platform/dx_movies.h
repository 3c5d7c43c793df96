// Movies play on an image handle: DxLoadImageFile makes a movie image of a
// file FFmpeg can open, and the image's pixels are the current frame (its
// sub-images follow them). A playing movie moves on with the platform clock
// inside DxProcessMessages, and its sound track plays through the mixer.
// Every operation answers -1 for an image that is not a movie.
#pragma once

// Plays from the position; a movie that ran to its end starts again from 0.
// The play type and the reserved value are not used.
int DxPlayMovie(int img, int type = 1, int reserved = 0) noexcept;
// Halts, keeping the position.
int DxPauseMovie(int img, int reserved = 0) noexcept;
// To a position in milliseconds (clamped to the movie), decoded from the
// keyframe before it; a playing movie goes on playing.
int DxSeekMovie(int img, int ms) noexcept;
// The position in milliseconds.
int DxTellMovie(int img) noexcept;
// 1 playing; 0 paused, not started or ended.
int DxGetMovieState(int img) noexcept;
// Frames and microseconds per frame, from the stream headers (the length is
// count x time / 1000 ms).
int DxGetMovieFrameCount(int img) noexcept;
int DxGetMovieFrameTime(int img) noexcept;
// 0..10000 (clamped): gain (vol - 10000) / 100 dB, 0 silent.
int DxSetMovieVolume(int vol, int img) noexcept;
// The playback clock runs at `factor` times the platform's (the sound
// resampled to follow); a factor that is not above 0 is refused.
int DxSetMovieSpeed(int img, double factor) noexcept;
