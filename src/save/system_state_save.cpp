// The system state's part of a save: every saved setting of the screen, the
// windows, the party, the input and the music, in the order saves hold them.
// Nearly every format added its fields at the end, so an older save stops
// earlier; the reader reads a field only from the format that has it.
#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/save_fields.h"
#include "data/save_stream.h"
#include "data/save_text.h"
#include "data/text_helpers.h"
#include "platform/dx.h"
#include "screen/screen_effects.h"
#include "save/system_state_save.h"
#include "state/game_state.h"

namespace narv {
namespace {

// The system database types of the music lists; their last ten rows are the
// spare rows of sounds played by file name, which a save cannot name by row.
constexpr int kBgmListType = 1;
constexpr int kBgsListType = 2;
constexpr int kSpareSoundRows = 10;
constexpr int32_t kSoundByName = -3;

// Save formats below 97 hold one more value before the scroll lock.
constexpr int kLastFormatWithSpareValue = 96;

// A music row as a save names it: a row that may be a spare one (or any row
// when the list is missing) becomes "by name".
int32_t SavedSoundRow(int32_t row, int listType) {
  const int rows = g_SystemDb.GetRowCount(listType);
  return row >= rows - kSpareSoundRows ? kSoundByName : row;
}

// A saved list of `count` entries goes to the first entries of `list`; a
// list shorter than the count grows to it, a longer one keeps its further
// entries. The count has been checked against the bytes left, so the growth
// is bounded by the file.
template <typename S, typename List, typename Item>
bool ListFields(S& s, List& list, int minBytes, Item item) {
  int32_t count = static_cast<int32_t>(list.size());
  if (!s.Count(count, minBytes)) return false;
  if constexpr (S::kReading) {
    if (list.size() < static_cast<size_t>(count)) list.resize(static_cast<size_t>(count));
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!item(list[static_cast<size_t>(i)])) return false;
  }
  return true;
}

// Every field of the part in the order of the file. A format stops after
// its last group: the rest of the part is not there.
template <typename S, typename State>
bool SystemStateFields(S& s, State& sys) {
  auto& m = sys.message;
  auto& e = sys.effects;
  auto& sound = sys.sound;
  auto& view = sys.mapView;
  auto& party = sys.party;
  const auto all32 = [&s](std::initializer_list<decltype(&sys.frameCounter)> fields) {
    for (auto* v : fields) {
      if (!s.I32(*v)) return false;
    }
    return true;
  };
  const auto all16 = [&s](std::initializer_list<decltype(&m.pageCursorX)> fields) {
    for (auto* v : fields) {
      if (!s.I16(*v)) return false;
    }
    return true;
  };

  if (!s.U8(sys.save.reservedBytes[0]) || !s.U8(sys.save.reservedBytes[1]) || !s.I32(sys.playTimeSeconds) ||
      !s.I32(sys.save.reservedInt)) {
    return false;
  }
  // A music row is saved as "by name" when it may be a spare one; it is
  // read back as it stands.
  if constexpr (S::kReading) {
    if (!s.I32(sound.CurrentBgmEntry) || !s.I32(sound.CurrentBgsEntry)) return false;
  } else {
    s.I32(SavedSoundRow(sound.CurrentBgmEntry, kBgmListType));
    s.I32(SavedSoundRow(sound.CurrentBgsEntry, kBgsListType));
  }
  // The draw step and the frame skip are saved but stay the running game's.
  int32_t stepBits = 0;
  static_assert(sizeof stepBits == sizeof sys.drawStep);
  std::memcpy(&stepBits, &sys.drawStep, sizeof stepBits);
  if (!s.Unread32(stepBits) || !s.Unread32(sys.frameSkip)) return false;
  if (!all32({&m.faceGraphic, &m.messageWindowX, &m.messageWindowY, &m.choiceWindowX, &m.choiceWindowY, &m.decideSe,
              &m.cursorSe, &m.cancelSe, &m.initialChoice})) {
    return false;
  }
  for (auto* channels : {&e.tone, &e.toneTarget, &e.toneStart}) {
    for (auto& v : *channels) {
      if (!s.I16(v)) return false;
    }
  }
  if (!s.I16(e.toneFramesLeft) || !s.I16(e.toneFrames)) return false;
  for (auto& v : e.flash.colour) {
    if (!s.I16(v)) return false;
  }
  if (!s.I16(e.flash.framesLeft) || !s.I16(e.flash.frames)) return false;
  if (!all32({&sys.defaultFontSize, &view.panoramaNumber, &view.panoramaScrollX, &view.panoramaScrollY, &view.fogNumber,
              &view.fogScrollX, &view.fogScrollY, &view.fogBlendMode, &view.fogOpacity})) {
    return false;
  }
  if (!s.U8(party.movesDuringEvents) || !s.I16(party.partyShadowNumber) || !s.I32(sys.keyRepeatDelay) ||
      !s.I32(sys.keyRepeatInterval)) {
    return false;
  }
  if (!all16({&m.pageCursorX, &m.pageCursorOffsetY, &sys.keyInputTextX, &sys.keyInputTextY})) return false;
  if (!all32({&m.messageSpeed, &m.PictureTextSpeed, &m.messageOpenDelay})) return false;
  if (!s.U8(m.choiceFadeIn)) return false;
  if (s.Version() <= kLastFormatWithSpareValue && !s.Unread32(0)) return false;
  if (!s.I32(view.scrollLocked)) return false;
  if (!s.From(98)) return true;
  if (!s.I32(m.ShadowOffset) || !s.I32(m.mouseInput)) return false;
  if (!s.From(100)) return true;
  if (!s.I32(sys.TransitionSettingIndex) || !s.I32(sys.TransitionSettingFrames) || !s.U8(sys.TransitionSettingWait)) {
    return false;
  }
  const auto longText = [&s](auto& text) { return s.Text(text, 4); };
  if (!ListFields(s, party.rememberedPartyGraphics, 4, longText)) return false;
  if (!ListFields(s, party.followerShadowNumbers, 4, [&s](auto& v) { return s.I32(v); })) return false;
  if (!all32({&m.choiceCursorBlend, &view.panoramaParallax, &view.fogParallax, &sys.decideKeyRepeat,
              &sys.cancelKeyRepeat})) {
    return false;
  }
  if (!s.From(101)) return true;
  for (size_t button = 0; button < sys.keyboardCodes.size(); ++button) {
    if (!s.I32(sys.keyboardCodes[button]) || !s.I32(sys.padMasks[button])) return false;
  }
  if (!s.From(102)) return true;
  if (!s.I16(party.followerGap)) return false;
  if (!s.From(103)) return true;
  if (!s.Text(m.messagePrefix, 2) || !s.Text(m.messageSuffix, 2)) return false;
  if (!s.From(104)) return true;
  if (!s.I32(sys.frameCounter)) return false;
  if (!s.From(106)) return true;
  if (!all32({&sound.BgmVolumeSetting, &sound.BgsVolumeSetting, &sound.SeVolumeSetting})) return false;
  if (!s.From(108)) return true;
  if (!s.Text(sound.CurrentBgmName, 2) ||
      !all32({&sound.CurrentBgmVolume, &sound.CurrentBgmTempo, &sound.CurrentBgmExtra}) ||
      !s.Text(sound.CurrentBgsName, 2) ||
      !all32({&sound.CurrentBgsVolume, &sound.CurrentBgsTempo, &sound.CurrentBgsExtra})) {
    return false;
  }
  if (!s.From(109)) return true;
  if (!s.UpgradedText(view.panoramaFileName, 2) || !s.UpgradedText(view.fogFileName, 2) ||
      !s.U8(sys.mouseCursorVisible)) {
    return false;
  }
  if (!s.From(110)) return true;
  if (!s.U8(party.followersCopyHero)) return false;
  if (!s.From(119)) return true;
  for (auto& text : sys.save.reservedTexts) {
    if (!s.UpgradedText(text, 2)) return false;
  }
  if (!s.From(121)) return true;
  if (!s.I32(sys.save.reservedInt121)) return false;
  if (!s.From(122)) return true;
  if (!s.I32(sys.keyInputTextSmoothing)) return false;
  if (!s.From(124)) return true;
  if (!s.I32(party.forcedRouteNoWait)) return false;
  if (!s.From(126)) return true;
  if (!s.I32(m.RubyFontSize)) return false;
  if (!s.From(128)) return true;
  if (!s.I32(view.tileImageMode)) return false;
  if (!s.From(129)) return true;
  if (!s.I32(sys.sharpPictureScaling) || !s.I32(m.FontThickness)) return false;
  if (!s.From(130)) return true;
  if (!s.I32(view.tileSampling)) return false;
  if (!s.From(131)) return true;
  if (!s.I32(sys.skipTileLayersInSave)) return false;
  if (!s.From(132)) return true;
  if (!all32({&party.diagonalSpeedPercentX, &party.diagonalSpeedPercentY, &view.cameraOffsetX, &view.cameraOffsetY})) {
    return false;
  }
  if (!s.From(134)) return true;
  if (!s.U8(sys.useHat)) return false;
  if (!s.From(136)) return true;
  if (!s.U8(sys.useStick)) return false;
  if (!s.From(137)) return true;
  if (!s.I32(sys.save.reservedInt137) || !s.I32(e.filtersOn) || !s.I32(e.sceneFilter.hueMode) ||
      !s.I32(e.screenFilter.hueMode)) {
    return false;
  }
  for (auto* f : {&e.sceneFilter, &e.screenFilter}) {
    if (!all32({&f->hueTarget, &f->satTarget, &f->brightTarget, &f->blurTarget, &f->hsbFramesLeft, &f->blurFramesLeft})) {
      return false;
    }
  }
  for (auto* f : {&e.sceneFilter, &e.screenFilter}) {
    if (!all32({&f->hueStart, &f->satStart, &f->brightStart, &f->blurStart, &f->hsbFrames, &f->blurFrames})) return false;
  }
  if (!s.From(138)) return true;
  if (!all32({&view.mapMaskSwitch, &m.choicePadX, &m.choicePadY, &m.messageLanguageOverride})) return false;
  if (!s.Text(sys.save.reservedText138, 4)) return false;
  // Faces stored past the five font slots are kept for the next save.
  return ListFields(s, m.FontRequests, 4, longText);
}

}  // namespace

bool WriteSystemStateSave(const SystemState& sys, SaveWriter& out) {
  SaveFieldWriter s(out);
  return SystemStateFields(s, sys);
}

bool ReadSystemStateSave(SystemState& sys, SaveReader& in) {
  SaveFieldReader s(in);
  return ReadSystemStateSave(sys, s);
}

bool ReadSystemStateSave(SystemState& sys, SaveFieldReader& s) { return SystemStateFields(s, sys); }

void ApplyLoadedSystemState(SystemState& sys) {
  DxSetMouseVisible(DxIsWindowActive() && g_SystemState.cursorAlwaysShown == 0 ? sys.mouseCursorVisible : 1);
  if (sys.effects.filtersOn != 0) EnsureFilterScreen(sys.effects);
  if (sys.message.messageLanguageOverride != -1) g_MessageLanguage = std::clamp(sys.message.messageLanguageOverride, 0, 1);
}

}  // namespace narv
