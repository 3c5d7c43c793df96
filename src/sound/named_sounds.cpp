// Sounds named by file: a name becomes one of ten spare rows at the end of
// its kind's list, its file is read once and kept by path.
#include <algorithm>
#include <cstdlib>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "interpreter/event_location.h"
#include "interpreter/integer_math.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "sound/midi_api.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kSpareRows = 10;
constexpr int kNothingToPlay = -10;

// A number line: white space, an optional sign, digits up to the first
// other byte; no digits read as 0.
int NumberLine(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  int64_t v = 0;
  // The clamp at each digit keeps the 64-bit value from overflowing: 9999999999 reads as
  // 2147483647.
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (line[i] - '0'), INT32_MAX);
  return static_cast<int>(negative ? -v : v);
}

// The result has at least one element, even for an empty text, so the first line can be read
// without a check.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t lf = text.find('\n', at);
    out.push_back(text.substr(at, lf == std::string::npos ? std::string::npos : lf - at));
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  return out;
}

bool HasText(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

}  // namespace

// Turns a file name into a spare row that the caller can play or preload like a list row. The name
// may carry further lines that override volume, tempo and extra, in that order. Returns -1 when no
// row can be used, and kNothingToPlay when the work is already done here: a reset, or the current
// music taking new settings.
int SoundManager::PrepareNamedSound(int kind, int fadeFrames, int extra, int volume, int tempo, int startPosition,
                                    std::string name) {
  if (name == "INITIALIZE") {
    Stop(kSoundBgm);
    Stop(kSoundBgs);
    Reset();
    return kNothingToPlay;
  }
  if (kind < 0 || kind > 2) return -1;
  GameStateBlock& b = g_GameStateBlock;
  SoundLists& lists = CurrentSoundLists();
  // Stored before the name is parsed, so that TakeNamedSoundVolume finds a value even if no volume
  // line follows.
  b.sound.NamedSoundVolume = volume;
  // A missing list leaves no spare rows to use.
  if (b.sound.SoundEntryCount[kind] < 0) return -1;
  // With 20 as the first spare row and the cursor at 9 this is row 29; the cursor then wraps and
  // the next sound takes row 20.
  const int row = b.sound.SoundEntryCount[kind] + b.sound.SpareRowCursor[kind];
  if (lists.Rows(kind) <= row) lists.SetRows(kind, row + 1);
  name.erase(std::remove(name.begin(), name.end(), '\r'), name.end());
  // An empty first line, or a single character followed by a line break, counts as no name.
  if (name.empty() || name[0] == '\n' || (name.size() > 1 && name[1] == '\n')) return -1;
  const std::vector<std::string> lines = Lines(name);
  const std::string fileName = lines[0];
  if (lines.size() >= 2) {
    volume = NumberLine(lines[1]);
    b.sound.NamedSoundVolume = volume;
  }
  if (lines.size() >= 3) tempo = NumberLine(lines[2]);
  if (lines.size() >= 4) extra = NumberLine(lines[3]);
  const std::string path = g_RunSettings.dataFolder + fileName;
  // With a start position the sound is dropped from both caches and from the rows, so that
  // LoadByName reads the file again. This also gives a name remembered with 0 another try.
  if (startPosition != 0) {
    for (auto& cache : SoundNameCache()) {
      auto it = cache.find(path);
      if (it == cache.end()) continue;
      const int32_t gone = it->second;
      cache.erase(it);
      DxDeleteHandle(gone);
      ForgetHandle(gone);
    }
  }
  LoadByName(kind, row, fileName);
  const int32_t handle = SoundNameCache()[kind / 2][path];  // a failed load stays remembered with 0
  SystemState& st = g_SystemState;
  switch (kind) {
    case kSoundBgm:
      // A MIDI has no handle and is recognised by its file name. For other music the test against
      // 0 keeps a failed load from matching when there is no current BGM.
      if (BgmIsMidi ? fileName == st.sound.CurrentBgmName : (handle != 0 && handle == BgmHandle)) {
        return SameBgm(fadeFrames, volume, tempo, startPosition);
      }
      EntryHandles[kSoundBgm][row] = handle;
      break;
    case kSoundBgs:
      if (handle != 0 && handle == BgsHandle) return SameBgs(fadeFrames, volume, tempo);
      EntryHandles[kSoundBgs][row] = handle;
      break;
    default: {
      // The row is about to lose its old effect. If that still plays, its handle moves to the
      // displaced list, where StopSe can reach it; the search keeps it from being listed twice.
      const int32_t old = EntryHandles[kSoundSe][row];
      if (old != 0 && DxIsSoundPlaying(old) == 1 &&
          std::find(DisplacedSeHandles.begin(), DisplacedSeHandles.end(), old) == DisplacedSeHandles.end()) {
        DisplacedSeHandles.push_back(old);
      }
      EntryHandles[kSoundSe][row] = handle;
      break;
    }
  }
  lists.SetName(kind, row, fileName);
  lists.SetInt(kind, row, 1, volume);
  lists.SetInt(kind, row, 2, tempo);
  if (kind != kSoundSe) lists.SetInt(kind, row, 3, extra);
  // Blanks the spare row used before this one: with the cursor at 3, (3 + 9) % 10 is 2, and with
  // the cursor at 0 it is 9. This must come before the cursor moves on.
  lists.SetName(kind, b.sound.SoundEntryCount[kind] + (b.sound.SpareRowCursor[kind] + kSpareRows - 1) % kSpareRows, "");
  b.sound.SpareRowCursor[kind] = (b.sound.SpareRowCursor[kind] + 1) % kSpareRows;
  return row;
}

