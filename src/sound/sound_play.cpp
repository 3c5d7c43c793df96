// Playing, stopping and fading background music and sounds, and MIDI
// music through the external player.
#include <algorithm>
#include <cmath>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "interpreter/integer_math.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "sound/midi_api.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// Values of BgmMidiFlags, one per music row; 0, also assumed for a row past the table's end, means
// an ordinary sound that PlayBgm loads through LoadEntry.
constexpr int kBgmMidi = 1, kBgmMidiMissing = -1;
constexpr int kMidiSilent = -127;
constexpr int kNewDataVersion = 211;  // data from this version on has the louder volume scale

SoundLists& Lists() { return CurrentSoundLists(); }
// A list volume of 0 counts as 100, so a row whose volume was left at 0 plays at full volume.
int ListVolume(int kind, int entry) {
  const int v = Lists().Int(kind, entry, 1);
  return v == 0 ? 100 : v;
}
bool NewData() { return g_BasicData.DataVersion() >= kNewDataVersion; }
// Looking up a row with no entry inserts one holding 0, the value that stands for no loaded sound.
// The result is a reference into the map.
int32_t& H(SoundManager& m, int kind, int entry) { return m.EntryHandles[kind][entry]; }

// A counter over its length (a length of 0 or less, which no fade sets, is
// taken as one frame by the callers).
double Ratio(int64_t c, int64_t n) { return static_cast<double>(c) / static_cast<double>(n); }

}  // namespace

// The player's master volume after the adjustment that keeps quiet
// volumes audible on the old volume scale and shapes the bottom of the new.
static int AdjustMaster(int m) {
  // On the old scale everything at or below 0 is halved, so -60 becomes -30. On the new scale only
  // the part below -110 is halved, so -130 becomes -120.
  if (!NewData()) {
    if (m <= 0) m = m / 2;
  } else if (m < -110) {
    m = m - (m + 110) / 2;
  }
  return m;
}

// Sorts a request by kind after the sound mode has had its say: modes 2 and 3 let music and
// background sound through, modes 1 and 3 let effects through. With music switched off the row is
// still recorded, so questions about the current row keep their answer. For an effect, fade is
// passed on as its delay in the queue.
void SoundManager::Play(int kind, int entry, int fade, int start, int seOption) {
  const int mode = g_RunSettings.soundMode;
  if ((kind == kSoundBgm || kind == kSoundBgs) && mode != 2 && mode != 3) {
    if (entry > -2) (kind == kSoundBgm ? g_SystemState.sound.CurrentBgmEntry : g_SystemState.sound.CurrentBgsEntry) = entry;
    return;
  }
  if (kind == kSoundSe && mode != 1 && mode != 3) return;
  // 65535 is -1 held in an unsigned 16-bit value, so it means stop as well.
  if (entry == 65535) entry = -1;
  // The MIDI flags must be filled before PlayBgm reads them to choose between the external player
  // and a loaded sound.
  if (!FormatsInitialised) InitMidiAndFormats();
  // The fade is stored as fade + 1, and a counter of -1 means idle. Unbounded, a fade of -2 would
  // therefore store -1 and never be stepped. An effect's delay is left as given.
  if (kind == kSoundBgm || kind == kSoundBgs) fade = BoundedFade(fade);
  switch (kind) {
    case kSoundBgm: PlayBgm(entry, fade, start); break;
    case kSoundBgs: PlayBgs(entry, fade, start); break;
    case kSoundSe: PlaySe(entry, fade, seOption); break;
    default: break;
  }
}

void SoundManager::Stop(int kind) { Play(kind, -1, 0, 0, -1); }

// A loop start in milliseconds from the list wins over the sample positions recorded for the
// handle. Without either, the start is set to 0 explicitly, so a handle used earlier does not keep
// an old loop start.
void SoundManager::ApplyLoopPoints(int kind, int entry, int h) {
  const int loopMs = Lists().Int(kind, entry, 3);
  if (loopMs != 0) {
    DxSetSoundLoopStart(loopMs, h);
    return;
  }
  auto s = LoopStarts.find(h);
  if (s != LoopStarts.end() && s->second != 0) DxSetSoundLoopStartSamples(s->second, h);
  else DxSetSoundLoopStart(0, h);
  auto e = LoopEnds.find(h);
  if (e != LoopEnds.end() && e->second != 0) DxSetSoundLoopEndSamples(e->second, h);
}

