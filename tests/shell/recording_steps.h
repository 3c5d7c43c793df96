// Steps of the shell that note each call by the name of what it calls
// ("MapState::Update", "SoundManager::Play(0,4)") and then make it, while
// they live; the frame-order tests compare the notes.
#pragma once

#include <string>
#include <vector>

#include "map/game_player.h"
#include "shell/shell_steps.h"

namespace narv::test {

// Installs itself as the shell's steps on construction and takes itself out on destruction, so a
// test only has to keep one alive while the game runs. Every override notes first and then calls
// the base, so a step that runs other steps is listed before them. The explicit ShellSteps:: is
// needed: an unqualified call would reach the override again and never return. The tests compare
// the note strings, so changing one changes the lists they expect.
class RecordingSteps : public ShellSteps {
 public:
  RecordingSteps() { SetShellSteps(this); }
  // Keep to one recorder at a time: this sets nullptr, not whatever steps were installed before.
  ~RecordingSteps() override { SetShellSteps(nullptr); }
  // A copy would not be installed, as only the default constructor does that, yet its destructor
  // would still clear the steps.
  RecordingSteps(const RecordingSteps&) = delete;
  RecordingSteps& operator=(const RecordingSteps&) = delete;

  // The reference follows the live list: later notes extend it and clear() empties it, so copy it
  // to keep a snapshot.
  const std::vector<std::string>& calls() const { return calls_; }
  void clear() { calls_.clear(); }

  void UpdateMap() override { Note("MapState::Update"); ShellSteps::UpdateMap(); }
  void LoadMap(int mapId) override { Note("MapState::LoadMap"); ShellSteps::LoadMap(mapId); }
  void StartMapSound() override { Note("MapState::StartMapSound"); ShellSteps::StartMapSound(); }
  void ReloadTileLayers(int mapId) override { Note("MapState::ReloadTileLayers"); ShellSteps::ReloadTileLayers(mapId); }
  // Both halves go into the note, so an update with keys 1 and motion 0 reads
  // Game_Player::Update(1,0) and is told apart from the opposite one.
  void UpdateHero(HeroUpdate halves) override {
    Note("Game_Player::Update", halves.keys, halves.motion);
    ShellSteps::UpdateHero(halves);
  }
  void ScrollPanorama(GameScene& scene) override {
    Note("BackdropLayer::UpdatePanoramaScroll"); ShellSteps::ScrollPanorama(scene);
  }
  void ScrollFog(GameScene& scene) override { Note("BackdropLayer::UpdateFogScroll"); ShellSteps::ScrollFog(scene); }

  void RunInterpreter(EventInterpreter& interpreter) override {
    Note("EventInterpreter::RunFrame"); ShellSteps::RunInterpreter(interpreter);
  }

  void ApplyTransfer(GameScene& scene) override { Note("GameScene::ApplyTransfer"); ShellSteps::ApplyTransfer(scene); }
  void DrawMapScene(GameScene& scene) override { Note("GameScene::Draw"); ShellSteps::DrawMapScene(scene); }
  void RebuildCharacterSprites(GameScene& scene) override {
    Note("GameScene::RebuildCharacterSprites"); ShellSteps::RebuildCharacterSprites(scene);
  }

  void UpdateChoiceWindow(ChoiceWindow& w) override { Note("ChoiceWindow::Update"); ShellSteps::UpdateChoiceWindow(w); }
  void ResetChoiceWindow(ChoiceWindow& w) override { Note("ChoiceWindow::Reset"); ShellSteps::ResetChoiceWindow(w); }
  void LoadChoiceWindowImages(ChoiceWindow& w) override {
    Note("ChoiceWindow::LoadImages"); ShellSteps::LoadChoiceWindowImages(w);
  }
  void DrawChoiceWindow(ChoiceWindow& w) override { Note("ChoiceWindow::Draw"); ShellSteps::DrawChoiceWindow(w); }
  void UpdateMessageWindow(MessageWindow& w) override {
    Note("MessageWindow::Update"); ShellSteps::UpdateMessageWindow(w);
  }
  void CloseMessageWindow(MessageWindow& w) override { Note("MessageWindow::Close"); ShellSteps::CloseMessageWindow(w); }
  void LoadMessageWindowImages(MessageWindow& w) override {
    Note("MessageWindow::LoadImages"); ShellSteps::LoadMessageWindowImages(w);
  }
  void DrawMessageWindow(MessageWindow& w) override { Note("MessageWindow::Draw"); ShellSteps::DrawMessageWindow(w); }

  void UpdatePictures() override { Note("UpdatePictures"); ShellSteps::UpdatePictures(); }
  // The layer goes into the note, so draws of different layers stay distinct in the list: layer 2
  // reads DrawPictureLayer(2).
  void DrawPictureLayer(int layer) override {
    Note("DrawPictureLayer(" + std::to_string(layer) + ")");
    ShellSteps::DrawPictureLayer(layer);
  }
  void ReloadPictureImagesByName(const std::string& name) override {
    Note("ReloadPictureImagesByName"); ShellSteps::ReloadPictureImagesByName(name);
  }

  // Only kind and entry are noted; fade, start and seOption are passed on but do not show, so kind
  // 0, entry 4 reads SoundManager::Play(0,4) at any fade.
  void PlaySound(int kind, int entry, int fade, int start, int seOption) override {
    Note("SoundManager::Play", kind, entry);
    ShellSteps::PlaySound(kind, entry, fade, start, seOption);
  }
  void StopSound(int kind) override {
    Note("SoundManager::Stop(" + std::to_string(kind) + ")");
    ShellSteps::StopSound(kind);
  }
  void UpdateSoundFades() override { Note("SoundManager::UpdateFades"); ShellSteps::UpdateSoundFades(); }
  void ReleaseLoadedSounds(bool all) override {
    Note("SoundManager::ReleaseLoaded"); ShellSteps::ReleaseLoadedSounds(all);
  }
  // Unlike in StopSound, the argument is left out of the note, so calls with different options
  // look alike.
  void StopSe(int option) override { Note("SoundManager::StopSe"); ShellSteps::StopSe(option); }

  void PollDownload() override { Note("PollDownload"); ShellSteps::PollDownload(); }
  void FlushDeferredSaves() override { Note("FlushDeferredSaves"); ShellSteps::FlushDeferredSaves(); }

  void StepEffects() override { Note("StepEffects"); ShellSteps::StepEffects(); }
  // The pointer is handed on unchanged, so what the real step writes to brightness still reaches
  // the caller.
  void ApplyTone(int additive, int reset, int* brightness) override {
    Note("ApplyTone"); ShellSteps::ApplyTone(additive, reset, brightness);
  }
  void ApplyScreenFilter(int stage) override {
    Note("ApplyScreenFilter"); ShellSteps::ApplyScreenFilter(stage);
  }
  void DrawTransition() override { Note("DrawTransition"); ShellSteps::DrawTransition(); }
  void UpdateCursorClip(int setting) override {
    Note("UpdateCursorClip"); ShellSteps::UpdateCursorClip(setting);
  }

 private:
  void Note(std::string call) { calls_.push_back(std::move(call)); }
  // Notes "name(a,b)".
  void Note(const char* name, int a, int b) {
    Note(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }

  std::vector<std::string> calls_;
};

}  // namespace narv::test
