// The one scene object, owned by start-up for the whole run.
#pragma once

#include <array>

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
  // Runs the handler of the current RunState (0 nothing, 1 the frame loop).
  void RunHandler(int runState);

  MessageWindow messageWindow;
  ChoiceWindow choiceWindow;
  std::array<RunStateHandler, 2> runStateHandlers{};
};

// The scene's windows, for the graphics restore and the interpreter; null
// while no scene exists.
extern GameScene* g_Scene;
extern MessageWindow* g_MessageWindow;
extern ChoiceWindow* g_ChoiceWindow;

}  // namespace narv
