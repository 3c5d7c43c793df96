// The two run-time records every subsystem shares: GameStateBlock (never
// saved) and SystemState (saved). This library holds their data and resets
// only (and frees the capture images SystemState owns), below the
// interpreter, so the interpreter, the map, messages, sound and saves can
// read them without the drawing. The screen effects declared below (transitions,
// cursor clip, tone, flash, filters, captures) are drawn by the picture
// library (narv_picture): code that calls them links it. The fields are the
// ones used so far; the screen-effect code fills in the rest as it lands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace narv {

class EventInterpreter;
class TileLayerDrawer;
inline constexpr int32_t kVisibleRangeStale = -99999;

struct GameStateBlock {
  int32_t RunState = 0;  // 1 running, 0 back to the title, -1 quit
  uint8_t RestartPending = 0;
  // Raised with RunState -1 when a file the game cannot run without failed
  // to load (after its box): the program then ends with a failure code.
  uint8_t QuitAfterFailedLoad = 0;

  uint8_t TransferPending = 0;
  int32_t TransferMapId = 0;
  int32_t TransferX = 0;  // half tiles
  int32_t TransferY = 0;

  uint8_t StringInputOpen = 0;

  // The hand-over of messages and choices from the event commands to the
  // windows. A waiter is the interpreter that stays on its command until the
  // window releases it; none when null (an interpreter that goes away
  // unlinks itself).
  std::string PendingMessage;
  std::string PendingChoices;       // one row per line, each ended by "\n"
  std::string LastMessageText;      // the message as expanded, before a blank stood in for an empty one
  std::array<std::string, 10> ChoiceTexts{};
  int32_t MessageWaitKind = -1;     // 1 while a message command waits for its window
  EventInterpreter* MessageWaiter = nullptr;
  EventInterpreter* ChoiceWaiter = nullptr;
  int32_t ChoiceCancelValue = 0;    // result of a cancel; -1 when cancelling is not possible
  uint8_t ChoiceFlags = 0;          // bit 0 left key, bit 1 right key, bit 2 close request ends with 100
  int32_t ChoiceBranchIndent = -1;  // -1 none
  int32_t ChoiceResult = -1;        // the row under the cursor while a choice shows
  int32_t MessageOpenDelay = 0;     // the opening delay the message command handed over
  uint8_t WindowOpen = 0;           // a message or choice window is open
  uint8_t MessageWithChoices = 0;   // a message is shown together with the next choice
  uint8_t CloseMessageAfterChoice = 0;
  int32_t MessageShowing = 0;
  uint8_t MessageTyped = 0;         // the message on screen is typed out
  uint8_t CloseMessageRequest = 0;
  uint8_t CloseChoiceRequest = 0;

  int32_t statusDisplayMode = -10;

  // Requests the per-frame update acts on.
  uint8_t tileRefresh = 0;
  uint8_t tileReload = 0;
  uint8_t eventSpriteReload = 0;
  uint8_t clearAndFlip = 0;

  // The tile drawer of the last tile pass, for the tile queries; null
  // before the first pass.
  TileLayerDrawer* ActiveTileDrawer = nullptr;
  // The screen cells the tile passes of one frame cover: first column,
  // first row, column end, row end (both exclusive), grid column and row
  // offsets. A first column of kVisibleRangeStale makes the next lower
  // pass compute it again.
  std::array<int32_t, 6> VisibleTileRange{kVisibleRangeStale, 0, 0, 0, 0, 0};

  // Timing. Entry 0 of FrameStartMicros is the start of the current pass
  // until the update turns it into the length of its update phase; the
  // older entries are the update lengths of the previous passes.
  std::array<int64_t, 5> FrameStartMicros{};
  int64_t drawMicros = 0;  // length of the last drawing phase
  int32_t frameCounter = 0;  // per-frame counter the status overlay shows
  int32_t WaitCarry = 0;  // signed milliseconds of waits still owed
  int32_t secondStartMs = 0;

  // Per sound list (BGM, BGS, SE): the list's own entries, which is also
  // the first of the ten spare rows that sounds played by name use, and the
  // ring position of the next spare row to take.
  int32_t SoundEntryCount[3] = {-11, -11, -11};
  int32_t SpareRowCursor[3] = {0, 0, 0};
  int32_t NamedSoundVolume = 0;  // the volume that came with the last sound named by file
  int32_t BgmListVolume = 0;     // list volume (0 read as 100) of the current BGM and BGS
  int32_t BgsListVolume = 0;
  bool MidiPaused = false;       // the MIDI player is paused because the BGM volume is 0

