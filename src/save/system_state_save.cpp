// The system state's part of a save: every saved setting of the screen, the
// windows, the party, the input and the music, in the order saves hold them.
// Nearly every format added its fields at the end, so an older save stops
// earlier; the reader reads a field only from the format that has it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_file.h"
#include "data/database.h"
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

class SystemPartWriter {
 public:
  explicit SystemPartWriter(SaveWriter& out) : out_(out) {}
  void I32(int32_t v) { out_.WriteInt32(v); }
  void I16(int16_t v) { out_.WriteInt16(v); }
  void U8(uint8_t v) { out_.WriteByte(v); }
  void ShortText(const std::string& text) { out_.WriteString(text, 2); }
  void LongText(const std::string& text) { out_.WriteString(text, 4); }

 private:
  SaveWriter& out_;
};

// Reads fields in the forms saves hold them; each read answers whether it
// fitted, and after a short read every later one fails too.
class SystemPartReader {
 public:
  explicit SystemPartReader(SaveReader& in) : in_(in) {}
  bool I32(int32_t* v) { return in_.ReadInt32(v); }
  bool I16(int16_t* v) { return in_.ReadInt16(v); }
  bool U8(uint8_t* v) { return in_.ReadByte(v); }
  // An int32 field kept in a narrower member.
  template <typename T>
  bool I32Into(T* v) {
    int32_t wide = 0;
    if (!in_.ReadInt32(&wide)) return false;
    *v = static_cast<T>(wide);
    return true;
  }
  // A text in the save's text form, converted to UTF-8 when the save is in
  // the code page; its control escapes are left as they are.
  bool Text(std::string* out, int countBytes) {
    std::string text;
    if (!in_.ReadString(&text, countBytes)) {
      in_.Fail();
      return false;
    }
    *out = in_.TextIsUtf8() ? std::move(text) : CodePageToUtf8KeepEscapes(text.c_str(), CurrentLocaleName());
    return true;
  }
  // A text whose older escapes are also brought to the current form.
  bool UpgradedText(std::string* out, int countBytes) { return ReadSaveText(in_, out, countBytes); }
  // A count of entries each taking at least `minBytes`.
  bool Count(int32_t* n, int minBytes) { return in_.ReadCount(n, minBytes); }

 private:
  SaveReader& in_;
};

// Each item of the saved list goes to the first entries of `list`; a list
// shorter than the count grows to it, a longer one keeps its further entries.
// The count has been checked against the bytes left, so the growth is
// bounded by the file.
template <typename T, typename ReadItem>
bool ReadIntoList(std::vector<T>& list, int32_t count, ReadItem readItem) {
  if (list.size() < static_cast<size_t>(count)) list.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (!readItem(&list[static_cast<size_t>(i)])) return false;
  }
  return true;
}

}  // namespace

