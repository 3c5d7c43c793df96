// The external MIDI player: a library found beside the game, whose entry
// points are resolved by name. Here the player is FluidSynth behind the
// entry points the games' runtime expects; the soundfont is the library
// that may be missing.
#pragma once

#include <string>

// The player's entry points, as SvcMidiProc hands them out. Each answers 0
// on success and -1 on failure unless its comment says otherwise.
// Opens the device (-1 or -1100) once the platform has started; the
// platform's end closes it again.
using MidiOpenDeviceFn = int (*)(int device, int flags) noexcept;
using MidiCloseDeviceFn = int (*)() noexcept;
using MidiAddDlsWFn = int (*)(const char16_t* path) noexcept;
using MidiAddDlsAFn = int (*)(const char* path) noexcept;
using MidiPlayFn = int (*)(int option, int item, int startMs, int fadeMs, int keyShift) noexcept;
using MidiStopFn = int (*)(int fadeMs) noexcept;
using MidiPauseFn = int (*)() noexcept;
using MidiRestartFn = int (*)() noexcept;
using MidiSetMasterTempoFn = int (*)(float factor) noexcept;  // 1.0 normal
using MidiSetMasterVolumeFn = int (*)(int volume) noexcept;
using MidiSetMasterPitchFn = int (*)(int pitch) noexcept;
// 20 bytes: int32 state (0 stopped, 1 playing, 2 paused), tempo x 100,
// position in ms, then two zero values.
using MidiGetPlayerStatusFn = int (*)(void* record, int size) noexcept;
using MidiAddListFromFileWFn = int (*)(const char16_t* path, int option, int item) noexcept;
using MidiAddListFromFileAFn = int (*)(const char* path, int option, int item) noexcept;
// The bytes are copied: the caller may free them at once.
using MidiAddListFromMemoryFn = int (*)(const void* bytes, int size, int option, int item) noexcept;
using MidiDeleteListItemFn = int (*)(int item) noexcept;
using MidiClearListFn = int (*)() noexcept;
// Writes at most `capacity` item numbers; answers how many songs are held.
using MidiEnumListFn = int (*)(int* items, int capacity) noexcept;
// 36 bytes: int32 ticks per quarter note, length in ms, total ticks, then
// zero values.
using MidiGetSmfInformationFn = int (*)(void* record, int size, int item) noexcept;

// Loads the player for a game folder: null when FluidSynth cannot start or
// no soundfont is found, which callers treat as a missing library. The
// soundfont is NARV_SOUNDFONT when that is set, else the first ".sf2" file
// of the game folder, else the system's General MIDI soundfont (see
// SvcFindSoundfont). Only its presence is checked here; it is read when
// music first plays. Every successful call answers the same library.
void* SvcLoadMidiPlayer(const char* exeFolder) noexcept;

// The soundfont the player would use, "" for none: NARV_SOUNDFONT, else the
// game folder's first ".sf2" by name, else in `systemFolder` the system's
// chosen default ("default-GM.sf2", the alternatives link), then
// "FluidR3_GM.sf2", then "TimGM6mb.sf2".
constexpr const char* kSvcSystemSoundfontFolder = "/usr/share/sounds/sf2";
std::string SvcFindSoundfont(const char* exeFolder, const char* systemFolder = kSvcSystemSoundfontFolder);
// An entry point by its name ("GGS4Play", ...), or null when the library
// has none of that name.
void* SvcMidiProc(void* lib, const char* name) noexcept;

// Test hook: what the player holds now.
struct PlatformMidiState {
  bool open = false;
  int device = 0;     // the device of the last open
  int songs = 0;      // songs in the list
  int opens = 0;      // device opens since the platform started
  int stopCalls = 0;  // stop entry calls since the process started
};
PlatformMidiState PlatformTest_MidiState();