  uint8_t PanoramaByName = 0;  // the panorama is given by file name, not by number
  uint8_t FogByName = 0;       // the same for the fog
  // Rows of the choice window that is open (the message layout sizes its
  // per-line lists to it); 1 when the basic data is of version 202 or lower,
  // which draws size differences with the old offsets.
  int32_t ChoiceCount = 0;
  uint8_t OldTextOffsets = 0;

  // Screen transitions. The screen a transition starts from is captured
  // into TransitionScreen and faded out (cross-fade) or wiped away through a
  // rule image over the live scene. The prepared settings serve every later
  // transition; the running transition's mode, image and frames are taken
  // from them when it starts. Image handles: 0 none; a rule image of -1
  // failed to load.
  std::string TransitionImageName;  // path of the prepared rule image
  uint8_t TransitionActive = 0;
  // The screen has been captured for a coming transition; while set the
  // frame draws nothing, so the last shown frame stays.
  uint8_t TransitionScreenHeld = 0;
  // While a transition with it runs, events wait and the hero takes no input.
  uint8_t TransitionWait = 0;
  uint8_t PreparedCrossFade = 1;  // 0: the prepared transition wipes
  int32_t PreparedFrames = 20;
  int32_t PreparedRuleImage = 0;
  int32_t TransitionScreen = 0;
  // Two-phase transition of a transfer: the old screen fades out over a
  // cleared one first; at the end of that phase the cleared screen is
  // captured and faded out over the new scene.
  uint8_t TransitionCapturePending = 0;
  // The still screen of the freeze command, drawn in place of the map scene
  // while SystemState::MapSceneLive is 0.
  int32_t FrozenScreen = 0;
  int32_t TransitionCounter = 20;  // master countdown, stepped every frame
  int32_t TransitionMode = -1;     // not 0 cross-fade, 0 wipe, -1 none
  int32_t TransitionImage = -1;    // rule image of the running transition
  int32_t TransitionFramesLeft = -1, TransitionFrames = -1;

  int32_t CursorClipSetting = 1;  // 0 or 1: the mouse pointer is confined to the window
  int32_t CursorClipEnabled = 0;  // the confinement may be applied at all

  // The date values' time base (1 UTC, else local time) and the seconds
  // added to the current time for them.
  int32_t TimeBase = 0;
  int32_t TimeOffsetSeconds = 0;

  // Takes a freshly built block in place of this one; the screen and rule
  // images this one holds are freed first, since the new block does not
  // know them.
  void MoveAssign(GameStateBlock&& fresh);

  // Screen effects, defined by narv_picture.
  // Makes both screen images anew and drops a reserved common event.
  void CreateTransitionScreens();
  // The images alone, keeping the reserved common event: after the
  // platform lost its images nothing the game asked for is dropped.
  void RemakeTransitionScreens();
  // index >= 0 a row of the rule-image list, -2 loads the current rule
  // image again, other values prepare a cross-fade.
  void SetTransitionImage(int index, int frames, int wait);
  // Copies the last drawn frame into TransitionScreen.
  void CaptureTransitionScreen();
  // Starts the prepared transition from the captured screen.
  void StartTransition();
  // A transfer's transition: option 2 runs it in two phases. Nothing
  // happens while a window is open or a transition runs.
  void StartTransferTransition(int option);
  // Ends a running transition that holds the events (its wait flag or the
  // two-phase form).
  void EndHoldingTransition();
  // The interpreters wait for the running transition.
  bool TransitionHoldsEvents() const;
  // Per-frame countdown of the running transition.
  void StepTransition(int frameStep);
  void DrawTransition();
  // Copies the last drawn frame into FrozenScreen and stops drawing the map.
  void FreezeScreen();
  // setting 0 or 1 (clamped), or -1 to keep the current one.
  void UpdateCursorClip(int setting);
};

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

