// A window manager of the test's own on the display DISPLAY names (openbox,
// as a player's desktop has one), and the xdotool commands a player's
// mouse and keyboard are driven with, each bounded.
#pragma once

#include <sys/types.h>

#include <string>

namespace narv::test {

class WindowManager {
 public:
  // Starts openbox and waits until it manages the screen; on failure
  // Error() says why.
  WindowManager();
  // Ends the window manager it started.
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool Ok() const { return pid_ > 0; }
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string error_;
};

// Runs xdotool with these arguments on DISPLAY; its standard output, with
// the last line break taken off. ok is false when it failed or is missing
// (the package xdotool installs it).
std::string Xdotool(const std::string& args, bool* ok = nullptr);

// The platform put back to new on the windowed backend, on the X server
// DISPLAY names, with no sound device.
void UseSdlOnX();
// The platform put back to new on the headless backend the other tests use.
void UseHeadless();

}  // namespace narv::test
