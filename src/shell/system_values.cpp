// System values (variable IDs 9,000,000 + n) and system strings
// (9,900,000 + n): the settings and live state of the whole game, read and
// written by events. Most values are fields of the system state a store is
// linked to (the live one, or a save snapshot's); "live" values always come
// from the running game.
#include "shell/system_values.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "data/basic_data.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "map/map_settings.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/message_resources.h"
#include "message/window_settings.h"
#include "net/download.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_sound.h"
#include "platform/services.h"
#include "shell/game_scene.h"
#include "shell/input_state.h"
#include "shell/key_assignment.h"
#include "shell/random_source.h"
#include "shell/shell_globals.h"
#include "shell/startup.h"
#include "sound/midi_api.h"
#include "sound/music_settings.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// What events get when they read system value 115. A write to 115 finds no case and changes
// nothing.
constexpr int32_t kRuntimeVersion = 318;

// A plain field of the system state: widened on reads (16-bit values and
// signed bytes sign-extended, other bytes zero-extended), clamped and cut to
// its width on writes. The field is reached through an accessor, since many
// sit in one of the record's sub-records.
template <typename T>
using FieldAccess = T& (*)(SystemState&);
// A field of a slice another library owns (the map's view and party, the
// windows' settings, the volumes): read in place, written through the
// owner's call for it.
template <typename T>
struct SliceField {
  FieldAccess<T> field;
  // A plain function pointer: the lambdas given to it capture nothing, so the map's, party's,
  // message and sound numbers they pass on are fixed as template arguments.
  void (*set)(SystemState&, int32_t);
};
using Member = std::variant<FieldAccess<int32_t>, FieldAccess<int16_t>, FieldAccess<uint8_t>, SliceField<int32_t>,
                            SliceField<int16_t>, SliceField<uint8_t>>;

// A field of the record itself, and one of its sub-record `Sub`.
template <auto M>
auto& Own(SystemState& s) {
  return s.*M;
}
template <auto Sub, auto M>
auto& In(SystemState& s) {
  return (s.*Sub).*M;
}
// `In` answers a reference, which is stripped here to get the bare type. That type picks the
// SliceField, and it has to be one of the three widths Member holds, or the table row will not
// compile.
template <auto Sub, auto M>
using FieldType = std::remove_reference_t<decltype(In<Sub, M>(std::declval<SystemState&>()))>;

// The view's field M, set as the map's number W; the party's the same.
template <auto M, ViewNumber W>
constexpr SliceField<FieldType<&SystemState::mapView, M>> View{
    &In<&SystemState::mapView, M>, [](SystemState& s, int32_t v) { SetViewNumber(s.mapView, W, v); }};
template <auto M, PartyNumber W>
constexpr SliceField<FieldType<&SystemState::party, M>> Party{
    &In<&SystemState::party, M>, [](SystemState& s, int32_t v) { SetPartyNumber(s.party, W, v); }};
// The windows' field M, set as the message library's number W; a volume
// the same through the sound library.
template <auto M, MessageNumber W>
constexpr SliceField<FieldType<&SystemState::message, M>> Message{
    &In<&SystemState::message, M>, [](SystemState& s, int32_t v) { SetMessageNumber(s.message, W, v); }};
template <auto M, SoundNumber W>
constexpr SliceField<FieldType<&SystemState::sound, M>> Sound{
    &In<&SystemState::sound, M>, [](SystemState& s, int32_t v) { SetSoundNumber(s.sound, W, v); }};

// The two overloads let ReadField treat both kinds of member alike: each gives back the accessor,
// since reads never go through an owner's call.
template <typename T>
FieldAccess<T> Reader(FieldAccess<T> m) {
  return m;
}
template <typename T>
FieldAccess<T> Reader(SliceField<T> m) {
  return m.field;
}

// One row of the table below: a system value that needs no more than a clamp and a store. Values
// that need other work have a case in the switches of ReadSystemValue and WriteSystemValue
// instead.
struct Field {
  int n;
  Member member;
  // The default bounds let every number through. A plain field is cut to its width after the
  // clamp, so without tighter bounds a 16-bit one given 70,000 would keep 4,464.
  int32_t lo = INT32_MIN, hi = INT32_MAX;
  bool live = false;      // the live state's field, whatever the link
  // Writes are dropped without a sign to the event; reads work as usual.
  bool readOnly = false;
  // Matters for one-byte fields alone: a stored 255 then reads as -1 instead of 255.
  bool signedByte = false;
};