bool WriteSystemStateSave(const SystemState& sys, SaveWriter& out) {
  SystemPartWriter w(out);
  const MessageSettings& m = sys.message;
  const ScreenEffects& e = sys.effects;

  w.U8(sys.save.reservedBytes[0]);
  w.U8(sys.save.reservedBytes[1]);
  w.I32(sys.playTimeSeconds);
  w.I32(sys.save.reservedInt);
  w.I32(SavedSoundRow(sys.sound.CurrentBgmEntry, kBgmListType));
  w.I32(SavedSoundRow(sys.sound.CurrentBgsEntry, kBgsListType));
  int32_t stepBits = 0;
  static_assert(sizeof stepBits == sizeof sys.drawStep);
  std::memcpy(&stepBits, &sys.drawStep, sizeof stepBits);
  w.I32(stepBits);
  w.I32(sys.frameSkip);
  for (int32_t v : {m.faceGraphic, m.messageWindowX, m.messageWindowY, m.choiceWindowX, m.choiceWindowY, m.decideSe,
                    m.cursorSe, m.cancelSe, m.initialChoice}) {
    w.I32(v);
  }
  for (const auto* channels : {&e.tone, &e.toneTarget, &e.toneStart}) {
    for (int16_t v : *channels) w.I16(v);
  }
  w.I16(e.toneFramesLeft);
  w.I16(e.toneFrames);
  for (int16_t v : e.flash.colour) w.I16(v);
  w.I16(e.flash.framesLeft);
  w.I16(e.flash.frames);
  for (int32_t v : {sys.defaultFontSize, sys.mapView.panoramaNumber, sys.mapView.panoramaScrollX, sys.mapView.panoramaScrollY,
                    sys.mapView.fogNumber, sys.mapView.fogScrollX, sys.mapView.fogScrollY, sys.mapView.fogBlendMode,
                    sys.mapView.fogOpacity}) {
    w.I32(v);
  }
  w.U8(sys.party.movesDuringEvents);
  w.I16(sys.party.partyShadowNumber);
  w.I32(sys.keyRepeatDelay);
  w.I32(sys.keyRepeatInterval);
  for (int16_t v : {m.pageCursorX, m.pageCursorOffsetY, sys.keyInputTextX, sys.keyInputTextY}) w.I16(v);
  for (int32_t v : {m.messageSpeed, m.PictureTextSpeed, m.messageOpenDelay}) w.I32(v);
  w.U8(m.choiceFadeIn);
  w.I32(sys.mapView.scrollLocked);
  w.I32(m.ShadowOffset);
  w.I32(m.mouseInput);
  w.I32(sys.TransitionSettingIndex);
  w.I32(sys.TransitionSettingFrames);
  w.U8(sys.TransitionSettingWait);
  w.I32(static_cast<int32_t>(sys.party.rememberedPartyGraphics.size()));
  for (const std::string& name : sys.party.rememberedPartyGraphics) w.LongText(name);
  w.I32(static_cast<int32_t>(sys.party.followerShadowNumbers.size()));
  for (int32_t v : sys.party.followerShadowNumbers) w.I32(v);
  for (int32_t v : {m.choiceCursorBlend, sys.mapView.panoramaParallax, sys.mapView.fogParallax, sys.decideKeyRepeat,
                    sys.cancelKeyRepeat}) {
    w.I32(v);
  }
  for (size_t button = 0; button < sys.keyboardCodes.size(); ++button) {
    w.I32(sys.keyboardCodes[button]);
    w.I32(sys.padMasks[button]);
  }
  w.I16(sys.party.followerGap);
  w.ShortText(m.messagePrefix);
  w.ShortText(m.messageSuffix);
  w.I32(sys.frameCounter);
  w.I32(sys.sound.BgmVolumeSetting);
  w.I32(sys.sound.BgsVolumeSetting);
  w.I32(sys.sound.SeVolumeSetting);
  w.ShortText(sys.sound.CurrentBgmName);
  for (int32_t v : {sys.sound.CurrentBgmVolume, sys.sound.CurrentBgmTempo, sys.sound.CurrentBgmExtra}) w.I32(v);
  w.ShortText(sys.sound.CurrentBgsName);
  for (int32_t v : {sys.sound.CurrentBgsVolume, sys.sound.CurrentBgsTempo, sys.sound.CurrentBgsExtra}) w.I32(v);
  w.ShortText(sys.mapView.panoramaFileName);
  w.ShortText(sys.mapView.fogFileName);
  w.U8(sys.mouseCursorVisible);
  w.U8(sys.party.followersCopyHero);
  for (const std::string& text : sys.save.reservedTexts) w.ShortText(text);
  w.I32(sys.save.reservedInt121);
  w.I32(sys.keyInputTextSmoothing);
  w.I32(sys.party.forcedRouteNoWait);
  w.I32(m.RubyFontSize);
  w.I32(sys.mapView.tileImageMode);
  w.I32(sys.sharpPictureScaling);
  w.I32(m.FontThickness);
  w.I32(sys.mapView.tileSampling);
  w.I32(sys.skipTileLayersInSave);
  for (int32_t v : {sys.party.diagonalSpeedPercentX, sys.party.diagonalSpeedPercentY, sys.mapView.cameraOffsetX,
                    sys.mapView.cameraOffsetY}) {
    w.I32(v);
  }
  w.U8(sys.useHat);
  w.U8(sys.useStick);
  w.I32(sys.save.reservedInt137);
  w.I32(e.filtersOn);
  w.I32(e.sceneFilter.hueMode);
  w.I32(e.screenFilter.hueMode);
  for (const ScreenFilterSet* f : {&e.sceneFilter, &e.screenFilter}) {
    for (int32_t v :
         {f->hueTarget, f->satTarget, f->brightTarget, f->blurTarget, f->hsbFramesLeft, f->blurFramesLeft}) {
      w.I32(v);
    }
  }
  for (const ScreenFilterSet* f : {&e.sceneFilter, &e.screenFilter}) {
    for (int32_t v : {f->hueStart, f->satStart, f->brightStart, f->blurStart, f->hsbFrames, f->blurFrames}) w.I32(v);
  }
  for (int32_t v : {sys.mapView.mapMaskSwitch, m.choicePadX, m.choicePadY, m.messageLanguageOverride}) w.I32(v);
  w.LongText(sys.save.reservedText138);
  w.I32(static_cast<int32_t>(m.FontRequests.size()));
  for (const std::string& face : m.FontRequests) w.LongText(face);
  return true;
}

