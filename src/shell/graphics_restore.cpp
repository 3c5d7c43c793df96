// Every image loaded again after the graphics device was rebuilt or lost.
#include "message/message_windows.h"
#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "screen/transitions.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "platform/services.h"
#include "shell/game_scene.h"
#include "shell/shell_globals.h"
#include "shell/startup.h"

namespace narv {
namespace {
void Restore(int flag) {
  SvcSetCurrentDirectory(g_Shell.exeFolder.c_str());
  if (GameScene* scene = g_Shell.scene) {
    scene->choiceWindow.LoadImages();
    scene->messageWindow.LoadImages();
  }
  ReLoadGraphic(flag);
  LoadMessageIcons();
  ReloadPictureImages(flag);
  // A reserved common event survives: losing images is no reason to drop
  // what the game asked for.
  RemakeTransitionScreens(g_GameStateBlock.transition);
  SetTransitionImage(g_GameStateBlock.transition, -2, 0, 0);
  RequestTileRefresh();
}
}  // namespace

void RestoreGraphicsCallback() { Restore(0); }
void RestoreGraphics() { Restore(1); }

}  // namespace narv
