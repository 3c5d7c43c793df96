#include "shell/game_scene.h"

#include <algorithm>

#include "data/basic_data.h"
#include "data/call_trace.h"
#include "map/map_state.h"
#include "picture/state/game_state.h"
#include "picture/pictures.h"
#include "platform/dx.h"
#include "shell/frame_loop.h"
#include "shell/shell_globals.h"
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
  drawOrder.SetTileSizeByte(g_BasicData.Option(kOptionTileSize));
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

// The character sprites are not part of this build yet: a rebuild notes
// itself and puts a fresh tile drawer in place, which loads the map's tile
// set. A transfer changes the map, empties the graphic cache and rebuilds.
void GameScene::RebuildCharacterSprites() {
  g_CallTrace.Note("GameScene::RebuildCharacterSprites");
  tileDrawer = TileLayerDrawer();
}

namespace {

// What the draw order reads of the map and the settings. The map counts as
// zoomed while its zoom is not 100.
DrawOrderView CurrentDrawOrderView() {
  DrawOrderView v;
  v.tileSize = g_TileSize;
  const int byte = g_BasicData.Option(kOptionTileSize);
  v.tileSizeByte = byte > 0 ? byte : 32;
  v.screenHeight = g_ScreenHeight;
  v.screenScale = g_ScreenScale;
  v.mapHeight = std::max(1, g_MapState.Height());
  v.loopsVertically = g_MapState.loopY != 0;
  v.zoomed = g_MapState.zoom != 100;
  v.zoomPercent = g_MapState.zoom;
  v.tileImageMode = g_SystemState.tileImageMode;
  return v;
}

// The y offset of the draw: the display origin within one map height.
int DrawOffsetY(const DrawOrderView& v) {
  const int span = v.mapHeight * v.tileSize;
  if (span <= 0) return 0;
  int y = (g_MapState.displayY / 4) % span;
  if (v.tileImageMode == 0) {
    while (y < 0) y += span;
    while (y >= span) y -= span;
  } else if (v.tileImageMode == 1) {
    const double top = (v.mapHeight - static_cast<double>(g_ScreenHeight) / v.tileSize) * v.tileSize;
    while (y > top) y -= span;
  }
  return y;
}

}  // namespace

void GameScene::Draw() {
  g_CallTrace.Note("GameScene::Draw");
  SystemState& s = g_SystemState;
  s.ToneBrightness();
  if (g_MaskLayer.created) DxSetUseMaskScreen(0);
  s.ToneBrightness();
  if (s.tileSampling == 1) DxSetDrawMode(2);
  tileDrawer.originX = g_MapState.displayX / 4;
  tileDrawer.originY = g_MapState.displayY / 4;
  g_GameStateBlock.VisibleTileRange[0] = kVisibleRangeStale;
  tileDrawer.DrawLayers(0, -1);
  DxSetDrawMode(g_DrawSamplingMode);
  DrawPictureLayer(-1);
  DxSetDrawMode(0);
  if (s.tileSampling == 1) DxSetDrawMode(1);
  s.ToneBrightness();

  DrawOrderView view = CurrentDrawOrderView();
  // Characters are not drawn yet: the cast is empty.
  drawOrder.Reset(view, DrawOrderCast{});
  int bright[3] = {255, 255, 255};
  s.ApplyTone(0, 0, bright);
  const int y = DrawOffsetY(view);
  for (;;) {
    DxSetDrawBright(bright[0], bright[1], bright[2]);
    const int code = drawOrder.Next(y);
    if (code <= -20) {
      tileDrawer.DrawLayers(1, kDrawCodeRowBase - code);
    } else if (code == kDrawCodeEnd) {
      tileDrawer.DrawLayers(2, -1);
      return;
    }
  }
}

void GameScene::ApplyTransfer() {
  g_CallTrace.Note("GameScene::ApplyTransfer");
  g_GameStateBlock.TransferPending = 0;
  if (g_GameStateBlock.TransferMapId == g_MapState.currentMapId) return;
  g_SoundManager.ReleaseLoaded(0);
  g_MapState.LoadMap(g_GameStateBlock.TransferMapId);
  if (g_GameStateBlock.RunState == -1) return;
  g_MapState.StartMapSound();
  ClearGraphicCache();
  RebuildCharacterSprites();
}

void GameScene::RunHandler(int runState) {
  if (runState >= 0 && runState < static_cast<int>(runStateHandlers.size()) && runStateHandlers[runState]) {
    runStateHandlers[runState](*this);
  }
}

}  // namespace narv
