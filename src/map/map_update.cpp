// The map's step of every frame: event pages chosen again when asked, the
// view's scroll, the screen shake, the map zoom and every map event.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/basic_data.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_host.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {
constexpr int32_t kFrameCounterWrap = 2'400'000;
constexpr int32_t kEndlessShake = 100'000;  // frame counts from here on never run out
constexpr int kWholeScrollCode = 8;          // the scroll speed that covers the distance at once

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t Clamp32(__int128 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// One axis of the view's scroll. span: the map's width (or height) in
// quarter pixels; screen: the game screen's in game pixels.
void ScrollAxis(int32_t& display, int32_t& left, int32_t speed, bool towardEnd, bool towardStart, bool loops,
                int64_t span, int64_t mapPixels, int64_t screen) {
  if (left <= 0) return;
  const int64_t s = std::clamp<int64_t>(speed, -int64_t{left}, left);
  if (towardStart) {
    if (loops && span > 0) {
      display = static_cast<int32_t>((int64_t{display} - s + span) % span);
    } else {
      display = Clamp32(std::max<int64_t>(0, int64_t{display} - s));
    }
  } else if (towardEnd) {
    if (loops) {
      display = Clamp32(int64_t{display} + s);
    } else {
      const int64_t bound = std::max<int64_t>(0, (mapPixels - screen) * 4);
      display = Clamp32(std::clamp<int64_t>(int64_t{display} + s, 0, bound));
    }
  }
  left = Clamp32(std::max<int64_t>(0, int64_t{left} - speed));
}

// One axis of the screen shake. Every product is taken wide: the shake
// fields can be written with any value through the system values.
void ShakeAxis(int32_t amplitude, int32_t speed, int32_t& frames, int32_t& pos, int32_t& dir, int frameStep) {
  if (frames <= 0 && pos == 0) return;
  const __int128 k = frameStep == 0 ? 1 : frameStep;
  const __int128 delta = (__int128{speed} * amplitude * dir * 64 / k) / 10;
  const __int128 next = __int128{pos} + delta;
  const bool sameSide = (pos > 0 && next > 0) || (pos < 0 && next < 0);
  pos = frames > 1 || sameSide ? Clamp32(next) : 0;
  const int64_t reach = int64_t{128} * amplitude;
  if (pos > reach) dir = -1;
  if (pos < -reach) dir = 1;
  if (frames >= 1 && frames < kEndlessShake) --frames;
}

int32_t Between(int32_t target, int32_t start, int32_t left, int32_t frames) {
  const int64_t length = frames == 0 ? 1 : frames;
  return Clamp32(int64_t{target} - (int64_t{target} - start) * left / length);
}

// The base speed of an axis with m quarter pixels to go.
double ScrollBase(int code, int64_t m, int64_t tile) {
  if (code == kWholeScrollCode) return static_cast<double>(std::min<int64_t>(2'000'000'000 / (2 * tile), m) * tile * 2);
  const int c = std::clamp(code, 0, 30);
  return std::ldexp(1.0, c < kWholeScrollCode ? c + 1 : c);
}

int32_t ScrollSpeed(int code, int64_t m, double d, int64_t tile) {
  if (d <= 0.0) return 1;
  const double v = std::floor(ScrollBase(code, m, tile) * static_cast<double>(m) / d);
  return static_cast<int32_t>(std::clamp(v, 1.0, static_cast<double>(INT32_MAX)));
}
}  // namespace

void MapState::Update() {
  g_CommandStepCounter = 0;
  if (refreshPending) RefreshEvents();

  const int64_t tile = g_RunSettings.tileSize;
  const int scale = g_RunSettings.screenScale;
  ScrollAxis(displayX, scrollLeftX, scrollSpeedX, scrollDirX == 6, scrollDirX == 4, loopX, int64_t{Width()} * tile * 4,
             int64_t{Width()} * tile, g_RunSettings.screenWidth / scale);
  ScrollAxis(displayY, scrollLeftY, scrollSpeedY, scrollDirY == 2, scrollDirY == 8, loopY, int64_t{Height()} * tile * 4,
             int64_t{Height()} * tile, g_RunSettings.screenHeight / scale);

  UpdateShake();
  const int64_t b = static_cast<int8_t>(g_BasicData.Option(kOptionTileSize));
  shakeOffsetX = Clamp32(b * shakePosX / 2048);
  shakeOffsetY = Clamp32(b * shakePosY / 2048);

  if (zoomFramesLeft > 0) {
    --zoomFramesLeft;
    if (zoomFramesLeft == 0) zoomStart = zoomTarget;
    zoomCenterX = Between(zoomCenterXTarget, zoomCenterXStart, zoomFramesLeft, zoomFrames);
    zoomCenterY = Between(zoomCenterYTarget, zoomCenterYStart, zoomFramesLeft, zoomFrames);
    zoom = Between(zoomTarget, zoomStart, zoomFramesLeft, zoomFrames);
  } else {
    zoomCenterX = zoomCenterXTarget;
    zoomCenterY = zoomCenterYTarget;
    zoom = zoomTarget;
  }

  // While the events move, their step checks find each other by cell.
  // A game loaded by an event's command replaced the list: the walk stops.
  eventCells.Begin(events, map.events, int64_t{2} * Width(), int64_t{2} * Height());
  for (size_t i = 0; i < events.size(); ++i) {
    events[i].Update();
    if (CurrentInterpreterShellHost().GameJustLoaded()) {
      eventCells.End();
      return;
    }
  }
  eventCells.End();
  frameCounter = static_cast<int32_t>((int64_t{frameCounter} + 1) % kFrameCounterWrap);
}

void MapState::StartScroll(int64_t dx, int64_t dy, int speedCode) {
  scrollDirX = dx > 0 ? 6 : 4;
  scrollDirY = dy > 0 ? 2 : 8;
  const int64_t mx = std::min<int64_t>(std::llabs(dx), INT32_MAX);
  const int64_t my = std::min<int64_t>(std::llabs(dy), INT32_MAX);
  scrollLeftX = static_cast<int32_t>(mx);
  scrollLeftY = static_cast<int32_t>(my);
  const double d = std::sqrt(static_cast<double>(mx) * mx + static_cast<double>(my) * my);
  const int64_t tile = g_RunSettings.tileSize;
  scrollSpeedX = ScrollSpeed(speedCode, mx, d, tile);
  scrollSpeedY = ScrollSpeed(speedCode, my, d, tile);
}

void MapState::UpdateShake() {
  const int k = g_RunSettings.frameStep;
  ShakeAxis(shakeAmplitudeX, shakeSpeedX, shakeFramesX, shakePosX, shakeDirX, k);
  ShakeAxis(shakeAmplitudeY, shakeSpeedY, shakeFramesY, shakePosY, shakeDirY, k);
}

bool MapState::ScrollRemains() const { return scrollLeftX > 0 || scrollLeftY > 0; }

}  // namespace narv
