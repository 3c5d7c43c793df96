// The two run-time records every subsystem shares: GameStateBlock (never
// saved) and SystemState (saved). This library holds their data and resets
// only (and frees the capture images SystemState owns), below the
// interpreter, so the interpreter, the map, messages, sound and saves can
// read them without the drawing. A slice that one library owns is a named
// member of its own type, declared in a header named after it (the message
// hand-over, the transfer, the transitions, the sound lists and the map
// drawing of the block; the screen effects, the map view, the party, the
// message settings, the sound settings and the save's reserved values of the
// system state); the fields left at the top are shared by the shell's loops,
// the commands and the system values, which ask for what they want of the
// run through state/run_requests.h. The transitions, the cursor clip and
// the screen effects (tone, flash, filters, captures) are run and drawn by
// the screen library (narv_screen, screen/transitions.h and
// screen/screen_effects.h), functions that take the slice they work on; the
// system state's save part is the save library's (save/system_state_save.h). The
// fields are the ones used so far; the screen-effect code fills in the rest
// as it lands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/map_draw_state.h"
#include "state/map_view.h"
#include "state/message_handover.h"
#include "state/message_settings.h"
#include "state/party_settings.h"
#include "state/save_reserved.h"
#include "state/screen_effect_state.h"
#include "state/sound_lists.h"
#include "state/sound_settings.h"
#include "state/transfer_request.h"
#include "state/transition_state.h"

namespace narv {

struct GameStateBlock {
  int32_t RunState = 0;  // 1 running, 0 back to the title, -1 quit
  uint8_t RestartPending = 0;
  // Raised with RunState -1 when a file the game cannot run without failed
  // to load (after its box): the program then ends with a failure code.
  uint8_t QuitAfterFailedLoad = 0;

  TransferRequest transfer;  // the hero's move to a map and place (narv_shell)

  uint8_t StringInputOpen = 0;

  // Messages and choices on their way from the commands to the windows
  // (narv_message).
  MessageHandover message;

  int32_t statusDisplayMode = -10;

  // Requests the per-frame update acts on.
  uint8_t tileRefresh = 0;
  uint8_t tileReload = 0;
  uint8_t eventSpriteReload = 0;
  uint8_t clearAndFlip = 0;

  MapDrawState mapDraw;  // the tile drawer's passes and the backdrops (narv_map)

  // Timing. Entry 0 of FrameStartMicros is the start of the current pass
  // until the update turns it into the length of its update phase; the
  // older entries are the update lengths of the previous passes.
  std::array<int64_t, 5> FrameStartMicros{};
  int32_t frameCounter = 0;  // per-frame counter the status overlay shows
  int32_t WaitCarry = 0;  // signed milliseconds of waits still owed

  SoundListState sound;  // spare rows and list volumes (narv_sound)
  TransitionState transition;  // transitions and the frozen screen (narv_screen)

  int32_t CursorClipSetting = 1;  // 0 or 1: the mouse pointer is confined to the window
  int32_t CursorClipEnabled = 0;  // the confinement may be applied at all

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
  int32_t textInputResult = 0;  // the last text input: 0 entered, -1 cancelled, 1 open

  ScreenEffects effects;  // tone, flash, filters, captures (narv_screen)
  uint8_t MapSceneLive = 1;  // 0 draws the frozen screen in place of the map

  SaveReserved save;  // saved with the game but read by nothing (narv_save)

  int32_t saveLoadResult = 0;
  int32_t currentSaveNumber = -1;

  MapView mapView;  // backdrops, view offset, tile drawing (narv_map)
  PartySettings party;  // the hero's shadows, followers and moves (narv_map)
  MessageSettings message;  // the windows' settings and fonts (narv_message)

  // Text input and key repeat.
  int16_t keyInputTextX = 75, keyInputTextY = 200;
  int32_t keyInputTextSmoothing = 1;
  uint8_t mouseCursorVisible = 1;
  int32_t decideKeyRepeat = 0, cancelKeyRepeat = 0;

  // The last transition setting, prepared again after a load.
  int32_t TransitionSettingIndex = -1, TransitionSettingFrames = 20;
  uint8_t TransitionSettingWait = 0;

  // Map drawing.
  int32_t sharpPictureScaling = 0;
  int32_t skipTileLayersInSave = 0;

  SoundSettings sound;  // the current music and the volumes (narv_sound)

  // Ends with ResetDefaults.
  SystemState();
  // The defaults that depend on the screen, the tile size and the data
  // version (as the run settings give them), and those every start resets.
  void ResetDefaults();
  // The frame-skip level, held to 0..2, and the draw step that goes with it.
  void SetFrameSkip(int level);
};

extern GameStateBlock g_GameStateBlock;
extern SystemState g_SystemState;
// Both records back to their start values. The run settings they read are
// the shell's to fill and to reset.
void ResetGameStateGlobals();

}  // namespace narv
