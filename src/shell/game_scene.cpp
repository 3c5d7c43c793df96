#include "shell/game_scene.h"

#include <algorithm>

#include "data/basic_data.h"
#include "interpreter/integer_math.h"
#include "map/map_state.h"
#include "map/tile_layer_drawer.h"
#include "pictures/picture_draw.h"
#include "screen/screen_effects.h"
#include "state/game_state.h"
#include "screen/mask_layer.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "shell/frame_loop.h"
#include "shell/shell_globals.h"
#include "shell/shell_steps.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {

namespace {
void DoNothing(GameScene&) {}
void RunFrameLoop(GameScene& scene) { FrameLoop(scene); }
}  // namespace

GameScene::GameScene() {
  drawOrder.SetTileSizeByte(g_BasicData.Option(kOptionTileSize));
  ReloadWindowImages();
  runStateHandlers = {&DoNothing, &RunFrameLoop};
  g_Shell.scene = this;
}

GameScene::~GameScene() {
  if (g_Shell.scene == this) g_Shell.scene = nullptr;
}

void GameScene::ReloadWindowImages() {
  ShellSteps& steps = CurrentShellSteps();
  steps.LoadMessageWindowImages(messageWindow);
  steps.LoadChoiceWindowImages(choiceWindow);
  // The mask layer is made with the windows; a layer that exists keeps
  // what was drawn into it.
  DxCreateMaskScreen();
  DxSetUseMaskScreen(0);
}

// Each sprite is built anew, which loads its images and draws it once.
void GameScene::RebuildCharacterSprites() {
  heroSprite = CharacterSprite(&g_Player);
  followerSprites.clear();
  for (Game_Character& f : g_Player.Followers) followerSprites.emplace_back(&f);
  eventSprites.clear();
  eventSprites.reserve(g_MapState.events.size());
  for (Game_Event& e : g_MapState.events) eventSprites.emplace_back(&e);
  // A fresh tile drawer loads the map's tile set; fresh backdrops choose
  // their images again at their next draw, from the cache as it is now.
  tileDrawer = TileLayerDrawer();
  panorama = BackdropLayer();
  fog = BackdropLayer();
}

DrawOrderCast GameScene::CurrentCast() const {
  DrawOrderCast cast;
  const auto place = [](int code, const Game_Character& c) {
    return DrawOrderCharacter{code, c.GroundScreenY(), c.CellHeight, c.Through != 0, c.AlwaysOnTop != 0};
  };
  for (size_t i = 0; i < g_MapState.events.size() && i < eventSprites.size(); ++i) {
    cast.events.push_back(place(static_cast<int>(i), g_MapState.events[i]));
  }
  for (size_t k = 0; k < g_Player.Followers.size() && k < followerSprites.size(); ++k) {
    cast.followers.push_back(place(kDrawCodeHero - 1 - static_cast<int>(k), g_Player.Followers[k]));
  }
  cast.heroCharacter = place(kDrawCodeHero, g_Player);
  return cast;
}

namespace {

// What the draw order reads of the map and the settings. The map counts as
// zoomed while its zoom is not 100.
DrawOrderView CurrentDrawOrderView() {
  DrawOrderView v;
  v.tileSize = g_RunSettings.tileSize;
  const int byte = g_BasicData.Option(kOptionTileSize);
  v.tileSizeByte = byte > 0 ? byte : 32;
  v.screenHeight = g_RunSettings.screenHeight;
  v.screenScale = g_RunSettings.screenScale;
  v.mapHeight = std::max(1, g_MapState.Height());
  v.loopsVertically = g_MapState.loopY != 0;
  v.zoomed = g_MapState.zoom != 100;
  v.zoomPercent = g_MapState.zoom;
  v.tileImageMode = g_SystemState.mapView.tileImageMode;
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
    const double top = (v.mapHeight - static_cast<double>(g_RunSettings.screenHeight) / v.tileSize) * v.tileSize;
    while (y > top) y -= span;
  }
  return y;
}

}  // namespace

