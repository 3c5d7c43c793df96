// The MIDI player library and its entry points, over our sequencer and its
// FluidSynth synth (platform/audio/midi_sequencer.h).
#include "platform/midi_player.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/audio/fluidsynth_api.h"
#include "platform/audio/midi_sequencer.h"
#include "platform/core/shutdown_hooks.h"
#include "platform/state/state.h"

namespace narv::platform {
namespace {

namespace fs = std::filesystem;

// In the order a player would want them: the system's chosen default
// first, then the larger General MIDI set, then the small one.
constexpr const char* kSystemSoundfonts[] = {"default-GM.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2"};

// SvcLoadMidiPlayer hands out the address of the single instance as the library handle, and
// SvcMidiProc accepts no other pointer.
struct MidiLibrary {
  char tag = 0;  // only its address matters
};
MidiLibrary g_library;

namespace midi = audio::midi;

// Play and AddListFromMemory refuse to work until open is set. CloseDevice clears only that flag,
// so device and opens keep their values until ClosePlayer resets the whole struct.
struct MidiPlayerState {
  bool open = false;
  int device = 0;
  int opens = 0;
};
MidiPlayerState g_player;
int g_stopCalls = 0;  // kept across device closes, for tests

// Runs as a shutdown hook, registered by OpenDevice. This is the full close: CloseDevice only
// stops the music and leaves midi::Close to this function.
void ClosePlayer() {
  midi::Close();
  g_player = MidiPlayerState();
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool HasSf2Extension(const fs::path& p) {
  std::string ext = p.extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".sf2";
}

// The first soundfont of the folder by name, so the choice does not depend
// on the order the folder lists its files in.
std::string FirstSoundfontIn(const char* folder) {
  if (!folder || !*folder) return {};
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  std::vector<std::string> found;
  // Both the constructor and increment report through ec, so a folder that is missing or fails
  // partway ends the loop without throwing, and the files found so far still count.
  for (; !ec && it != end; it.increment(ec)) {
    if (HasSf2Extension(it->path()) && IsRegularFile(it->path())) found.push_back(it->path().string());
  }
  if (found.empty()) return {};
  // Strings compare by byte value, so capitals sort before small letters: "B.sf2" wins over
  // "a.sf2".
  return *std::min_element(found.begin(), found.end());
}

}  // namespace
}  // namespace narv::platform

// An explicit NARV_SOUNDFONT is the only choice, so a wrong one shows.
std::string SvcFindSoundfont(const char* exeFolder, const char* systemFolder) {
  using namespace narv::platform;
  const char* env = std::getenv("NARV_SOUNDFONT");
  // A set variable ends the search either way: a path that is not a regular file gives an empty
  // result, with no fallback to the folders below. An empty variable counts as unset.
  if (env && *env) return IsRegularFile(env) ? env : std::string();
  // A soundfont in the game's own folder wins over the system ones.
  std::string inGame = FirstSoundfontIn(exeFolder);
  if (!inGame.empty()) return inGame;
  for (const char* name : kSystemSoundfonts) {
    if (!systemFolder) break;
    const fs::path p = fs::path(systemFolder) / name;
    if (IsRegularFile(p)) return p.string();  // a link counts by what it leads to
  }
  return {};
}

namespace narv::platform {
namespace {

// Tries once whether the library loads and a synth can be created, and keeps the answer: -1 means
// not tried yet, 0 no, 1 yes. A failure is therefore final for the process, even if the library is
// installed meanwhile.
bool FluidSynthStarts() {
  static int starts = -1;
  if (starts < 0 && !audio::LoadFluidSynth()) starts = 0;
  if (starts < 0) {
    fluid_settings_t* settings = audio::FluidSynth().new_fluid_settings();
    fluid_synth_t* synth = settings ? audio::FluidSynth().new_fluid_synth(settings) : nullptr;
    starts = synth ? 1 : 0;
    // The synth goes before the settings it was created from, as FluidSynth requires.
    if (synth) audio::FluidSynth().delete_fluid_synth(synth);
    if (settings) audio::FluidSynth().delete_fluid_settings(settings);
  }
  return starts == 1;
}

// The box the game shows names the Windows library it would load; the
// player learns here where a soundfont was looked for and what installs one.
void SayNoSoundfont(const char* exeFolder) {
  std::string tried;
  const char* env = std::getenv("NARV_SOUNDFONT");
  // Follows the same order as SvcFindSoundfont, so a change to the search there needs one here
  // too. With the variable set, only its path was tried and only that is named.
  if (env && *env) {
    tried = env;
  } else {
    tried = std::string("the .sf2 files of ") + (exeFolder && *exeFolder ? exeFolder : "the game folder");
    for (const char* name : kSystemSoundfonts) tried += std::string(", ") + kSvcSystemSoundfontFolder + "/" + name;
  }
  std::fprintf(stderr,
               "midi: no soundfont found (tried %s); MIDI music plays once one is there: the Debian package "
               "fluid-soundfont-gm installs one\n",
               tried.c_str());
  std::fflush(stderr);
}

// Copies through memcpy because the caller's record is an untyped buffer with no promised
// alignment. The value lands in the machine's own byte order.
void PutInt32(void* record, int offset, int32_t v) { std::memcpy(static_cast<char*>(record) + offset, &v, 4); }

// ---- the entry points ----

// The synth renders into the mixer, which lives from the platform's start to
// its end.
int OpenDevice(int device, int) noexcept {
  // Without a started platform there is no mixer to render into, so the open fails before any
  // state changes.
  if (!State().started) return -1;
  try {
    // The hook is registered before midi::Open, so it is already in place if opening throws. The
    // flag and the count change only after the open has succeeded.
    AddShutdownHook(&ClosePlayer);
    midi::Open();
    g_player.open = true;
    g_player.device = device;
    ++g_player.opens;
    return 0;
  } catch (...) {
    return -1;
  }
}

int CloseDevice() noexcept {
  midi::Stop();
  g_player.open = false;
  return 0;
}

// Our player reads soundfonts; a DLS bank is not one of them.
int AddDlsW(const char16_t*) noexcept { return -1; }
int AddDlsA(const char*) noexcept { return -1; }

// The unnamed arguments belong to the signature callers expect and are ignored. The item is the
// number a song was given in AddListFromMemory.
int Play(int, int item, int startMs, int, int keyShift) noexcept {
  if (!g_player.open) return -1;
  try {
    return midi::Play(item, startMs, keyShift) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int Stop(int) noexcept {
  // Counts each call, even with no device open or nothing playing. CloseDevice also stops the
  // sequencer but does not add to this count.
  ++g_stopCalls;
  midi::Stop();
  return 0;
}

int Pause() noexcept {
  midi::Pause();
  return 0;
}

int Restart() noexcept {
  midi::Restart();
  return 0;
}

int SetMasterTempo(float factor) noexcept {
  // Written as a negated comparison so that NaN is refused along with zero and negative factors.
  // Accepted values are above 0 and up to 100.
  if (!(factor > 0) || factor > 100) return -1;
  midi::SetTempo(factor);
  return 0;
}

int SetMasterVolume(int volume) noexcept {
  midi::SetMasterVolume(volume);
  return 0;
}

// Master pitch is not supported, and the caller is told so by the failure code. A key shift can be
// given per song through Play.
int SetMasterPitch(int) noexcept { return -1; }

int GetPlayerStatus(void* record, int size) noexcept {
  // The record is 20 bytes with three 32-bit values at offsets 0, 4 and 8. The remaining 8 bytes
  // stay zero, and a larger buffer is left untouched past byte 20.
  if (!record || size < 20) return -1;
  const midi::Status st = midi::GetStatus();
  std::memset(record, 0, 20);
  PutInt32(record, 0, st.state);
  // The tempo factor is reported in hundredths, and adding 0.5 before the cast rounds to the
  // nearest: 1.25 gives 125.5, stored as 125.
  PutInt32(record, 4, static_cast<int32_t>(st.tempo * 100.0f + 0.5f));
  PutInt32(record, 8, st.positionMs);
  return 0;
}

// Songs are accepted from memory only, so both file variants report failure.
int AddListFromFileW(const char16_t*, int, int) noexcept { return -1; }
int AddListFromFileA(const char*, int, int) noexcept { return -1; }

int AddListFromMemory(const void* bytes, int size, int, int item) noexcept {
  // The size must be checked before the cast below, where a negative int would turn into a huge
  // size_t.
  if (!g_player.open || !bytes || size <= 0) return -1;
  try {
    return midi::AddSong(item, static_cast<const uint8_t*>(bytes), static_cast<size_t>(size)) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int DeleteListItem(int item) noexcept {
  try {
    return midi::DeleteSong(item) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int ClearList() noexcept {
  midi::ClearSongs();
  return 0;
}

// Returns the full number of songs, not the number written: with 5 songs and a capacity of 3 it
// fills 3 and returns 5. A null array just asks for the count.
int EnumList(int* items, int capacity) noexcept {
  try {
    const std::vector<int> all = midi::Items();
    for (int i = 0; items && i < capacity && i < static_cast<int>(all.size()); ++i) items[i] = all[i];
    return static_cast<int>(all.size());
  } catch (...) {
    return -1;
  }
}

int GetSmfInformation(void* record, int size, int item) noexcept {
  midi::SongInfo info;
  // The song is looked up before the record is cleared, so on failure the caller's buffer is
  // unchanged. Of the 36 bytes, the first 12 are filled and the rest are zero.
  if (!record || size < 36 || !midi::GetSongInfo(item, &info)) return -1;
  std::memset(record, 0, 36);
  PutInt32(record, 0, info.ticksPerQuarter);
  PutInt32(record, 4, info.lengthMs);
  PutInt32(record, 8, info.totalTicks);
  return 0;
}

struct Entry {
  const char* name;
  void* fn;
};

// The cast drops the function's type, and callers cast the pointer back. The static_asserts below
// keep the two types equal, since a call through a different type would be undefined. A new entry
// point needs a table row and an assert.
template <typename Fn>
void* Address(Fn fn) {
  return reinterpret_cast<void*>(fn);
}

// Built on the first lookup and kept for the life of the process.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      {"GGS4OpenDevice", Address(&OpenDevice)},
      {"GGS4CloseDevice", Address(&CloseDevice)},
      {"GGS4AddDlsW", Address(&AddDlsW)},
      {"GGS4AddDlsA", Address(&AddDlsA)},
      {"GGS4Play", Address(&Play)},
      {"GGS4Stop", Address(&Stop)},
      {"GGS4Pause", Address(&Pause)},
      {"GGS4Restart", Address(&Restart)},
      {"GGS4SetMasterTempo", Address(&SetMasterTempo)},
      {"GGS4SetMasterVolume", Address(&SetMasterVolume)},
      {"GGS4SetMasterPitch", Address(&SetMasterPitch)},
      {"GGS4GetPlayerStatus", Address(&GetPlayerStatus)},
      {"GGS4AddListFromFileW", Address(&AddListFromFileW)},
      {"GGS4AddListFromFileA", Address(&AddListFromFileA)},
      {"GGS4AddListFromMemory", Address(&AddListFromMemory)},
      {"GGS4DeleteListItem", Address(&DeleteListItem)},
      {"GGS4ClearList", Address(&ClearList)},
      {"GGS4EnumList", Address(&EnumList)},
      {"GGS4GetSmfInformation", Address(&GetSmfInformation)},
  };
  return entries;
}

// Each entry point has the type its callers cast to.
static_assert(std::is_same_v<decltype(&OpenDevice), MidiOpenDeviceFn>);
static_assert(std::is_same_v<decltype(&CloseDevice), MidiCloseDeviceFn>);
static_assert(std::is_same_v<decltype(&AddDlsW), MidiAddDlsWFn>);
static_assert(std::is_same_v<decltype(&AddDlsA), MidiAddDlsAFn>);
static_assert(std::is_same_v<decltype(&Play), MidiPlayFn>);
static_assert(std::is_same_v<decltype(&Stop), MidiStopFn>);
static_assert(std::is_same_v<decltype(&Pause), MidiPauseFn>);
static_assert(std::is_same_v<decltype(&Restart), MidiRestartFn>);
static_assert(std::is_same_v<decltype(&SetMasterTempo), MidiSetMasterTempoFn>);
static_assert(std::is_same_v<decltype(&SetMasterVolume), MidiSetMasterVolumeFn>);
static_assert(std::is_same_v<decltype(&SetMasterPitch), MidiSetMasterPitchFn>);
static_assert(std::is_same_v<decltype(&GetPlayerStatus), MidiGetPlayerStatusFn>);
static_assert(std::is_same_v<decltype(&AddListFromFileW), MidiAddListFromFileWFn>);
static_assert(std::is_same_v<decltype(&AddListFromFileA), MidiAddListFromFileAFn>);
static_assert(std::is_same_v<decltype(&AddListFromMemory), MidiAddListFromMemoryFn>);
static_assert(std::is_same_v<decltype(&DeleteListItem), MidiDeleteListItemFn>);
static_assert(std::is_same_v<decltype(&ClearList), MidiClearListFn>);
static_assert(std::is_same_v<decltype(&EnumList), MidiEnumListFn>);
static_assert(std::is_same_v<decltype(&GetSmfInformation), MidiGetSmfInformationFn>);

}  // namespace
}  // namespace narv::platform

using namespace narv::platform;

// A null return means no MIDI. The synth is tested first, so the soundfont message appears only
// when a soundfont is the one thing lacking.
void* SvcLoadMidiPlayer(const char* exeFolder) noexcept {
  try {
    if (!FluidSynthStarts()) return nullptr;
    const std::string soundfont = SvcFindSoundfont(exeFolder);
    if (soundfont.empty()) {
      SayNoSoundfont(exeFolder);
      return nullptr;
    }
    // Set before the handle is returned, so the soundfont is already known when a caller reaches
    // OpenDevice through it.
    audio::midi::SetSoundfont(soundfont);
    return &g_library;
  } catch (...) {
    return nullptr;
  }
}

// Names match exactly, case included. An unknown name or a foreign handle gives null.
void* SvcMidiProc(void* lib, const char* name) noexcept {
  if (lib != &g_library || !name) return nullptr;
  for (const Entry& e : Entries()) {
    if (std::strcmp(e.name, name) == 0) return e.fn;
  }
  return nullptr;
}

PlatformMidiState PlatformTest_MidiState() {
  PlatformMidiState s;
  s.open = g_player.open;
  s.device = g_player.device;
  s.songs = static_cast<int>(audio::midi::Items().size());
  s.opens = g_player.opens;
  s.stopCalls = g_stopCalls;
  return s;
}