// Moves the current music to the fading side, makes the row's sound current at volume 0 and sets
// the counter; FadeBgm then does the crossfade frame by frame. There is one fading slot, so
// whatever still occupies it must be cleared out first.
void SoundManager::PlayBgm(int entry, int fade, int start) {
  SystemState& st = g_SystemState;
  GameStateBlock& b = g_GameStateBlock;
  const MidiPlayerApi& api = g_MidiPlayerApi;
  // Asking for the row already current does not restart it, unless a start position is given,
  // which makes it jump there at once without a fade.
  if (entry == st.sound.CurrentBgmEntry) {
    if (entry < 0) return;
    if (start != 0) {
      if (BgmIsMidi) {
        if (api.stop) api.stop(0);
        if (api.play) api.play(1, MidiListNumber, start, 0, 0);
      } else {
        DxStopSound(BgmHandle);
        DxSetSoundPosition(start, BgmHandle);
        DxPlaySound(BgmHandle, kDxPlayLoop, 0);
      }
    }
    b.sound.BgmListVolume = ListVolume(kSoundBgm, entry);
    return;
  }
  const int32_t hEntry = entry >= 0 ? H(*this, kSoundBgm, entry) : 0;
  if (FadingBgmHandle != 0 && FadingBgmHandle != hEntry) {
    DxSetSoundVolume(0, FadingBgmHandle);
    ReleaseHandle(kSoundBgm, FadingBgmHandle);
  }
  // An older MIDI piece must be stopped here: the next line overwrites FadingBgmIsMidi, after
  // which FadeBgm would no longer lower or stop it.
  if (FadingBgmIsMidi && !BgmIsMidi) {
    if (api.stop) api.stop(0);
    DxWait(1);
  }
  FadingBgmIsMidi = BgmIsMidi;
  FadingBgmHandle = BgmHandle;
  if (entry == -1) {
    FadingBgmVolume = BgmVolume;
    BgmIsMidi = false;
    BgmVolume = 0;
    const int current = st.sound.CurrentBgmEntry;
    // Without a fade, a sound from one of the list's own rows is deleted at once. A spare row,
    // numbered from SoundEntryCount up, only loses its handle entry, and the sound itself is left
    // to the release at the end of FadeBgm.
    if (fade == 0 && current >= 0) {
      if (current < b.sound.SoundEntryCount[kSoundBgm]) DxDeleteHandle(FadingBgmHandle);
      EntryHandles[kSoundBgm][current] = 0;
    }
    st.sound.CurrentBgmEntry = -1;
    BgmHandle = 0;
    // The extra frame keeps the length at 1 or more, so a fade of 0 still gets a step at counter
    // 0, where the old sound is released.
    BgmFadeCounter = BgmFadeLength = fade + 1;
    BgmFadeFromVolume = 0;
    st.sound.CurrentBgmName.clear();
    return;
  }
  st.sound.CurrentBgmEntry = entry;
  if (entry < 0) return;
  const int flag = entry < static_cast<int>(BgmMidiFlags.size()) ? BgmMidiFlags[entry] : 0;
  if (flag == kBgmMidi) {
    StartMidiBgm(entry, fade, start);
    return;
  }
  if (flag == kBgmMidiMissing) return;

  BgmIsMidi = false;
  // The fading sound is handed to the BGS release on purpose: it keeps
  // fading unless a BGS entry holds it, and leaves the by-name cache.
  if (FadingBgmHandle != 0) ReleaseHandle(kSoundBgs, FadingBgmHandle);
  if (!LoadEntry(kSoundBgm, entry)) {
    BgmFadeCounter = BgmFadeLength = fade + 1;
    BgmVolume = Lists().Int(kSoundBgm, entry, 1);
    st.sound.CurrentBgmVolume = BgmVolume;
    st.sound.CurrentBgmTempo = BgmTempo;
    st.sound.CurrentBgmExtra = Lists().Int(kSoundBgm, entry, 3);
    return;
  }
  const int32_t h = H(*this, kSoundBgm, entry);
  // Setting the current row back to -1 lets a later play of the same row try again instead of
  // being taken for the music already playing.
  if (h == 0) {
    ReportError(true, LocalizeMessage("サウンドデータを正常に読み込めませんでした"), Lists().Name(kSoundBgm, entry), "");
    st.sound.CurrentBgmEntry = -1;
    FadingBgmVolume = BgmVolume;
    BgmVolume = 0;
    BgmHandle = 0;
    BgmFadeFromVolume = 0;
    b.sound.BgmListVolume = 0;
    st.sound.CurrentBgmName.clear();
    return;
  }
  const int list = ListVolume(kSoundBgm, entry);
  BgmHandle = h;
  FadingBgmVolume = BgmVolume;
  // The list volume is scaled by the volume setting: 80 in the list with a setting of 50 gives 40.
  // BgmListVolume keeps the unscaled 80.
  BgmVolume = MulDiv32(list, st.sound.BgmVolumeSetting, 100);
  b.sound.BgmListVolume = list;
  BgmFadeFromVolume = 0;
  BgmFadeCounter = BgmFadeLength = fade + 1;
  ApplyLoopPoints(kSoundBgm, entry, h);
  const int tempo = Lists().Int(kSoundBgm, entry, 2);
  // Tempo is a percentage of the sound's own sampling rate: 44100 at tempo 150 plays at 66150.
  // Without a positive tempo, -1 asks for the original rate.
  if (tempo > 0) {
    BgmTempo = tempo;
    DxSetSoundFrequency(MulDiv32(BaseFrequencies[h], tempo, 100), h);
  } else {
    BgmTempo = 100;
    DxSetSoundFrequency(-1, h);
  }
  // If the new row carries the very sound that was playing, it is neither muted here nor started
  // again below; FadeBgm then empties the fading slot.
  if (FadingBgmHandle != h) DxSetSoundVolume(0, h);
  // The last argument of DxPlaySound says whether to begin at the top, so it must be 0 here or the
  // position just set would be lost.
  if (start >= 1) {
    DxSetSoundPosition(start, h);
    DxPlaySound(h, kDxPlayLoop, 0);
  } else if (FadingBgmHandle != h) {
    DxPlaySound(h, kDxPlayLoop, 1);
  }
  st.sound.CurrentBgmName = Lists().Name(kSoundBgm, entry);
  st.sound.CurrentBgmVolume = list;
  st.sound.CurrentBgmTempo = BgmTempo;
  st.sound.CurrentBgmExtra = Lists().Int(kSoundBgm, entry, 3);
}

