/*
 * Routes the shell's calls into the map, scene, windows, pictures, sound, downloads and effects
 * through one replaceable object. A caller asks CurrentShellSteps for the object and calls a
 * virtual method on it; the base versions here forward straight to the subsystem and keep no state
 * of their own. SetShellSteps swaps in a derived object, which can override some steps and inherit
 * the plain calls for the others.
 */
#include "shell/shell_steps.h"

#include "interpreter/event_interpreter.h"
#include "map/game_player.h"
#include "map/map_state.h"
#include "message/message_windows.h"
#include "net/download.h"
#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "save/save_manager.h"
#include "screen/screen_effects.h"
#include "screen/transitions.h"
#include "shell/game_scene.h"
#include "sound/sound_manager.h"
#include "state/game_state.h"

namespace narv {
namespace {
// Returning the pointer by reference lets the getter and the setter share this one variable.
ShellSteps*& InstalledSteps() {
  static ShellSteps* installed = nullptr;
  return installed;
}
}  // namespace

// The installed pointer is looked up at each call, so a replacement takes effect from the next
// call on; a reference kept from earlier still leads to the old object.
ShellSteps& CurrentShellSteps() {
  static ShellSteps plain;
  ShellSteps* installed = InstalledSteps();
  return installed ? *installed : plain;
}
// Only the pointer is kept, so the installed object must outlive its use here, and whoever
// installed it still owns it.
void SetShellSteps(ShellSteps* steps) { InstalledSteps() = steps; }

void ShellSteps::UpdateMap() { g_MapState.Update(); }
void ShellSteps::LoadMap(int mapId) { g_MapState.LoadMap(mapId); }
void ShellSteps::StartMapSound() { g_MapState.StartMapSound(); }
void ShellSteps::ReloadTileLayers(int mapId) { g_MapState.ReloadTileLayers(mapId); }
void ShellSteps::UpdateHero(HeroUpdate halves) { g_Player.Update(halves); }
void ShellSteps::ScrollPanorama(GameScene& scene) { scene.panorama.UpdatePanoramaScroll(); }
void ShellSteps::ScrollFog(GameScene& scene) { scene.fog.UpdateFogScroll(); }

void ShellSteps::RunInterpreter(EventInterpreter& interpreter) { interpreter.RunFrame(); }

void ShellSteps::ApplyTransfer(GameScene& scene) { scene.ApplyTransfer(); }
void ShellSteps::DrawMapScene(GameScene& scene) { scene.Draw(); }
void ShellSteps::RebuildCharacterSprites(GameScene& scene) { scene.RebuildCharacterSprites(); }

// The window steps act on the window the caller hands in, not on a global one.
void ShellSteps::UpdateChoiceWindow(ChoiceWindow& window) { window.Update(); }
void ShellSteps::ResetChoiceWindow(ChoiceWindow& window) { window.Reset(); }
void ShellSteps::LoadChoiceWindowImages(ChoiceWindow& window) { window.LoadImages(); }
void ShellSteps::DrawChoiceWindow(ChoiceWindow& window) { window.Draw(); }
void ShellSteps::UpdateMessageWindow(MessageWindow& window) { window.Update(); }
void ShellSteps::CloseMessageWindow(MessageWindow& window) { window.Close(); }
void ShellSteps::LoadMessageWindowImages(MessageWindow& window) { window.LoadImages(); }
void ShellSteps::DrawMessageWindow(MessageWindow& window) { window.Draw(); }

// The narv:: prefix is needed wherever a step shares its name with a free function: without it the
// name would find the method itself, not the function.
void ShellSteps::UpdatePictures() { narv::UpdatePictures(); }
void ShellSteps::DrawPictureLayer(int layer) { narv::DrawPictureLayer(layer); }
void ShellSteps::ReloadPictureImagesByName(const std::string& name) { narv::ReloadPictureImagesByName(name); }

void ShellSteps::PlaySound(int kind, int entry, int fade, int start, int seOption) {
  g_SoundManager.Play(kind, entry, fade, start, seOption);
}
void ShellSteps::StopSound(int kind) { g_SoundManager.Stop(kind); }
void ShellSteps::UpdateSoundFades() { g_SoundManager.UpdateFades(); }
void ShellSteps::ReleaseLoadedSounds(bool all) { g_SoundManager.ReleaseLoaded(all); }
void ShellSteps::StopSe(int option) { g_SoundManager.StopSe(option); }

void ShellSteps::PollDownload() { narv::PollDownload(); }
void ShellSteps::FlushDeferredSaves() { narv::FlushDeferredSaves(); }

// Effects, tone and filter work on the same record, g_SystemState.effects, while the transition
// and the cursor clip below use g_GameStateBlock.
void ShellSteps::StepEffects() { narv::StepEffects(g_SystemState.effects); }
void ShellSteps::ApplyTone(int additive, int reset, int* brightness) {
  narv::ApplyTone(g_SystemState.effects, additive, reset, brightness);
}
void ShellSteps::ApplyScreenFilter(int stage) { narv::ApplyScreenFilter(g_SystemState.effects, stage); }
void ShellSteps::DrawTransition() { narv::DrawTransition(g_GameStateBlock.transition); }
void ShellSteps::UpdateCursorClip(int setting) { narv::UpdateCursorClip(g_GameStateBlock, setting); }

}  // namespace narv
