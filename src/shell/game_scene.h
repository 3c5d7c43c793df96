// The one scene object, owned by start-up for the whole run; while it
// exists it is linked in the shell status (g_Shell.scene).
#pragma once

#include <array>
#include <cstdint>

#include <vector>

#include "map/map_state.h"
#include "shell/draw_order.h"
#include "message/message_windows.h"

namespace narv {

class GameScene;
using RunStateHandler = void (*)(GameScene&);

class GameScene {
 public:
  GameScene();
  ~GameScene();
  GameScene(const GameScene&) = delete;
  GameScene& operator=(const GameScene&) = delete;

  void ReloadWindowImages();
  void RebuildCharacterSprites();
  // Draws the map part of a frame.
  void Draw();
  // The characters as the draw order places them.
  DrawOrderCast CurrentCast() const;
  // Carries out the transfer recorded in the game state block.
  void ApplyTransfer();
  // One frame of the game, drawn when the pacing chose this pass.
  void UpdateFrame();
  // Runs the handler of the current RunState (0 nothing, 1 the frame loop).
  void RunHandler(int runState);

  TileLayerDrawer tileDrawer;
  BackdropLayer panorama;
  BackdropLayer fog;
  CharacterSprite heroSprite;
  std::vector<CharacterSprite> followerSprites;  // followers 0 to 4
  std::vector<CharacterSprite> eventSprites;     // one per map event
  DrawOrderQueue drawOrder;
  MessageWindow messageWindow;
  ChoiceWindow choiceWindow;

  int originX = 0;  // display origin in pixels, refreshed every frame
  int originY = 0;

  // Pacing of the frame loop.
  uint8_t drawThisFrame = 0;
  float drawAccumulator = 0.0f;  // raised every pass, emptied by a drawn frame
  int lastStartMs = 0;
  int frameInterval = 16;  // ms per pass in the catch-up regime
  int nominalInterval = 16;
  int tripleInterval = 49;
  std::array<int, 3> frameDurations{16, 16, 16};  // ms, newest first
  int64_t lastStartMicros = 0;
  uint8_t presentPending = 0;  // the previous pass drew a frame not yet shown

  std::array<RunStateHandler, 2> runStateHandlers{};
};

}  // namespace narv
