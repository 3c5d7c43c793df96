// The screen effects of SystemState: the colour tone with its change, the
// flash, the screen filters and the two screen captures. The screen library
// (narv_screen) owns them: the functions of screen/screen_effects.h step,
// draw and capture them, and start the tone changes and flashes that the
// commands ask for.
// The images of the captures and the filter screen are freed with the record
// that holds them (CaptureHandle, defined with the records' resets).
#pragma once

#include <array>
#include <cstdint>

namespace narv {

// One set of screen filters: a hue, saturation and brightness change and a
// blur change, each with a target, a start and a countdown of its length.
struct ScreenFilterSet {
  int32_t hueMode = 0;  // 0 relative hue shift, 1 absolute hue
  int32_t hueTarget = 0, satTarget = 0, brightTarget = 0;
  int32_t hueStart = 0, satStart = 0, brightStart = 0;
  int32_t hsbFramesLeft = 0, hsbFrames = 0;
  int32_t blurTarget = 0, blurStart = 0;  // whole units
  int32_t blurFramesLeft = 0, blurFrames = 0;
};

// An image or soft-image handle of a screen capture or of the filter
// screen, freed by the record that holds it when it is replaced or when the
// record goes. Such an image belongs to the screen of the running game and
// is never saved, so a copy of a record (a save snapshot, or the live record
// taking a snapshot's content) holds none: no image is freed twice, and a
// record left without its capture takes it again at the next chance, as a
// capture of -1 always is; a record left without its filter screen makes it
// again with EnsureFilterScreen, as reading a save that has the filters on
// does. Moving a record hands its images over.
//
// A capture of a screen still black from its clear is only noted, with the
// sizes it was taken at (Blank), and its images are made when it is first
// read: a copy holds no such note either.
class CaptureHandle {
 public:
  struct Blank {
    int w = 0, h = 0;              // the capture's size
    int screenW = 0, screenH = 0;  // the cleared screen's
  };

  CaptureHandle() = default;
  CaptureHandle(const CaptureHandle&) noexcept {}
  CaptureHandle& operator=(const CaptureHandle& other) noexcept {
    if (this != &other) Reset();
    return *this;
  }
  CaptureHandle(CaptureHandle&& other) noexcept : handle_(other.handle_), blank_(other.blank_) {
    other.handle_ = -1;
    other.blank_ = Blank{};
  }
  CaptureHandle& operator=(CaptureHandle&& other) noexcept {
    if (this != &other) {
      Reset(other.handle_);
      blank_ = other.blank_;
      other.handle_ = -1;
      other.blank_ = Blank{};
    }
    return *this;
  }
  ~CaptureHandle() { Reset(); }

  operator int() const { return handle_; }  // -1 none (or a blank capture not yet made)
  // Frees the handle held, unless it is `handle`, and holds `handle`.
  void Reset(int handle = -1) noexcept;
  // Frees the handle held and notes a blank capture in its place.
  void ResetBlank(const Blank& blank) noexcept {
    Reset();
    blank_ = blank;
  }
  bool IsBlank() const { return blank_.w > 0; }
  const Blank& BlankCapture() const { return blank_; }

 private:
  int handle_ = -1;
  Blank blank_;
};

struct ScreenEffects {
  std::array<int16_t, 3> tone{};  // current red, green, blue, each -255..255
  // A running tone change: from the start to the target values while
  // toneFramesLeft counts down from toneFrames; -1 when none runs.
  std::array<int16_t, 3> toneTarget{};
  std::array<int16_t, 3> toneStart{};
  int16_t toneFramesLeft = -1;
  int16_t toneFrames = -1;
  struct Flash {
    std::array<int16_t, 3> colour{};  // red, green, blue
    int16_t framesLeft = -1;          // the flash shows while above 0
    int16_t frames = -1;
  } flash;
  // The off-screen target the frame is drawn into while filters are on
  // (owned by the record, -1 none), and the filters applied after the map
  // scene and to the finished frame.
  CaptureHandle filterScreen;
  uint8_t filtersOn = 0;
  ScreenFilterSet sceneFilter;
  ScreenFilterSet screenFilter;
  // The map capture (the map scene as drawn) and the screen capture (the
  // whole frame) that pictures show, owned by the record.
  CaptureHandle mapCaptureSoft, mapCaptureImage;
  uint8_t mapCaptureRequest = 0, mapCaptureTaken = 0;
  CaptureHandle screenCaptureSoft, screenCaptureImage;
  uint8_t screenCaptureRequest = 0, screenCaptureTaken = 0;
};

}  // namespace narv
