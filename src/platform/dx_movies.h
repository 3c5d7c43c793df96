// Movies play on an image handle: the image's pixels are the current frame,
// and its sub-images follow them. Times are in milliseconds.
#pragma once

// -1 when the image is no movie; (1, 0) plays; called after the end, it
// starts again from the beginning.
int DxPlayMovie(int img, int type, int reserved) noexcept;
int DxPauseMovie(int img, int reserved) noexcept;
int DxSeekMovie(int img, int ms) noexcept;
int DxTellMovie(int img) noexcept;
// 1 playing; 0 paused, stopped or ended.
int DxGetMovieState(int img) noexcept;
int DxGetMovieFrameCount(int img) noexcept;
// Microseconds per frame.
int DxGetMovieFrameTime(int img) noexcept;
// 0..10000: the gain in dB is (vol - 10000) / 100; 0 mutes.
int DxSetMovieVolume(int vol, int img) noexcept;
// 1.0 plays at the normal speed.
int DxSetMovieSpeed(int img, double factor) noexcept;