// An image or soft-image handle of a screen capture, freed by the record
// that holds it when it is replaced or when the record goes. A capture
// belongs to the screen of the running game and is never saved, so a copy
// of a record (a save snapshot, or the live record taking a snapshot's
// content) holds none: no image is freed twice, and a record left without
// its capture takes it again at the next chance, as a capture of -1 always
// is. Moving a record hands its captures over.
class CaptureHandle {
 public:
  CaptureHandle() = default;
  CaptureHandle(const CaptureHandle&) noexcept {}
  CaptureHandle& operator=(const CaptureHandle& other) noexcept {
    if (this != &other) Reset();
    return *this;
  }
  CaptureHandle(CaptureHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  CaptureHandle& operator=(CaptureHandle&& other) noexcept {
    if (this != &other) {
      Reset(other.handle_);
      other.handle_ = -1;
    }
    return *this;
  }
  ~CaptureHandle() { Reset(); }

  operator int() const { return handle_; }  // -1 none
  // Frees the handle held, unless it is `handle`, and holds `handle`.
  void Reset(int handle = -1) noexcept;

 private:
  int handle_ = -1;
};

struct SystemState {
  float drawStep = 1.0f;
  int32_t frameSkip = 0;

  int32_t playTimeSeconds = 0;
  int32_t playTimeMs = 0;
  int32_t MeasuredFps = 0;
  int32_t drawnFps = 0;
  int32_t frameCounter = 0;  // 0 to 9,999,999

  // Input settings: keyboard codes (100 + key index) and pad masks of the
  // decide, cancel and sub buttons; key repeat in frames at 60 per second.
  std::array<int32_t, 3> keyboardCodes{144, 145, 146};
  std::array<int32_t, 3> padMasks{0x10, 0x20, 0x40};
  int32_t keyRepeatDelay = 16;
  int32_t keyRepeatInterval = 5;
  uint8_t useHat = 1;
  uint8_t useStick = 1;
  uint8_t cursorAlwaysShown = 1;

  int32_t defaultFontSize = 12;
  // Message fonts: the face each slot 0..4 was last asked for (saved), the
  // face of slot 4 and each slot's state (1 found, -1 a fallback, 0 none
  // asked for), neither saved.
  std::array<std::string, 5> FontRequests{};
  std::string SystemFontName;
  std::array<int32_t, 5> FontSlotStatus{};
  int32_t FontThickness = 5;        // 1..10
  int32_t RubyFontSize = 10;        // 5 on screens narrower than 640
  int32_t ShadowOffset = 0;         // text shadow offset in pixels
  int32_t PictureTextSpeed = 1'000'000;  // typing speed of string pictures
  int32_t textInputResult = 0;  // the last text input: 0 entered, -1 cancelled, 1 open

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
  // The off-screen target the frame is drawn into while filters are on, and
  // the filters applied after the map scene and to the finished frame.
  int filterScreen = -1;
  uint8_t filtersOn = 0;
  ScreenFilterSet sceneFilter;
  ScreenFilterSet screenFilter;
  // The map capture (the map scene as drawn) and the screen capture (the
  // whole frame) that pictures show, owned by the record.
  CaptureHandle mapCaptureSoft, mapCaptureImage;
  uint8_t mapCaptureRequest = 0, mapCaptureTaken = 0;
  CaptureHandle screenCaptureSoft, screenCaptureImage;
  uint8_t screenCaptureRequest = 0, screenCaptureTaken = 0;
  uint8_t tileSampling = 0;  // 1 draws the map's tiles with bilinear sampling
  uint8_t MapSceneLive = 1;  // 0 draws the frozen screen in place of the map
  int32_t tileImageMode = 0;

  // Saved with the game but read by nothing.
  std::array<uint8_t, 2> reservedBytes{};
  int32_t reservedInt = 0;
  int32_t reservedInt121 = 0;
  int32_t reservedInt137 = 0;
  std::array<std::string, 3> reservedTexts;
  std::string reservedText138;

  int32_t faceGraphic = 0;
  int32_t messageWindowX = -1, messageWindowY = -1;  // -1: the default place
  int32_t choiceWindowX = -1, choiceWindowY = -1;
  int32_t decideSe = -1, cursorSe = -1, cancelSe = -1;
  int32_t initialChoice = 0;
  int32_t saveLoadResult = 0;
  int32_t currentSaveNumber = -1;

  int32_t panoramaNumber = -1, panoramaScrollX = 0, panoramaScrollY = 0, panoramaParallax = 0;
  std::string panoramaFileName;
  int32_t fogNumber = -1, fogScrollX = 0, fogScrollY = 0, fogBlendMode = 0, fogOpacity = 255, fogParallax = 0;
  std::string fogFileName;