bool ReadSystemStateSave(SystemState& sys, SaveReader& in) {
  SystemPartReader r(in);
  const int version = in.FormatVersion();
  MessageSettings& m = sys.message;
  ScreenEffects& e = sys.effects;
  // Below this format the rest of the part is not there.
  auto From = [version](int first) { return version >= first; };
  int32_t skipped = 0;

  if (!r.U8(&sys.save.reservedBytes[0]) || !r.U8(&sys.save.reservedBytes[1]) || !r.I32(&sys.playTimeSeconds) || !r.I32(&sys.save.reservedInt) ||
      !r.I32(&sys.sound.CurrentBgmEntry) || !r.I32(&sys.sound.CurrentBgsEntry)) {
    return false;
  }
  // The draw step and the frame skip stay the running game's.
  if (!r.I32(&skipped) || !r.I32(&skipped)) return false;
  for (int32_t* v : {&m.faceGraphic, &m.messageWindowX, &m.messageWindowY, &m.choiceWindowX, &m.choiceWindowY,
                     &m.decideSe, &m.cursorSe, &m.cancelSe, &m.initialChoice}) {
    if (!r.I32(v)) return false;
  }
  for (auto* channels : {&e.tone, &e.toneTarget, &e.toneStart}) {
    for (int16_t& v : *channels) {
      if (!r.I16(&v)) return false;
    }
  }
  if (!r.I16(&e.toneFramesLeft) || !r.I16(&e.toneFrames)) return false;
  for (int16_t& v : e.flash.colour) {
    if (!r.I16(&v)) return false;
  }
  if (!r.I16(&e.flash.framesLeft) || !r.I16(&e.flash.frames)) return false;
  for (int32_t* v : {&sys.defaultFontSize, &sys.mapView.panoramaNumber, &sys.mapView.panoramaScrollX, &sys.mapView.panoramaScrollY,
                     &sys.mapView.fogNumber, &sys.mapView.fogScrollX, &sys.mapView.fogScrollY, &sys.mapView.fogBlendMode,
                     &sys.mapView.fogOpacity}) {
    if (!r.I32(v)) return false;
  }
  if (!r.U8(&sys.party.movesDuringEvents) || !r.I16(&sys.party.partyShadowNumber) || !r.I32(&sys.keyRepeatDelay) ||
      !r.I32(&sys.keyRepeatInterval)) {
    return false;
  }
  for (int16_t* v : {&m.pageCursorX, &m.pageCursorOffsetY, &sys.keyInputTextX, &sys.keyInputTextY}) {
    if (!r.I16(v)) return false;
  }
  for (int32_t* v : {&m.messageSpeed, &m.PictureTextSpeed, &m.messageOpenDelay}) {
    if (!r.I32(v)) return false;
  }
  if (!r.U8(&m.choiceFadeIn)) return false;
  if (version <= kLastFormatWithSpareValue && !r.I32(&skipped)) return false;
  if (!r.I32(&sys.mapView.scrollLocked)) return false;
  if (!From(98)) return true;
  if (!r.I32(&m.ShadowOffset) || !r.I32(&m.mouseInput)) return false;

  if (!From(100)) return true;
  if (!r.I32(&sys.TransitionSettingIndex) || !r.I32(&sys.TransitionSettingFrames) || !r.U8(&sys.TransitionSettingWait)) {
    return false;
  }
  const auto longText = [&r](std::string* text) { return r.Text(text, 4); };
  const auto number = [&r](int32_t* v) { return r.I32(v); };
  int32_t count = 0;
  if (!r.Count(&count, 4) || !ReadIntoList(sys.party.rememberedPartyGraphics, count, longText)) return false;
  if (!r.Count(&count, 4) || !ReadIntoList(sys.party.followerShadowNumbers, count, number)) return false;
  for (int32_t* v : {&m.choiceCursorBlend, &sys.mapView.panoramaParallax, &sys.mapView.fogParallax, &sys.decideKeyRepeat,
                     &sys.cancelKeyRepeat}) {
    if (!r.I32(v)) return false;
  }

  if (!From(101)) return true;
  for (size_t button = 0; button < sys.keyboardCodes.size(); ++button) {
    if (!r.I32(&sys.keyboardCodes[button]) || !r.I32(&sys.padMasks[button])) return false;
  }
  if (!From(102)) return true;
  if (!r.I16(&sys.party.followerGap)) return false;
  if (!From(103)) return true;
  if (!r.Text(&m.messagePrefix, 2) || !r.Text(&m.messageSuffix, 2)) return false;
  if (!From(104)) return true;
  if (!r.I32(&sys.frameCounter)) return false;
  if (!From(106)) return true;
  if (!r.I32(&sys.sound.BgmVolumeSetting) || !r.I32(&sys.sound.BgsVolumeSetting) || !r.I32(&sys.sound.SeVolumeSetting)) {
    return false;
  }
  if (!From(108)) return true;
  if (!r.Text(&sys.sound.CurrentBgmName, 2) || !r.I32(&sys.sound.CurrentBgmVolume) || !r.I32(&sys.sound.CurrentBgmTempo) ||
      !r.I32(&sys.sound.CurrentBgmExtra) || !r.Text(&sys.sound.CurrentBgsName, 2) || !r.I32(&sys.sound.CurrentBgsVolume) ||
      !r.I32(&sys.sound.CurrentBgsTempo) || !r.I32(&sys.sound.CurrentBgsExtra)) {
    return false;
  }
  if (!From(109)) return true;
  if (!r.UpgradedText(&sys.mapView.panoramaFileName, 2) || !r.UpgradedText(&sys.mapView.fogFileName, 2) ||
      !r.U8(&sys.mouseCursorVisible)) {
    return false;
  }
  if (!From(110)) return true;
  if (!r.U8(&sys.party.followersCopyHero)) return false;
  if (!From(119)) return true;
  for (std::string& text : sys.save.reservedTexts) {
    if (!r.UpgradedText(&text, 2)) return false;
  }
  if (!From(121)) return true;
  if (!r.I32(&sys.save.reservedInt121)) return false;
  if (!From(122)) return true;
  if (!r.I32(&sys.keyInputTextSmoothing)) return false;
  if (!From(124)) return true;
  if (!r.I32(&sys.party.forcedRouteNoWait)) return false;
  if (!From(126)) return true;
  if (!r.I32(&m.RubyFontSize)) return false;
  if (!From(128)) return true;
  if (!r.I32(&sys.mapView.tileImageMode)) return false;
  if (!From(129)) return true;
  if (!r.I32(&sys.sharpPictureScaling) || !r.I32(&m.FontThickness)) return false;
  if (!From(130)) return true;
  if (!r.I32Into(&sys.mapView.tileSampling)) return false;
  if (!From(131)) return true;
  if (!r.I32(&sys.skipTileLayersInSave)) return false;
  if (!From(132)) return true;
  for (int32_t* v : {&sys.party.diagonalSpeedPercentX, &sys.party.diagonalSpeedPercentY, &sys.mapView.cameraOffsetX,
                     &sys.mapView.cameraOffsetY}) {
    if (!r.I32(v)) return false;
  }
  if (!From(134)) return true;
  if (!r.U8(&sys.useHat)) return false;
  if (!From(136)) return true;
  if (!r.U8(&sys.useStick)) return false;
  if (!From(137)) return true;
  if (!r.I32(&sys.save.reservedInt137) || !r.I32Into(&e.filtersOn) || !r.I32(&e.sceneFilter.hueMode) ||
      !r.I32(&e.screenFilter.hueMode)) {
    return false;
  }
  for (ScreenFilterSet* f : {&e.sceneFilter, &e.screenFilter}) {
    for (int32_t* v : {&f->hueTarget, &f->satTarget, &f->brightTarget, &f->blurTarget, &f->hsbFramesLeft,
                       &f->blurFramesLeft}) {
      if (!r.I32(v)) return false;
    }
  }
  for (ScreenFilterSet* f : {&e.sceneFilter, &e.screenFilter}) {
    for (int32_t* v : {&f->hueStart, &f->satStart, &f->brightStart, &f->blurStart, &f->hsbFrames, &f->blurFrames}) {
      if (!r.I32(v)) return false;
    }
  }
  if (!From(138)) return true;
  for (int32_t* v : {&sys.mapView.mapMaskSwitch, &m.choicePadX, &m.choicePadY, &m.messageLanguageOverride}) {
    if (!r.I32(v)) return false;
  }
  if (!r.Text(&sys.save.reservedText138, 4)) return false;
  // Faces stored past the five font slots are kept for the next sys.save.
  return r.Count(&count, 4) && ReadIntoList(m.FontRequests, count, longText);
}

void ApplyLoadedSystemState(SystemState& sys) {
  DxSetMouseVisible(DxIsWindowActive() && g_SystemState.cursorAlwaysShown == 0 ? sys.mouseCursorVisible : 1);
  if (sys.effects.filtersOn != 0) EnsureFilterScreen(sys.effects);
  if (sys.message.messageLanguageOverride != -1) g_MessageLanguage = std::clamp(sys.message.messageLanguageOverride, 0, 1);
}

}  // namespace narv