// The player is muted before the piece starts, and FadeBgm then raises the master volume. Nothing
// is loaded here: the piece is picked by row + 1, the number under which InitMidiAndFormats
// registered it.
void SoundManager::StartMidiBgm(int entry, int fade, int start) {
  if (g_RunSettings.midiAvailable == 0) return;
  const MidiPlayerApi& api = g_MidiPlayerApi;
  SystemState& st = g_SystemState;
  GameStateBlock& b = g_GameStateBlock;
  BgmIsMidi = true;
  BgmHandle = 0;
  FadingBgmVolume = BgmVolume;
  if (api.setMasterVolume) api.setMasterVolume(kMidiSilent);
  const int tempo = Lists().Int(kSoundBgm, entry, 2);
  BgmTempo = tempo == 0 ? 100 : tempo;
  if (api.setMasterTempo) api.setMasterTempo(static_cast<float>(BgmTempo * 0.01));
  const int list = ListVolume(kSoundBgm, entry);
  BgmVolume = MulDiv32(list, st.sound.BgmVolumeSetting, 100);
  b.sound.BgmListVolume = list;
  BgmFadeFromVolume = 0;
  BgmFadeCounter = BgmFadeLength = fade + 1;
  // For MIDI rows field 3 is passed to the player as the key, held to -24 to 24; for other sounds
  // the same field is the loop start.
  const int key = std::clamp(Lists().Int(kSoundBgm, entry, 3), -24, 24);
  MidiListNumber = entry + 1;
  if (api.play) api.play(1, entry + 1, start, 0, key);
  // A piece that starts at volume 0 is paused at once, and MidiPaused makes FadeBgm restart it
  // when the volume is no longer 0.
  if (BgmVolume == 0) {
    if (api.pause) api.pause();
    b.sound.MidiPaused = true;
  } else {
    b.sound.MidiPaused = false;
  }
  st.sound.CurrentBgmName = Lists().Name(kSoundBgm, entry);
  st.sound.CurrentBgmVolume = list;
  st.sound.CurrentBgmTempo = BgmTempo;
  st.sound.CurrentBgmExtra = 0;
}

