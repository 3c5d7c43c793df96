// What a presentation backend does: a window (or none), event pumping into
// the input and window state, presenting the front buffer. The record and
// the kinds call a backend through this; the backends themselves sit above.
#pragma once

namespace narv::platform {

struct PlatformState;
class PixelBuffer;

enum class WindowChange { kTitle, kSize, kPosition, kMode, kStyle, kIcon, kCursor, kResizable, kMousePosition,
                          kCursorConfine, kMaximize };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool Open(PlatformState& s) = 0;
  virtual void Close() = 0;
  virtual void Present(PlatformState& s, const PixelBuffer& front) = 0;
  // Applies pending events; sets s.closed when the window went away.
  virtual void Pump(PlatformState& s) = 0;
  // The recorded window state changed; a window applies it.
  virtual void WindowChanged(PlatformState& s, WindowChange what) = 0;
  virtual bool Headless() const = 0;
  // Answers kSvcOk or kSvcCancel.
  virtual int MessageBox(const char* text, const char* caption, int buttons) = 0;
};

}  // namespace narv::platform