void GameScene::Draw() {
  const SystemState& s = g_SystemState;
  ShellSteps& steps = CurrentShellSteps();
  ToneBrightness(s.effects);
  // The layers leave their blend behind; what follows starts from none.
  DrawPanorama(panorama);
  DxSetDrawBlendMode(0, 255);
  // The pictures numbered -100,000 and below lie under the map; the list is
  // sorted, so the walk stops at the first picture above them.
  for (PictureRecord& picture : g_PictureList.Records) {
    if (picture.Number > -PICTURE_LAYER_BOUND) break;
    DrawPicture(picture, 1);
  }
  if (g_MaskLayer.created) DxSetUseMaskScreen(0);
  ToneBrightness(s.effects);
  if (s.mapView.tileSampling == 1) DxSetDrawMode(2);
  tileDrawer.originX = g_MapState.displayX / 4;
  tileDrawer.originY = g_MapState.displayY / 4;
  MarkVisibleTilesStale();
  tileDrawer.DrawLayers(0, -1);
  DxSetDrawMode(g_RunSettings.drawSampling);
  steps.DrawPictureLayer(-1);
  DxSetDrawMode(0);
  if (s.mapView.tileSampling == 1) DxSetDrawMode(1);
  ToneBrightness(s.effects);

  DrawOrderView view = CurrentDrawOrderView();
  DrawOrderCast cast = CurrentCast();
  cast.hero = &cast.heroCharacter;
  drawOrder.Reset(view, cast);
  int bright[3] = {255, 255, 255};
  steps.ApplyTone(0, 0, bright);
  const int y = DrawOffsetY(view);
  for (;;) {
    DxSetDrawBright(bright[0], bright[1], bright[2]);
    const int code = drawOrder.Next(y);
    if (code >= 0) {
      if (static_cast<size_t>(code) < eventSprites.size()) eventSprites[static_cast<size_t>(code)].UpdateAndDraw();
    } else if (code == kDrawCodeHero) {
      heroSprite.UpdateAndDraw();
    } else if (code < kDrawCodeHero && code >= kDrawCodeHero - static_cast<int>(followerSprites.size())) {
      followerSprites[static_cast<size_t>(kDrawCodeHero - 1 - code)].UpdateAndDraw();
    } else if (code <= -20) {
      tileDrawer.DrawLayers(1, kDrawCodeRowBase - code);
    } else if (code == kDrawCodeEnd) {
      tileDrawer.DrawLayers(2, -1);
      DrawFog(fog);
      DxSetDrawBlendMode(0, 255);
      return;
    }
  }
}

namespace {

// The hero stands on the transfer's target with the view centred on it as
// far as the map's edges allow.
void PlaceHeroAfterTransfer() {
  const GameStateBlock& b = g_GameStateBlock;
  MapState& m = g_MapState;
  if (m.Width() <= 0 || m.Height() <= 0) return;
  Game_Player& p = g_Player;
  p.SetPosition(b.transfer.x, b.transfer.y, 1);
  const int s = g_RunSettings.tileSize;
  const int visW = g_RunSettings.screenWidth / std::max(1, g_RunSettings.screenScale),
            visH = g_RunSettings.screenHeight / std::max(1, g_RunSettings.screenScale);
  // The camera offsets come from a save or a system value and may be any
  // int32: the origin is worked out wide and held to the int range.
  const auto origin = [&](int32_t pos, int vis, int camera, int cells, bool loops) {
    const int64_t v = (2 * int64_t{pos} + 2) * s - 2 * (vis + 2 * int64_t{camera});
    return loops ? Saturate32(v) : static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(v, 4 * (cells * s - vis))));
  };
  m.displayX = origin(p.X, visW, g_SystemState.mapView.cameraOffsetX, m.Width(), m.loopX != 0);
  m.displayY = origin(p.Y, visH, g_SystemState.mapView.cameraOffsetY, m.Height(), m.loopY != 0);
  if (p.WalkingAnimation || p.SteppingAnimation) p.Pattern = p.BasePattern;
  // The hero arrives standing: a jump under way ends where it was placed,
  // the animation starts over and the sprite loads its shadow again.
  p.JumpFramesLeft = 0;
  p.AnimationTimer = 0.0;
  p.LoadedShadowNumber = -1;
}

}  // namespace

void GameScene::ApplyTransfer() {
  ShellSteps& steps = CurrentShellSteps();
  TransferRequest& transfer = g_GameStateBlock.transfer;
  transfer.Take();
  const bool changed = transfer.mapId != g_MapState.currentMapId;
  if (changed) {
    steps.ReleaseLoadedSounds(false);
    steps.LoadMap(transfer.mapId);
    if (g_GameStateBlock.RunState == -1) return;
    steps.StartMapSound();
  }
  PlaceHeroAfterTransfer();
  // The pages are chosen again with the hero in its new place. The events
  // of a new map take their first step in this frame, so a parallel page
  // there runs at once; on the same map they have had theirs already.
  g_MapState.refreshPending = 1;
  if (changed) {
    steps.UpdateMap();
    ClearGraphicCache();
    steps.RebuildCharacterSprites(*this);
  }
  g_Player.GatherFollowers();
}

void GameScene::RunHandler(int runState) {
  if (runState >= 0 && runState < static_cast<int>(runStateHandlers.size()) && runStateHandlers[runState]) {
    runStateHandlers[runState](*this);
  }
}

}  // namespace narv