// Follows PlayBgm without the MIDI branch, but the row becomes current only once its sound is
// known to be loaded, and a repeat of the current row is ignored even with a start position.
void SoundManager::PlayBgs(int entry, int fade, int start) {
  SystemState& st = g_SystemState;
  GameStateBlock& b = g_GameStateBlock;
  if (entry == st.sound.CurrentBgsEntry) return;
  // The older fading sound goes whenever it is not the new entry's sound,
  // loaded yet or not, as on the BGM side: otherwise a sound not loaded yet
  // would leave it playing on at its last volume with nothing tracking it.
  if (FadingBgsHandle != 0 && entry >= -1) {
    const int32_t hEntry = entry >= 0 ? H(*this, kSoundBgs, entry) : 0;
    if (FadingBgsHandle != hEntry) {
      DxSetSoundVolume(0, FadingBgsHandle);
      ReleaseHandle(kSoundBgs, FadingBgsHandle);
    }
  }
  FadingBgsHandle = BgsHandle;
  if (entry == -1) {
    FadingBgsVolume = BgsVolume;
    BgsVolume = 0;
    const int current = st.sound.CurrentBgsEntry;
    if (fade == 0 && current >= 0) {
      if (current < b.sound.SoundEntryCount[kSoundBgs]) DxDeleteHandle(FadingBgsHandle);
      EntryHandles[kSoundBgs][current] = 0;
    }
    st.sound.CurrentBgsEntry = -1;
    BgsHandle = 0;
    BgsFadeCounter = BgsFadeLength = fade + 1;
    BgsFadeFromVolume = 0;
    st.sound.CurrentBgsName.clear();
    return;
  }
  if (entry >= 0 && !LoadEntry(kSoundBgs, entry)) {
    BgsFadeCounter = BgsFadeLength = fade + 1;
    BgsVolume = Lists().Int(kSoundBgs, entry, 1);
    st.sound.CurrentBgsVolume = BgsVolume;
    st.sound.CurrentBgsTempo = BgsTempo;
    st.sound.CurrentBgsExtra = Lists().Int(kSoundBgs, entry, 3);
    return;
  }
  const int32_t h = entry >= 0 ? H(*this, kSoundBgs, entry) : 0;
  // Rows below -1 skip loading and arrive here too, so they fade the current sound out, without
  // the immediate delete of a stop.
  if (h == 0) {
    st.sound.CurrentBgsEntry = -1;
    FadingBgsVolume = BgsVolume;
    BgsVolume = 0;
    BgsHandle = 0;
    BgsFadeCounter = BgsFadeLength = fade + 1;
    BgsFadeFromVolume = 0;
    b.sound.BgsListVolume = st.sound.CurrentBgsVolume;
    st.sound.CurrentBgsName.clear();
    return;
  }
  const int list = ListVolume(kSoundBgs, entry);
  st.sound.CurrentBgsEntry = entry;
  BgsHandle = h;
  FadingBgsVolume = BgsVolume;
  BgsFadeFromVolume = 0;
  // Background sound is held at 1 or more, so a setting of 0 still stores 1, whereas music can
  // reach 0.
  BgsVolume = std::max(1, MulDiv32(list, st.sound.BgsVolumeSetting, 100));
  BgsFadeCounter = BgsFadeLength = fade + 1;
  b.sound.BgsListVolume = list;
  ApplyLoopPoints(kSoundBgs, entry, h);
  const int tempo = Lists().Int(kSoundBgs, entry, 2);
  if (tempo != 0) {
    BgsTempo = tempo;
    DxSetSoundFrequency(MulDiv32(BaseFrequencies[h], tempo, 100), h);
  } else {
    BgsTempo = 100;
    DxSetSoundFrequency(-1, h);
  }
  DxSetSoundVolume(0, h);
  if (start >= 1) {
    DxSetSoundPosition(start, h);
    DxPlaySound(h, kDxPlayLoop, 0);
  } else {
    DxPlaySound(h, kDxPlayLoop, 1);
  }
  st.sound.CurrentBgsName = Lists().Name(kSoundBgs, entry);
  st.sound.CurrentBgsVolume = Lists().Int(kSoundBgs, entry, 1);
  st.sound.CurrentBgsTempo = BgsTempo;
  st.sound.CurrentBgsExtra = Lists().Int(kSoundBgs, entry, 3);
}

