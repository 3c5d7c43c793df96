// Flat platform operations of the sound family. Volumes are 0..255,
// frequencies in Hz, positions and loop starts in milliseconds of the
// source unless the name says samples (frames at the source's own rate).
#pragma once

#include <cstdint>

// Settings for the sounds made next: mode 0 decodes a sound whole at load,
// any other mode keeps the file image and decodes while playing; ignore 0
// honours a loop the file declares (Ogg LOOPSTART/LOOPLENGTH comments, a
// WAV smpl chunk).
int DxSetSoundCreateMode(int mode) noexcept;
int DxSetSoundIgnoreLoopArea(int ignore) noexcept;
// The bytes are copied; -1 when they cannot be decoded (MIDI included).
int DxLoadSoundFromMemory(const void* p, int size, int voices = 3, int reserved = -1) noexcept;
int DxLoadSoundFile(const char* path) noexcept;
// A new handle on the same sample data, default volume and frequency.
int DxDuplicateSound(int h, int voices = 1) noexcept;
constexpr int kDxPlayOnce = 1, kDxPlayLoop = 3;
// fromStart 0 continues from the set (or kept) position.
int DxPlaySound(int h, int type, int fromStart) noexcept;
// Keeps the position for a continuing play.
int DxStopSound(int h, int reserved = 0) noexcept;
// 1 playing, 0 not, -1 for an invalid handle.
int DxIsSoundPlaying(int h) noexcept;
int DxSetSoundVolume(int volume, int h) noexcept;
// -1 sets the sound's own rate.
int DxSetSoundFrequency(int hz, int h) noexcept;
int DxGetSoundFrequency(int h) noexcept;
int DxSetSoundPosition(int64_t ms, int h) noexcept;
int64_t DxGetSoundPosition(int h) noexcept;
int64_t DxGetSoundLength(int h) noexcept;
int DxSetSoundLoopStart(int64_t ms, int h) noexcept;
int DxSetSoundLoopStartSamples(int64_t n, int h) noexcept;
int DxSetSoundLoopEndSamples(int64_t n, int h) noexcept;
int DxGetSoundHandleCount() noexcept;
