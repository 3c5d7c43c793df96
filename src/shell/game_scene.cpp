#include "shell/game_scene.h"

#include "data/call_trace.h"
#include "map/map_state.h"
#include "picture/state/game_state.h"
#include "shell/frame_loop.h"
#include "sound/sound_manager.h"

namespace narv {

GameScene* g_Scene = nullptr;
MessageWindow* g_MessageWindow = nullptr;
ChoiceWindow* g_ChoiceWindow = nullptr;

namespace {
void DoNothing(GameScene&) {}
void RunFrameLoop(GameScene& scene) { FrameLoop(scene); }
}  // namespace

GameScene::GameScene() {
  messageWindow.LoadImages();
  choiceWindow.LoadImages();
  runStateHandlers = {&DoNothing, &RunFrameLoop};
  g_Scene = this;
  g_MessageWindow = &messageWindow;
  g_ChoiceWindow = &choiceWindow;
}

GameScene::~GameScene() {
  if (g_Scene == this) {
    g_Scene = nullptr;
    g_MessageWindow = nullptr;
    g_ChoiceWindow = nullptr;
  }
}

void GameScene::ReloadWindowImages() {
  messageWindow.LoadImages();
  choiceWindow.LoadImages();
}

// The map scene's sprites, layers and draw order are not part of this build
// yet: the sprites are not built, the map draws nothing, and a transfer only
// changes the map and notes the sound and sprite work it would do.
void GameScene::RebuildCharacterSprites() { g_CallTrace.Note("GameScene::RebuildCharacterSprites"); }

void GameScene::Draw() { g_CallTrace.Note("GameScene::Draw"); }

void GameScene::ApplyTransfer() {
  g_CallTrace.Note("GameScene::ApplyTransfer");
  g_GameStateBlock.TransferPending = 0;
  if (g_GameStateBlock.TransferMapId == g_MapState.currentMapId) return;
  g_SoundManager.ReleaseLoaded(0);
  g_MapState.LoadMap(g_GameStateBlock.TransferMapId);
  if (g_GameStateBlock.RunState == -1) return;
  g_MapState.StartMapSound();
  RebuildCharacterSprites();
}

void GameScene::RunHandler(int runState) {
  if (runState >= 0 && runState < static_cast<int>(runStateHandlers.size()) && runStateHandlers[runState]) {
    runStateHandlers[runState](*this);
  }
}

}  // namespace narv