// Steps whichever fades are running, then the effect queue, which needs a step whether or not
// anything fades. The factor turns a volume of 100 into 250 for newer data and 100 for older data.
void SoundManager::UpdateFades() {
  VolumeCurveFactor = NewData() ? 2.5 : 1.0;
  if (BgmFadeCounter != -1) FadeBgm();
  if (BgsFadeCounter != -1) FadeBgs();
  StepSeQueue();
}

// The counter c falls from the length n to 0: the old music gets c/n of its volume, the new one
// the rest. With a fade of 3, n is 4, and at a frame step of 1 an old volume of 100 goes 100, 75,
// 50, 25, 0 while a new one of 80 goes 0, 20, 40, 60, 80, before the curve factor.
void SoundManager::FadeBgm() {
  const MidiPlayerApi& api = g_MidiPlayerApi;
  GameStateBlock& b = g_GameStateBlock;
  const int c = BgmFadeCounter;
  const int n = BgmFadeLength > 0 ? BgmFadeLength : 1;
  const double f = VolumeCurveFactor;
  // Lowers the master volume by 127 over the fade: from a volume of 100 it runs from about -12.7
  // to -139.7 before AdjustMaster, and the piece is stopped at the last step.
  auto midiFadeOut = [&] {
    const int m = AdjustMaster(
        SaturateDouble32((FadingBgmVolume - 110.0) * 1.27 - static_cast<double>(int64_t{n} - c) * 127.0 / n));
    if (api.setMasterVolume) api.setMasterVolume(m);
    if (c == 0 && api.stop) api.stop(0);
  };
  auto fadingVolume = [&] {
    return std::trunc(std::trunc(Ratio(c, n) * FadingBgmVolume) * f);
  };
  if (g_SystemState.sound.CurrentBgmEntry == -1) {
    if (FadingBgmIsMidi) {
      midiFadeOut();
    } else if (FadingBgmHandle != 0) {
      DxSetSoundVolume(SaturateDouble32(fadingVolume()), FadingBgmHandle);
      if (c == 0) DxStopSound(FadingBgmHandle);
    }
  } else {
    if (FadingBgmIsMidi) {
      // When both pieces are MIDI they share the one player, so fading the old one out would
      // silence and finally stop the new one.
      if (!BgmIsMidi) midiFadeOut();
    } else {
      // Old and new being the same sound, the slot is emptied; otherwise the release at counter 0
      // would take away music that is still playing.
      if (FadingBgmHandle == BgmHandle) FadingBgmHandle = 0;
      if (FadingBgmHandle != 0) DxSetSoundVolume(SaturateDouble32(fadingVolume()), FadingBgmHandle);
    }
    if (BgmIsMidi) {
      // Pausing waits for the fade's last step, so a fade down to 0 is heard to its end.
      if ((BgmVolume == 0 || g_SystemState.sound.BgmVolumeSetting == 0) && c == 0) {
        if (!b.sound.MidiPaused && api.pause) api.pause();
        b.sound.MidiPaused = true;
      } else {
        if (b.sound.MidiPaused && BgmVolume != 0) {
          b.sound.MidiPaused = false;
          if (api.restart) api.restart();
        }
        // Blends from BgmFadeFromVolume, 0 for newly started music, to BgmVolume: from 100 to 40,
        // halfway gives 20 + 50 = 70, which becomes (70 - 110) * 1.27 = -50.8 for the player.
        const double percent =
            Ratio(int64_t{n} - c, n) * BgmVolume + static_cast<double>(MulDiv64(BgmFadeFromVolume, c, n));
        const int m = AdjustMaster(SaturateDouble32((percent - 110) * 1.27));
        if (api.setMasterVolume) api.setMasterVolume(m);
      }
    } else if (BgmHandle != 0) {
      const double v =
          std::trunc(Ratio(int64_t{n} - c, n) * BgmVolume) + static_cast<double>(MulDiv64(BgmFadeFromVolume, c, n));
      DxSetSoundVolume(SaturateDouble32(v * f), BgmHandle);
    }
  }
  if (c == 0 && FadingBgmHandle != 0) {
    ReleaseHandle(kSoundBgm, FadingBgmHandle);
    FadingBgmHandle = 0;
  }
  // A large frame step must not jump past 0, because stopping and releasing happen only there.
  // From 1 with a step of 2 the counter becomes 0, and the call after that sets it to -1, idle.
  BgmFadeCounter = c <= 0 ? -1 : std::max(0, c - g_RunSettings.frameStep);
}