// Gives the current BGM a new volume and tempo without loading it again. It restarts only for a
// start position other than 0; otherwise it plays on from where it is.
int SoundManager::SameBgm(int fadeFrames, int volume, int tempo, int startPosition) {
  SystemState& st = g_SystemState;
  BgmFadeCounter = BgmFadeLength = BoundedFade(fadeFrames) + 1;
  // Both fade values take the old volume, so they must be set before BgmVolume gets its new
  // target.
  FadingBgmVolume = BgmVolume;
  BgmFadeFromVolume = BgmVolume;
  BgmVolume = MulDiv32(volume, st.sound.BgmVolumeSetting, 100);
  BgmTempo = tempo;
  if (BgmIsMidi) {
    const MidiPlayerApi& api = g_MidiPlayerApi;
    // The player takes a factor, not a percentage: tempo 150 becomes 1.5.
    if (api.setMasterTempo) api.setMasterTempo(static_cast<float>(tempo * 0.01));
    if (startPosition != 0) {
      if (api.stop) api.stop(0);
      if (api.play) api.play(1, MidiListNumber, startPosition, 0, 0);
    }
  } else {
    if (startPosition != 0) {
      DxStopSound(BgmHandle, 0);
      DxSetSoundPosition(startPosition, BgmHandle);
      DxPlaySound(BgmHandle, kDxPlayLoop, 0);
    }
    // Scaled from the frequency noted at load, not from the present one, so repeated changes do
    // not add up: 44100 at tempo 150 gives 66150 each time.
    DxSetSoundFrequency(MulDiv32(BaseFrequencies[BgmHandle], tempo, 100), BgmHandle);
  }
  // Kept in the system state, from which RefillSavedMusicRow restores the music.
  st.sound.CurrentBgmVolume = volume;
  st.sound.CurrentBgmTempo = tempo;
  return kNothingToPlay;
}

// Works as SameBgm does, but without a MIDI branch or a start position: the BGS is never restarted
// here.
int SoundManager::SameBgs(int fadeFrames, int volume, int tempo) {
  SystemState& st = g_SystemState;
  BgsFadeCounter = BgsFadeLength = BoundedFade(fadeFrames) + 1;
  FadingBgsVolume = BgsVolume;
  BgsFadeFromVolume = BgsVolume;
  BgsVolume = MulDiv32(volume, st.sound.BgsVolumeSetting, 100);
  BgsTempo = tempo;
  DxSetSoundFrequency(MulDiv32(BaseFrequencies[BgsHandle], tempo, 100), BgsHandle);
  st.sound.CurrentBgsVolume = volume;
  st.sound.CurrentBgsTempo = tempo;
  return kNothingToPlay;
}

// Reports no result to the caller: success shows as a handle in the name cache, and a failed load
// leaves no entry. A MIDI goes to the external player's list instead and is never cached here, so
// each call reads and adds it again.
void SoundManager::LoadByName(int kind, int entry, const std::string& name) {
  if (kind < 0 || kind > 2) return;
  const std::string path = g_RunSettings.dataFolder + name;
  const bool midi = kind == kSoundBgm && IsMidiFileName(path);
  if (kind == kSoundBgm && entry >= 0) {
    // The table covers the list as sized at the load; a spare row pushed
    // past it by restores grows it.
    if (entry >= static_cast<int>(BgmMidiFlags.size())) BgmMidiFlags.resize(entry + 1, 0);
    // LoadEntry reads this flag and does not try to load a MIDI row as an ordinary sound.
    BgmMidiFlags[entry] = midi ? 1 : 0;
  }
  // BGM and BGS share the first cache; effects have their own, because they are created with other
  // settings.
  auto& cache = SoundNameCache()[kind / 2];
  // A path remembered with 0 counts as present too, so a missing file is not read and reported at
  // every request.
  if (!midi && cache.count(path)) return;
  // This only warns; the file is still read and handed to the loader.
  if (HasText(path, ".png") || HasText(path, ".PNG") || HasText(path, ".jpg") || HasText(path, ".JPG")) {
    ReportError(true, LocalizeMessage("音声ファイル読み込みエラー　強制終了の可能性があります"),
                FormatMessageText(LocalizeMessage("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」は画像ファイルの可能性があります"), path.c_str()),
                FormatEventLocation());
  }
  std::vector<uint8_t> image;
  if (!ReadSoundFile(path, &image)) {
    if (!path.empty()) {
      ReportError(true, LocalizeMessage("音声ファイル読み込みエラー"),
                  FormatMessageText(LocalizeMessage("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」が見つかりません\n"), path.c_str()), "");
    }
    return;
  }
  // Both settings affect sounds created afterwards, so they have to come before the load.
  DxSetSoundIgnoreLoopArea(kind == kSoundSe ? 1 : 0);
  DxSetSoundCreateMode(kind == kSoundSe ? 0 : 2);
  const MidiPlayerApi& api = g_MidiPlayerApi;
  if (midi) {
    if (api.addListFromMemory && !image.empty()) {
      // The player's list number is the row plus one: row 20 is item 21.
      api.addListFromMemory(image.data(), static_cast<int>(image.size()), 1, entry + 1);
    }
    return;
  }
  // The row may have held a MIDI earlier, so the item under its number is removed before an
  // ordinary sound takes the row.
  if (kind == kSoundBgm && api.deleteListItem) api.deleteListItem(entry + 1);
  const int handle = image.empty() ? -1 : DxLoadSoundFromMemory(image.data(), static_cast<int>(image.size()), 3, -1);
  if (handle == -1) return;
  cache[path] = handle;
  BaseFrequencies[handle] = DxGetSoundFrequency(handle);
  if (kind == kSoundBgm) ReadLoopTags(handle, image.data(), image.size());
}

}  // namespace narv
