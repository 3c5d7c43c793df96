#include "shell/game_scene.h"

#include "shell/frame_loop.h"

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

void GameScene::RunHandler(int runState) {
  if (runState >= 0 && runState < static_cast<int>(runStateHandlers.size()) && runStateHandlers[runState]) {
    runStateHandlers[runState](*this);
  }
}

}  // namespace narv