  int16_t partyShadowNumber = 0;
  int16_t followerGap = 2;
  std::array<int32_t, 5> followerShadowNumbers{-1, -1, -1, -1, -1};  // -1: the party's
  std::vector<std::string> rememberedPartyGraphics;
  uint8_t followersCopyHero = 1;
  uint8_t movesDuringEvents = 0;
  int32_t scrollLocked = 0;
  int32_t forcedRouteNoWait = 0;
  int32_t diagonalSpeedPercentX = 100, diagonalSpeedPercentY = 100;
  int32_t cameraOffsetX = 0, cameraOffsetY = 0;

  // Message and choice windows, text input.
  int16_t pageCursorX = 160, pageCursorOffsetY = 68;
  int16_t keyInputTextX = 75, keyInputTextY = 200;
  int32_t keyInputTextSmoothing = 1;
  int32_t messageSpeed = 120;
  int32_t messageOpenDelay = 1;
  uint8_t choiceFadeIn = 1;
  int32_t mouseInput = 0;
  uint8_t mouseCursorVisible = 1;
  int32_t choiceCursorBlend = 0;
  int32_t choicePadX = -999, choicePadY = -999;
  int32_t decideKeyRepeat = 0, cancelKeyRepeat = 0;
  std::string messagePrefix, messageSuffix;
  int32_t messageLanguageOverride = -1;

  // The last transition setting, prepared again after a load.
  int32_t TransitionSettingIndex = -1, TransitionSettingFrames = 20;
  uint8_t TransitionSettingWait = 0;

  // Map drawing.
  int32_t sharpPictureScaling = 0;
  int32_t skipTileLayersInSave = 0;
  int32_t mapMaskSwitch = 0;
  // The image list of the image-list tile drawing.
  struct MapImageList {
    std::vector<std::string> files;
    std::vector<int32_t> valuesA, valuesB;
    std::vector<int32_t> sizesA, sizesB;  // at least 1 each
    std::vector<int32_t> loaded;
  } mapImageList;

  // The current music, saved with the game and played again after a load:
  // its list row (-1 none; a spare row or -3 for a sound named by file), the
  // file name and the row's volume, tempo and extra value.
  int32_t CurrentBgmEntry = -1, CurrentBgsEntry = -1;
  std::string CurrentBgmName, CurrentBgsName;
  int32_t CurrentBgmVolume = 0, CurrentBgmTempo = 0, CurrentBgmExtra = 0;
  int32_t CurrentBgsVolume = 0, CurrentBgsTempo = 0, CurrentBgsExtra = 0;
  // Game-wide volumes in percent; an SE setting of 0 or less silences
  // sound effects.
  int32_t BgmVolumeSetting = 100, BgsVolumeSetting = 100, SeVolumeSetting = 100;

  // Ends with ResetDefaults.
  SystemState();
  // The defaults that depend on the screen, the tile size and the data
  // version (g_StateScreenSettings), and those every start resets.
  void ResetDefaults();

  // Screen effects, defined by narv_picture.
  // Per-frame step of the tone fade, the flash and the filter countdowns.
  void StepEffects();
  // reset set: brightness back to full. Otherwise the brightness pass
  // (negative channels lower the draw brightness, also written to the
  // three ints when given) or, with additive set, the additive pass (a box
  // of the positive channels added over the screen).
  void ApplyTone(int additive, int reset, int* brightness);
  // The brightness pass alone.
  void ToneBrightness() const;
  // The flash over the whole screen while it runs.
  void DrawFlash() const;
  void EnsureFilterScreen();
  // 0 selects the drawing target, 1 filters the map scene, 2 filters the
  // whole frame and puts it on the back screen.
  void ApplyScreenFilter(int stage);
  // kind 1 map, 2 screen: 1 when a capture was taken now; 99 remakes both
  // images from their soft copies after a device reset.
  int CaptureScreen(int kind);
};

// What the screen-dependent defaults of SystemState depend on; start-up
// fills it once the screen, the tile size and the data version are known.
struct StateScreenSettings {
  int gameWidth = 640;  // game pixels, before the display scale
  int tileSize = 16;
  int screenScale = 1;
  int dataVersion = 0;
};
extern StateScreenSettings g_StateScreenSettings;

extern GameStateBlock g_GameStateBlock;
extern SystemState g_SystemState;
// Both records and the screen settings back to their start values. The run
// settings are the shell's to fill and to reset.
void ResetGameStateGlobals();

}  // namespace narv
