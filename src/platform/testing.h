// Test hooks, built into every configuration. They drive the headless
// backend and read what it recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/state/recorded_window.h"

bool PlatformTest_SaveFrontBufferPng(const char* path);
bool PlatformTest_SaveBackBufferPng(const char* path);
int PlatformTest_FrameCount();  // frames presented
// Called after each presented frame with its number (an empty function
// removes it), so a test can look at frames that a modal screen presents.
void PlatformTest_SetPresentHook(std::function<void(int frame)> hook);

void PlatformTest_KeyDown(int dik);
void PlatformTest_KeyUp(int dik);
void PlatformTest_Mouse(int x, int y, int buttons);
void PlatformTest_Wheel(int notches);
void PlatformTest_Pad(int buttonBits);
void PlatformTest_Text(const char* utf8);
// The input method's composition as the window system reports it while the
// player composes (empty ends it); cursor and selected count characters.
void PlatformTest_Compose(const char* utf8, int cursor, int selected);
// A finger on the headless touch screen comes down at, or moves to, (x, y)
// in back-buffer pixels; Lift takes it away.
void PlatformTest_Touch(int id, int x, int y);
void PlatformTest_Lift(int id);
void PlatformTest_SetActive(bool active);
void PlatformTest_CloseWindow();
void PlatformTest_AdvanceClock(int ms);
// The figure SvcAvailablePhysicalMemory answers in headless runs (0 puts
// back the fixed default).
void PlatformTest_SetAvailableMemory(uint64_t bytes);

// Audio: a hash of every sample mixed so far (rendered up to the clock's
// present first); capturing keeps the mixed stereo frames (44.1 kHz,
// interleaved) from now on until they are taken.
uint64_t PlatformTest_AudioHash();
void PlatformTest_CaptureAudio(bool on);
std::vector<float> PlatformTest_TakeCapturedAudio();
struct PlatformAudioDevice {
  bool open = false;
  int64_t frames = 0;  // frames the device has pulled
  float peak = 0;      // the largest sample it was given
};
PlatformAudioDevice PlatformTest_AudioDevice();
void PlatformTest_RequestDeviceReset(bool hard);

PlatformMessageBox PlatformTest_LastMessageBox();
PlatformWindowState PlatformTest_WindowState();
// The text last put on the clipboard; empty when none was.
std::string PlatformTest_Clipboard();

// Replaces the process exit. The hook may throw to unwind the caller; when
// it returns, SvcExitProcess returns too.
void PlatformTest_SetExitHook(std::function<void(int code)> hook);

// The program a headless SvcRestartSelf starts in place of the binary
// (empty: none, the restart starts nothing), and a wait for the last one it
// started: its exit status, or -1 when none was started.
void PlatformTest_SetRestartProgram(const std::string& path);
int PlatformTest_WaitRestarted();

// Runs inside DxInit, after the window opened: what a test sees there is the
// state while the platform starts.
void PlatformTest_SetInitHook(std::function<void()> hook);

// The modal wait a headless run ended because nothing was left to answer
// it (SvcModalWaitBegins); empty when none was.
std::string PlatformTest_AbandonedWait();

// Reads timed input events from a script (format in input_script.h).
bool PlatformTest_LoadInputScript(const char* path, std::string* error);

// Puts the whole platform back to its start state (ends it first).
void PlatformTest_Reset();

// Typed-text queue that the key-input family will consume.
std::string PlatformTest_TakeTypedText();

// HTTP requests whose curl handles are still alive (closed ones included
// while another thread still uses them).
int PlatformTest_HttpLiveRequests();
