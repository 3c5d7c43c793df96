// The subsystems' update and draw entry points that the shell's frame, its
// restart, the transfer, the end of the frame loop and the title load call,
// in an order the game depends on (the hero around the interpreters, the
// picture layers between the map and the windows). The shell makes these
// calls through the installed steps, so that a test can stand in for them
// (note each call, then make it) and check the order; without one installed
// they are the plain calls.
#pragma once

#include <string>

namespace narv {

class ChoiceWindow;
class EventInterpreter;
class GameScene;
struct HeroUpdate;
class MessageWindow;

class ShellSteps {
 public:
  virtual ~ShellSteps() = default;

  // The live map, the hero and the backdrops (g_MapState, g_Player).
  virtual void UpdateMap();
  virtual void LoadMap(int mapId);
  virtual void StartMapSound();
  virtual void ReloadTileLayers(int mapId);
  virtual void UpdateHero(HeroUpdate halves);
  virtual void ScrollPanorama(GameScene& scene);
  virtual void ScrollFog(GameScene& scene);

  // One frame of an interpreter: the main one or a parallel common event.
  virtual void RunInterpreter(EventInterpreter& interpreter);

  // The scene's own steps.
  virtual void ApplyTransfer(GameScene& scene);
  virtual void DrawMapScene(GameScene& scene);
  virtual void RebuildCharacterSprites(GameScene& scene);

  // The windows.
  virtual void UpdateChoiceWindow(ChoiceWindow& window);
  virtual void ResetChoiceWindow(ChoiceWindow& window);
  virtual void LoadChoiceWindowImages(ChoiceWindow& window);
  virtual void DrawChoiceWindow(ChoiceWindow& window);
  virtual void UpdateMessageWindow(MessageWindow& window);
  virtual void CloseMessageWindow(MessageWindow& window);
  virtual void LoadMessageWindowImages(MessageWindow& window);
  virtual void DrawMessageWindow(MessageWindow& window);

  // The numbered pictures.
  virtual void UpdatePictures();
  virtual void DrawPictureLayer(int layer);
  // Loads the pictures that show a name (a new capture) again.
  virtual void ReloadPictureImagesByName(const std::string& name);

  // The sound manager (g_SoundManager).
  virtual void PlaySound(int kind, int entry, int fade, int start, int seOption);
  virtual void StopSound(int kind);
  virtual void UpdateSoundFades();
  virtual void ReleaseLoadedSounds(bool all);
  virtual void StopSe(int option);

  // Downloads and deferred saves.
  virtual void PollDownload();
  virtual void FlushDeferredSaves();

  // The screen effects and transitions of the shared records
  // (g_SystemState, g_GameStateBlock).
  virtual void StepEffects();
  virtual void ApplyTone(int additive, int reset, int* brightness);
  virtual void ApplyScreenFilter(int stage);
  virtual void DrawTransition();
  virtual void UpdateCursorClip(int setting);
};

// The installed steps, else the plain calls.
ShellSteps& CurrentShellSteps();
// Installs steps that stand in for the plain calls until replaced; null puts
// the plain calls back. The shell's reset leaves them as installed, as it
// leaves the other test hooks.
void SetShellSteps(ShellSteps* steps);

}  // namespace narv