// Needs no look at the current row: a stop sets BgsHandle to 0, which leaves only the old sound to
// fade.
void SoundManager::FadeBgs() {
  const int c = BgsFadeCounter;
  const int n = BgsFadeLength > 0 ? BgsFadeLength : 1;
  const double f = VolumeCurveFactor;
  if (FadingBgsHandle == BgsHandle) FadingBgsHandle = 0;
  if (FadingBgsHandle != 0) {
    DxSetSoundVolume(SaturateDouble32(std::trunc(Ratio(c, n) * FadingBgsVolume) * f), FadingBgsHandle);
  }
  if (BgsHandle != 0) {
    const double v =
        std::trunc(Ratio(int64_t{n} - c, n) * BgsVolume + static_cast<double>(MulDiv64(BgsFadeFromVolume, c, n)));
    DxSetSoundVolume(SaturateDouble32(v * f), BgsHandle);
  }
  if (c == 0 && FadingBgsHandle != 0) {
    ReleaseHandle(kSoundBgs, FadingBgsHandle);
    FadingBgsHandle = 0;
  }
  BgsFadeCounter = c <= 0 ? -1 : std::max(0, c - g_RunSettings.frameStep);
}

// Runs once, at the first play the sound mode lets through, and covers the list's own rows, not
// the spare ones. Each MIDI file found is handed to the player under its row + 1.
void SoundManager::InitMidiAndFormats() {
  if (BgmMidiFlags.empty()) ResizeEntryTables();
  const int count = g_GameStateBlock.sound.SoundEntryCount[kSoundBgm];
  for (int e = 0; e < count; ++e) {
    const std::string name = Lists().Name(kSoundBgm, e);
    const std::string path = g_RunSettings.dataFolder + name;
    if (!IsMidiFileName(path)) continue;
    if (e >= static_cast<int>(BgmMidiFlags.size())) BgmMidiFlags.resize(e + 1, 0);
    std::vector<uint8_t> image;
    if (!ReadSoundFile(path, &image)) {
      ReportError(true, LocalizeMessage("MIDI読み込みエラー"),
                  FormatMessageText(LocalizeMessage("[初期化]MIDIファイル Type%d-%d:%s が見つかりません\n"), 1, e,
                                    name.c_str()),
                  "");
      // The mark keeps PlayBgm from sending this row to the player or loading it as an ordinary
      // sound.
      BgmMidiFlags[e] = kBgmMidiMissing;
      continue;
    }
    if (g_RunSettings.midiAvailable == 1 && g_MidiPlayerApi.addListFromMemory && !image.empty()) {
      g_MidiPlayerApi.addListFromMemory(image.data(), static_cast<int>(image.size()), 1, e + 1);
    }
    // Set even when the player is unavailable, so the row is never loaded as an ordinary sound;
    // StartMidiBgm then returns without playing.
    BgmMidiFlags[e] = kBgmMidi;
  }
  FormatsInitialised = true;
}

}  // namespace narv