// Both the read and the write look here before their switch, so a number with a row never reaches
// a case of the same number. Numbers must also be unique, as the first match wins. With bounds 0
// to 3, a write of 7 to value 22 passes on 3, and it goes to the live state even when the store is
// linked to a snapshot.
const Field kFields[] = {
    {0, Message<&MessageSettings::faceGraphic, MessageNumber::kFaceGraphic>},
    {5, Message<&MessageSettings::pageCursorX, MessageNumber::kPageCursorX>},
    {6, Message<&MessageSettings::pageCursorOffsetY, MessageNumber::kPageCursorOffsetY>},
    {7, Message<&MessageSettings::initialChoice, MessageNumber::kInitialChoice>},
    {8, &Own<&SystemState::defaultFontSize>},
    {9, Message<&MessageSettings::messageSpeed, MessageNumber::kMessageSpeed>},
    {10, Message<&MessageSettings::messageOpenDelay, MessageNumber::kMessageOpenDelay>},
    {11, Message<&MessageSettings::PictureTextSpeed, MessageNumber::kPictureTextSpeed>},
    {14, Message<&MessageSettings::choiceFadeIn, MessageNumber::kChoiceFadeIn>, INT32_MIN, INT32_MAX, false, false,
     true},
    {15, &Own<&SystemState::keyRepeatDelay>, 1},
    {16, &Own<&SystemState::keyRepeatInterval>, 1},
    {17, Message<&MessageSettings::decideSe, MessageNumber::kDecideSe>},
    {18, Message<&MessageSettings::cursorSe, MessageNumber::kCursorSe>},
    {19, Message<&MessageSettings::cancelSe, MessageNumber::kCancelSe>},
    {21, Message<&MessageSettings::ShadowOffset, MessageNumber::kShadowOffset>, INT32_MIN, INT32_MAX, true},
    {22, Message<&MessageSettings::choiceCursorBlend, MessageNumber::kChoiceCursorBlend>, 0, 3, true},
    {23, Message<&MessageSettings::RubyFontSize, MessageNumber::kRubyFontSize>, 0, INT32_MAX, true},
    {24, &Own<&SystemState::saveLoadResult>, INT32_MIN, INT32_MAX, false, true},
    {25, &Own<&SystemState::currentSaveNumber>},
    {28, &Own<&SystemState::frameCounter>},
    {29, &Own<&SystemState::playTimeSeconds>},
    {31, &Own<&SystemState::MeasuredFps>, INT32_MIN, INT32_MAX, false, true},
    {32, &Own<&SystemState::drawnFps>, INT32_MIN, INT32_MAX, false, true},
    {36, Party<&PartySettings::partyShadowNumber, PartyNumber::kPartyShadow>},
    {37, Party<&PartySettings::followerGap, PartyNumber::kFollowerGap>},
    {39, &Own<&SystemState::textInputResult>, INT32_MIN, INT32_MAX, false, true},
    {40, &Own<&SystemState::keyInputTextX>},
    {41, &Own<&SystemState::keyInputTextY>},
    {42, &Own<&SystemState::keyInputTextSmoothing>, 0, 3},
    {50, &In<&SystemState::party, &PartySettings::forcedRouteNoWait>, INT32_MIN, INT32_MAX, false, true},
    {59, &Own<&SystemState::decideKeyRepeat>},
    {60, &Own<&SystemState::cancelKeyRepeat>},
    {62, View<&MapView::fogScrollX, ViewNumber::kFogScrollX>},
    {63, View<&MapView::fogScrollY, ViewNumber::kFogScrollY>},
    {64, View<&MapView::fogBlendMode, ViewNumber::kFogBlendMode>},
    {65, View<&MapView::fogOpacity, ViewNumber::kFogOpacity>},
    {67, View<&MapView::panoramaScrollX, ViewNumber::kPanoramaScrollX>},
    {68, View<&MapView::panoramaScrollY, ViewNumber::kPanoramaScrollY>},
    {73, Message<&MessageSettings::mouseInput, MessageNumber::kMouseInput>},
    {102, Sound<&SoundSettings::SeVolumeSetting, SoundNumber::kSeVolumeSetting>},
    {121, &In<&SystemState::mapView, &MapView::tileImageMode>, INT32_MIN, INT32_MAX, false, true},
    {122, View<&MapView::tileSampling, ViewNumber::kTileSampling>, 0, 1},
    {123, &Own<&SystemState::sharpPictureScaling>, 0, 1},
    {127, &Own<&SystemState::skipTileLayersInSave>, 0, 1},
    {129, Party<&PartySettings::diagonalSpeedPercentX, PartyNumber::kDiagonalSpeedPercentX>, 0, 10'000},
    {130, Party<&PartySettings::diagonalSpeedPercentY, PartyNumber::kDiagonalSpeedPercentY>, 0, 10'000},
    {131, View<&MapView::cameraOffsetX, ViewNumber::kCameraOffsetX>, -99'999, 99'999},
    {132, View<&MapView::cameraOffsetY, ViewNumber::kCameraOffsetY>, -99'999, 99'999},
    {134, &Own<&SystemState::useHat>, 0, 1},
    {135, &Own<&SystemState::useStick>, 0, 1},
};

// Null is the normal answer for a number without a row and sends the caller on to its switch.
const Field* FindField(int n) {
  for (const Field& f : kFields) {
    if (f.n == n) return &f;
  }
  return nullptr;
}

int32_t ReadField(const Field& f, SystemState& s) {
  return std::visit(
      [&](auto m) -> int32_t {
        // `v` is const, so its type is `const uint8_t` for a byte field. The test below has to
        // name the const as well; otherwise bytes would take the other branch and signedByte would
        // lose its effect.
        const auto v = Reader(m)(s);
        if constexpr (std::is_same_v<decltype(v), const uint8_t>) {
          return f.signedByte ? static_cast<int8_t>(v) : static_cast<int32_t>(v);
        } else {
          return static_cast<int32_t>(v);
        }
      },
      f.member);
}

// The clamp works on the full 32-bit value before anything is narrowed, so a number far out of
// range lands on the nearest bound rather than wrapping into the range.
void WriteField(const Field& f, SystemState& s, int32_t value) {
  value = std::clamp(value, f.lo, f.hi);
  std::visit(
      [&](auto m) {
        // Settled while compiling, separately for each alternative: a bare accessor has no `set`,
        // so it takes the assignment. An owner's call gets the clamped value still 32 bits wide.
        if constexpr (requires { m.set; }) {
          m.set(s, value);
        } else {
          m(s) = static_cast<std::remove_reference_t<decltype(m(s))>>(value);
        }
      },
      f.member);
}

// Never below 1, so the scroll and window sums that build on it keep a positive tile even when the
// setting is zero.
int TileSize() { return std::max(1, g_RunSettings.tileSize); }

// The map's scroll in pixels on one axis: the display origin within one map
// length, brought below the last place the screen can start at.
int32_t ReadScroll(bool horizontal) {
  // The display origin is kept in quarter pixels, hence the division by 4. With 16-pixel tiles and
  // a map 30 wide, the length is 480 and the bound 320: a displayX of 1600 gives 400, which is
  // above the bound and becomes -80.
  const int64_t tile = TileSize();
  const int64_t length = (horizontal ? g_MapState.Width() : g_MapState.Height()) * tile;
  int64_t v = (horizontal ? g_MapState.displayX : g_MapState.displayY) / 4;
  // A map without size has no length to wrap by; leaving here avoids a division by zero and a loop
  // that would never end.
  if (length <= 0) return static_cast<int32_t>(v);
  v %= length;
  const double bound = horizontal ? (g_MapState.Width() - 10.0) * tile : (g_MapState.Height() - 7.5) * tile;
  while (v > bound) v -= length;
  return static_cast<int32_t>(v);
}

// Takes pixels and stores quarter pixels, held to the range the map allows. On a map 30 wide with
// 16-pixel tiles the horizontal range is 0 to 160, or -159 to 320 when the map loops.
void WriteScroll(bool horizontal, int32_t value) {
  const int64_t tile = TileSize();
  const int64_t size = horizontal ? g_MapState.Width() : g_MapState.Height();
  const bool loops = horizontal ? g_MapState.loopX != 0 : g_MapState.loopY != 0;
  int64_t lo = 0, hi = 0;
  if (horizontal) {
    lo = loops ? 1 - 10 * tile : 0;
    hi = loops ? (size - 10) * tile : (size - 20) * tile;
  } else {
    lo = loops ? -static_cast<int64_t>(7.5 * tile) - 1 : 0;
    hi = loops ? static_cast<int64_t>((size - 7.5) * tile + 1) : (size - 15) * tile + 1;
  }
  // On a map smaller than the screen `hi` falls below `lo`, which std::clamp does not permit.
  // Raising it to `lo` pins the scroll there: 15 tiles across without looping give -80, so every
  // write ends at 0.
  const int64_t v = std::clamp<int64_t>(value, lo, std::max(lo, hi));
  (horizontal ? g_MapState.displayX : g_MapState.displayY) = static_cast<int32_t>(4 * v);
}

// The current time plus the offset, in UTC or local time.
std::tm Now() {
  // The offset goes in before the time is split into parts, so it carries over into minutes, days
  // and years by itself. A time base other than 1 means local time.
  const std::time_t t = static_cast<std::time_t>(SvcTimeSeconds() + g_Shell.clock.timeOffsetSeconds);
  std::tm out{};
  if (g_Shell.clock.timeBase == 1) {
    gmtime_r(&t, &out);
  } else {
    localtime_r(&t, &out);
  }
  return out;
}

// The tempo is a percentage, 100 being the normal speed. It is stored first, whatever is playing,
// so values 96 and 98 read back what was written even when no sound could be changed.
void ApplyTempo(bool bgm, int32_t value) {
  SoundManager& m = g_SoundManager;
  (bgm ? m.BgmTempo : m.BgsTempo) = value;
  // MIDI music has no sample frequency to alter, so its player takes the tempo as a factor, 150
  // becoming 1.5. When the player offers no such call, the number is merely stored.
  if (bgm && m.BgmIsMidi) {
    if (g_MidiPlayerApi.setMasterTempo) g_MidiPlayerApi.setMasterTempo(static_cast<float>(value * 0.01));
    return;
  }
  const int32_t handle = bgm ? m.BgmHandle : m.BgsHandle;
  // The new frequency is worked out from the recorded base, not from the current one, so repeated
  // writes do not add up: 44,100 at 150 gives 66,150 each time. A handle without a recorded base
  // is left as it is.
  const auto base = m.BaseFrequencies.find(handle);
  if (handle > 0 && base != m.BaseFrequencies.end()) {
    DxSetSoundFrequency(static_cast<int>(static_cast<int64_t>(base->second) * value / 100), handle);
  }
}

// The scale is divided out first, so the code names the game's own size: 1280 by 960 at scale 2
// counts as 640 by 480 and answers 1. Other sizes answer -1.
int32_t ScreenSizeCode() {
  const int s = std::max(1, g_RunSettings.screenScale);
  const int w = g_RunSettings.screenWidth / s, h = g_RunSettings.screenHeight / s;
  if (w == 320 && h == 240) return 0;
  if (w == 640 && h == 480) return 1;
  if (w == 800 && h == 600) return 2;
  return -1;
}

// The small addition makes up for binary fractions before the cut: 1.15 times 100 comes out just
// under 115 and would otherwise read as 114.
int32_t WindowZoom() { return static_cast<int32_t>(std::trunc((DxGetWindowScale() + 0.001) * 100)); }

// Set a little larger first, so the window is laid out again even when the
// scale stays the same.
void SetWindowScaleTwice(double scale) {
  DxSetWindowStyle(7);
  DxSetWindowScale(scale + 0.01, -1);
  DxSetWindowStyle(7);
  DxSetWindowScale(scale, -1);
}

// Sets the zoom in percent. The lower limit of 25 comes first and the screen's limits after it, so
// fitting the screen wins. With 1920 by 1080 available and a game of 640 by 480, the limits are
// 300 and 225, and a request for 400 gives 225.
void SetWindowZoom(int32_t value) {
  int fw = 0, fh = 0;
  SvcFullScreenClientSize(&fw, &fh);
  int64_t zoom = std::max(value, 25);
  if (g_RunSettings.screenWidth > 0) zoom = std::min<int64_t>(zoom, int64_t{fw} * 100 / g_RunSettings.screenWidth);
  if (g_RunSettings.screenHeight > 0) zoom = std::min<int64_t>(zoom, int64_t{fh} * 100 / g_RunSettings.screenHeight);
  // The window leaves its maximised or minimised state before it is scaled, so that the new size
  // applies to a normal window.
  SvcSendSysCommand(DxGetMainWindowHandle(), static_cast<int>(kScRestore));
  SetWindowScaleTwice(static_cast<double>(zoom) / 100);
}

// The numbers are those SetScreenMode takes. Full screen is tested first, so the maximised flag
// counts in window mode alone.
int32_t ScreenMode() {
  if (g_RunSettings.windowMode == 0) return 2;
  return g_Shell.windowMaximised == 1 ? 1 : 0;
}

// 0 a window, 1 a maximised window, 2 full screen.
void SetScreenMode(int32_t mode) {
  if (mode < 0 || mode > 2) return;
  // Kept before the branches overwrite windowMode: the two window modes reload the images only
  // when coming from full screen.
  const int old = g_RunSettings.windowMode;
  void* window = DxGetMainWindowHandle();
  // Passed to the pointer call again after the switch, so that its visibility follows the live
  // setting in each of the three modes.
  const int pointer = g_SystemState.cursorAlwaysShown;
  if (mode == 2) {
    g_RunSettings.windowMode = 0;
    ChangeWindowMode(0);
    // The back screen is chosen as the drawing target again once the mode has changed, and before
    // the images are reloaded.
    DxSetDrawScreen(kDxBackScreen);
    RestoreGraphics();
    DxSetMouseVisible(pointer);
    return;
  }
  if (mode == 1) {
    g_RunSettings.windowMode = 1;
    ChangeWindowMode(1);
    DxSetDrawScreen(kDxBackScreen);
    DxSetWindowStyle(2);
    SvcSendSysCommand(window, static_cast<int>(kScMaximize));
    DxSetMouseVisible(pointer);
    if (old <= 0) RestoreGraphics();
    return;
  }
  g_RunSettings.windowMode = 1;
  double scale = DxGetWindowScale();
  // A scale from full screen or a maximised window says nothing about the normal window, so those
  // start at 1.0, as does one close to zero. A normal window at 1.5 keeps 1.5. The scale is read
  // before the mode changes.
  if (scale <= 0.01 || old == 0 || g_Shell.windowMaximised == 1) scale = 1.0;
  ChangeWindowMode(1);
  DxSetDrawScreen(kDxBackScreen);
  SvcSendSysCommand(window, static_cast<int>(kScRestore));
  DxSetMouseVisible(pointer);
  if (old <= 0) RestoreGraphics();
  SetWindowScaleTwice(scale);
  int x = 0, y = 0;
  DxGetWindowPosition(&x, &y);
  // A window that starts above the screen's top edge would have its caption out of reach, so it is
  // moved down; its horizontal place stays.
  if (y < 0) DxSetWindowPosition(x, 0);
}

}  // namespace

// Values come from the linked state, from the live state or from globals of the running game, so a
// store linked to a snapshot still gets live answers for many numbers. A store without a link
// reads 0 throughout, while an unknown number reads -1.
int32_t ReadSystemValue(VariableStore& store, int n) {
  SystemState* link = store.LinkedSystemState;
  if (!link) return 0;
  SystemState& s = *link;
  SystemState& live = g_SystemState;
  const GameStateBlock& b = g_GameStateBlock;
  if (const Field* f = FindField(n)) return ReadField(*f, f->live ? live : s);
  switch (n) {
    case 1: return s.message.messageWindowX;
    case 2: return s.message.messageWindowY;
    case 3: return s.message.choiceWindowX;
    case 4: return s.message.choiceWindowY;
    case 12: return b.message.MessageShowing;
    case 13: return g_MainInterpreter.Running() ? 1 : 0;
    case 20: return b.message.ChoiceResult;
    case 26: return s.message.choicePadX;
    case 27: return s.message.choicePadY;
    // Milliseconds since the current second began, capped at 1999: after a stall of 2,500 the
    // answer is 1999.
    case 30: return std::min(1999, DxGetTickMs() - g_Shell.clock.secondStartMs);
    case 33: return s.frameSkip;
    case 35: {
      // Between tiles: the drawn position (quarter pixels, without the free
      // pixel offset) is not that of the grid position.
      Game_Player& h = g_Player;
      // A grid step is half a tile, counted in quarter pixels: 32 with 16-pixel tiles. At X 3 the
      // player rests at a DrawX of 96, plus 4 for each pixel of free offset.
      const int64_t grid = int64_t{2} * TileSize();
      const bool between = h.DrawX - 4 * h.PixelOffsetX != h.X * grid || h.DrawY - 4 * h.PixelOffsetY != h.Y * grid;
      // This read also changes state: the player's Moving flag is brought up to date, so code that
      // looks at it afterwards sees the fresh result.
      h.Moving = between ? 1 : 0;
      return h.Moving;
    }
    case 43: case 44: case 45: case 46: case 47: case 48: return g_DownloadProgress[n - 43];
    case 51: return g_LastHttpStatus.load();
    case 52: case 53: case 54: return GetKeyAssignment(n - 52, true, &s);
    case 55: case 56: case 57: return GetKeyAssignment(n - 55, false, &s);
    case 61: return s.mapView.fogNumber;
    case 66: return s.mapView.panoramaNumber;
    case 69: return b.CursorClipEnabled;
    case 70: return b.CursorClipSetting;
    case 71: return g_Input.mouseX;
    case 72: return g_Input.mouseY;
    case 74: return s.mouseCursorVisible;
    case 75: return g_Shell.clock.timeBase;
    // The C library gives a negative flag when daylight saving is unknown, and that reads as 0
    // too, as does UTC.
    case 76: return Now().tm_isdst > 0 ? 1 : 0;
    // The C library counts years from 1900 and, for the next value, months from 0, so December
    // arrives as 11 and is answered as 12.
    case 77: return Now().tm_year + 1900;
    case 78: return Now().tm_mon + 1;
    case 79: return Now().tm_mday;
    case 80: return Now().tm_hour;
    case 81: return Now().tm_min;
    case 82: return Now().tm_sec;
    case 83: return g_Shell.clock.timeOffsetSeconds;
    case 84: return ScreenSizeCode();
    case 85: return DxIsHardwareRendering() == 0 ? 1 : 0;
    case 87: case 88: case 89: case 90: case 91: return s.party.followerShadowNumbers[static_cast<size_t>(n - 87)];
    // The current volumes and tempos describe what is playing now and ignore the link; the volume
    // settings under 100 and 101 come from the linked state.
    case 95: return live.sound.CurrentBgmVolume;
    case 96: return g_SoundManager.BgmTempo;
    case 97: return live.sound.CurrentBgsVolume;
    case 98: return g_SoundManager.BgsTempo;
    case 100: return s.sound.BgmVolumeSetting;
    case 101: return s.sound.BgsVolumeSetting;
    case 104: return ReadScroll(true);
    case 105: return ReadScroll(false);
    case 108: return g_CommandStepCounter;
    case 110: return RandomSource(1);
    case 111: return DxIsWindowActive() ? 1 : 0;
    case 112: return g_RunSettings.testPlay;
    // Known numbers with a fixed answer; without this line they would read -1 like an unknown one.
    case 113: case 114: case 143: return 0;
    case 115: return kRuntimeVersion;
    case 116: return g_RunSettings.screenWidth / std::max(1, g_RunSettings.screenScale);
    case 117: return g_RunSettings.screenHeight / std::max(1, g_RunSettings.screenScale);
    case 118: return g_BasicData.Option(kOptionTileSize);
    case 119: return g_RunSettings.screenScale;
    case 120: return g_Shell.resetHistory;
    case 125: return s.message.FontThickness;
    case 137: return WindowZoom();
    case 138: return ScreenMode();
    default: return -1;
  }
}

// Follows the order of the read: link, table, switch. Numbers without a case, and all above 138,
// are ignored without an error.
void WriteSystemValue(VariableStore& store, int n, int32_t value) {
  SystemState* link = store.LinkedSystemState;
  if (!link || n > 138) return;
  SystemState& s = *link;
  SystemState& live = g_SystemState;
  // Not the same question as whether the link is the live state: another store may be linked to it
  // too. Applying the music volume and moving the scroll are left to the game's own store.
  const bool global = &store == &g_VariableStore;
  if (const Field* f = FindField(n)) {
    if (!f->readOnly) WriteField(*f, f->live ? live : s, value);
    return;
  }
  const int tile = TileSize();
  switch (n) {
    // In the four window positions, -1 asks for the standard place. With 16-pixel tiles that is 8
    // and 152 for the message window and 160 across for the choices, whose height is 170 divided
    // by the screen scale.
    case 1: SetMessageNumber(s.message, MessageNumber::kMessageWindowX, value == -1 ? tile / 2 : value); break;
    case 2:
      SetMessageNumber(s.message, MessageNumber::kMessageWindowY,
                       value == -1 ? static_cast<int32_t>(tile * 9.5) : value);
      break;
    case 3: SetMessageNumber(s.message, MessageNumber::kChoiceWindowX, value == -1 ? tile * 10 : value); break;
    case 4:
      SetMessageNumber(s.message, MessageNumber::kChoiceWindowY,
                       value == -1 ? 170 / std::max(1, g_RunSettings.screenScale) : value);
      break;
    case 26: case 27:
      // With data older than version 230, a write to the choice padding has no effect.
      if (g_BasicData.DataVersion() >= 230) {
        SetMessageNumber(s.message, n == 26 ? MessageNumber::kChoicePadX : MessageNumber::kChoicePadY, value);
      }
      break;
    case 30: s.playTimeMs = value; break;
    case 33: {
      s.frameSkip = value;
      live.SetFrameSkip(value);
      // Taken from the live field after SetFrameSkip has run, so the ini settings hold what that
      // call left there, not the raw number; the order matters.
      g_GameIni.frameSkip = live.frameSkip;
      break;
    }
    case 48:
      // The sixth download value works as a switch when written: -1 aborts, and other numbers do
      // nothing.
      if (value == -1) AbortDownload();
      break;
    case 52: case 53: case 54: SetKeyAssignment(value, n - 52, true, &s); break;
    case 55: case 56: case 57: SetKeyAssignment(value, n - 55, false, &s); break;
    case 61:
      // The number is stored for any linked state, but the picture on screen changes only for the
      // live one and once a scene exists. The panorama below follows the same rule.
      SetViewNumber(s.mapView, ViewNumber::kFog, value);
      // The live fog changes at once.
      if (&s == &live && g_Shell.scene) SelectFog(g_Shell.scene->fog);
      break;
    case 66:
      SetViewNumber(s.mapView, ViewNumber::kPanorama, value);
      if (&s == &live && g_Shell.scene) SelectPanorama(g_Shell.scene->panorama);
      break;
    case 71: case 72: {
      // The event names one axis, so the other keeps its current place. The pointer is set in
      // window pixels: 100 at scale 2 goes to 200. The current and last positions both take the
      // value, so comparing them shows no movement on that axis.
      const int x = n == 71 ? value : g_Input.mouseX, y = n == 72 ? value : g_Input.mouseY;
      DxSetMousePosition(x * g_RunSettings.screenScale, y * g_RunSettings.screenScale);
      (n == 71 ? g_Input.mouseX : g_Input.mouseY) = value;
      (n == 71 ? g_Input.lastMouseX : g_Input.lastMouseY) = value;
      break;
    }
    case 74:
      s.mouseCursorVisible = value != 0 ? 1 : 0;
      // The wish is stored in the linked state, but the pointer can be hidden only while the
      // window is active and the live setting does not force it to show.
      DxSetMouseVisible(DxIsWindowActive() && live.cursorAlwaysShown == 0 ? s.mouseCursorVisible : 1);
      break;
    case 75: g_Shell.clock.timeBase = value; break;
    case 83: g_Shell.clock.timeOffsetSeconds = value; break;
    case 87: case 88: case 89: case 90: case 91: SetFollowerShadowNumber(s.party, static_cast<size_t>(n - 87), value); break;
    case 95: case 97: {
      SetCurrentMusicVolume(n == 95 ? kSoundBgm : kSoundBgs, value);
      break;
    }
    case 96: case 98: ApplyTempo(n == 96, value); break;
    case 100: case 101: {
      const bool bgm = n == 100;
      const SoundNumber which = bgm ? SoundNumber::kBgmVolumeSetting : SoundNumber::kBgsVolumeSetting;
      // Negative volumes become 0. The setting is stored for any store, and the playing music
      // follows only for the game's own.
      SetSoundNumber(s.sound, which, std::max(0, value));
      if (global) ApplyMusicVolume(bgm ? kSoundBgm : kSoundBgs);
      break;
    }
    case 104: case 105:
      if (global) WriteScroll(n == 104, value);
      break;
    // A 0 is replaced by the tick count, so an event that writes 0 gets a number that depends on
    // the moment.
    case 110: RandomSource(2, value != 0 ? value : DxGetTickMs()); break;
    case 120: g_Shell.resetHistory = std::clamp(value, 0, 2); break;
    case 125: SetFontThickness(s.message, value); break;
    case 137: SetWindowZoom(value); break;
    case 138: SetScreenMode(value); break;
    default: break;
  }
}

// The store is not looked at: unlike many of the values, the strings come from the running game
// even for a snapshot's store. Unknown numbers, and followers beyond the present party, give an
// empty text.
std::string ReadSystemString(VariableStore&, int n) {
  const SystemState& live = g_SystemState;
  switch (n) {
    case 1: case 2: case 3: return GetKeyAssignmentName(n - 1, true);
    case 4: case 5: case 6: return GetKeyAssignmentName(n - 4, false);
    case 10: return g_Player.ChipFileName;
    case 11: case 12: case 13: case 14: case 15: {
      const size_t i = static_cast<size_t>(n - 11);
      return i < g_Player.Followers.size() ? g_Player.Followers[i].ChipFileName : std::string();
    }
    case 20: return g_Proxy;
    case 21: return g_ProxyPort;
    case 25: return g_GameStateBlock.message.LastMessageText;
    case 26: return live.message.messagePrefix;
    case 27: return live.message.messageSuffix;
    case 30: return live.mapView.panoramaFileName;
    case 31: return live.mapView.fogFileName;
    case 33: return live.sound.CurrentBgmName;
    case 34: return live.sound.CurrentBgsName;
    case 52: return g_RunSettings.dataFolder;
    case 54: return g_Shell.lastErrorText;
    case 55: return BuildEventCallChainText(g_RunningInterpreter, false);
    default:
      if (n >= 40 && n <= 49) return g_GameStateBlock.message.ChoiceTexts[static_cast<size_t>(n - 40)];
      return std::string();
  }
}

namespace {
// A chip name as a text gives it: every one-byte display escape with id 1
// and then every doubled slash becomes one slash.
std::string NormaliseChipName(std::string name) {
  const std::string escape = std::string("\x01\x02\x01", 3);
  // Each search starts again from the front, so runs collapse fully: three slashes become two and
  // then one. Escapes go first, since two in a row leave a doubled slash for the next loop. Both
  // loops end because every replacement shortens the text.
  for (size_t at = name.find(escape); at != std::string::npos; at = name.find(escape)) name.replace(at, 3, "/");
  for (size_t at = name.find("//"); at != std::string::npos; at = name.find("//")) name.replace(at, 2, "/");
  return name;
}
}  // namespace

// Changes the running game whichever store asks. Numbers that can be read but have no case here,
// such as the data folder under 52, ignore the write.
void WriteSystemString(VariableStore&, int n, const std::string& value) {
  switch (n) {
    case 10: g_Player.SetGraphic(NormaliseChipName(value)); break;
    case 11: case 12: case 13: case 14: case 15: {
      const size_t i = static_cast<size_t>(n - 11);
      // A follower who is not in the party is skipped; the write does not add one.
      if (i < g_Player.Followers.size()) g_Player.Followers[i].SetGraphic(NormaliseChipName(value));
      break;
    }
    case 20: g_Proxy = value; break;
    case 21: g_ProxyPort = value; break;
    case 26: SetMessagePrefix(value); break;
    case 27: SetMessageSuffix(value); break;
    case 30: NamePanoramaFile(value); break;
    case 31: NameFogFile(value); break;
    default: break;
  }
}

}  // namespace narv
