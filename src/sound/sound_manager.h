// Background music, background sounds and sound effects, chosen by row of
// the system database's sound lists (BGM type 1, BGS type 2, SE type 3) or
// by file name through ten spare rows at the end of each list; fades, tempo
// and loop points; the sound-effect queue; MIDI music through the external
// player.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace narv {

enum SoundKind { kSoundBgm = 0, kSoundBgs = 1, kSoundSe = 2 };

// Fades of music and background sound are given in frames of 1/60 second by
// event commands, often through variables. A negative fade is none, and one
// is at most an hour long, so a fade always ends and its counter never
// overflows.
inline constexpr int kMaxFadeFrames = 60 * 60 * 60;
inline int BoundedFade(int frames) { return frames < 0 ? 0 : (frames > kMaxFadeFrames ? kMaxFadeFrames : frames); }

// The three sound lists of the system database.
class SoundLists {
 public:
  virtual ~SoundLists() = default;
  // Rows of the kind's list, spare rows included; -1 when the type is missing.
  virtual int Rows(int kind) = 0;
  virtual std::string Name(int kind, int row) = 0;  // field 0
  virtual int Int(int kind, int row, int field) = 0;
  virtual void SetName(int kind, int row, const std::string& name) = 0;
  virtual void SetInt(int kind, int row, int field, int value) = 0;
  virtual void SetRows(int kind, int rows) = 0;
};
// The lists in use (the system database unless a test puts others in).
SoundLists& CurrentSoundLists();
void SetSoundLists(SoundLists* lists);  // null: the system database again

// Loop points by a byte scan of the first 1000 bytes of a file image.
struct LoopTags {
  int32_t start = 0;
  int32_t length = 0;
};
LoopTags ScanLoopTags(const uint8_t* image, size_t size);

class SoundManager {
 public:
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager& other);
  SoundManager& operator=(const SoundManager& other);

  bool ResizeEntryTables();
  bool Reset();
  void ReleaseHandle(int kind, int handle);
  bool ReleaseEntry(int kind, int entry);
  bool ReleaseLoaded(bool all);

  bool LoadEntry(int kind, int entry);
  void ReadLoopTags(int handle, const uint8_t* image, size_t size);

  // Plays or (entry -1) stops a row of a kind's list.
  void Play(int kind, int entry, int fade, int start, int seOption);
  // Stops the kind at once, as a play of row -1 without a fade does: the
  // music, or every sound effect in the queue.
  void Stop(int kind);
  void UpdateFades();
  void StopSe(int option);
  void InitMidiAndFormats();

  int PrepareNamedSound(int kind, int fadeFrames, int extra, int volume, int tempo, int startPosition,
                        std::string name);
  void LoadByName(int kind, int entry, const std::string& name);

  // Enters a handle for a row of a kind's list (a sound restored by name).
  void SetRowHandle(int kind, int row, int handle);

  // What events ask of the current music (kind BGM or BGS): its row when
  // it is one of the list's own rows, else -1; its play position and its
  // length in milliseconds, 0 while none plays. MIDI music answers with the
  // external player's figures.
  int32_t CurrentListRow(int kind) const;
  int32_t PlayPositionMs(int kind) const;
  int32_t PlayLengthMs(int kind) const;

  std::map<int32_t, int32_t> EntryHandles[3];
  std::map<int32_t, int32_t> BaseFrequencies;
  std::map<int32_t, int32_t> LoopStarts;
  std::map<int32_t, int32_t> LoopEnds;
  int32_t FadingBgmHandle = 0;
  int32_t BgmHandle = 0;
  int32_t FadingBgsHandle = 0;
  int32_t BgsHandle = 0;
  int32_t BgmFadeCounter = -1, BgsFadeCounter = -1;
  int32_t BgmFadeLength = -1, BgsFadeLength = -1;
  int32_t BgmVolume = 100, BgsVolume = 100;
  int32_t BgmTempo = 100, BgsTempo = 100;
  int32_t FadingBgmVolume = 0, FadingBgsVolume = 0;
  int32_t BgmFadeFromVolume = 0, BgsFadeFromVolume = 0;
  std::vector<int32_t> SeQueueHandles, SeQueueDelays, SeQueueOptions;
  std::vector<int32_t> BgmMidiFlags;
  bool BgmIsMidi = false, FadingBgmIsMidi = false;
  bool FormatsInitialised = false;
  int32_t MidiListNumber = 0;
  std::vector<int32_t> DisplacedSeHandles;
  double VolumeCurveFactor = 2.5;

 private:
  // A sound given back is taken out of every row that carries it: a sound
  // named by file is shared by its cache entry and every spare row it was
  // prepared for, of music and background sound alike.
  void ForgetHandle(int32_t handle);
  void PlayBgm(int entry, int fade, int start);
  void StartMidiBgm(int entry, int fade, int start);
  void PlayBgs(int entry, int fade, int start);
  void PlaySe(int entry, int delay, int option);
  void ApplyLoopPoints(int kind, int entry, int handle);
  void FadeBgm();
  void FadeBgs();
  void StepSeQueue();
  int SameBgm(int fadeFrames, int volume, int tempo, int startPosition);
  int SameBgs(int fadeFrames, int volume, int tempo);
  std::set<int32_t> undecodable_[3];  // entries whose file was reported as no sound
};

extern SoundManager g_SoundManager;

// The sound subsystem's one reset: a fresh manager, empty caches, the
// system database's lists.
void ResetSoundGlobals();
// What a title and data reload renews: every loaded sound goes and a fresh
// manager sized for the databases takes over. The sound lists stay
// connected.
void ResetSoundForReload();

// The sound caches by file name: [0] BGM and BGS, [1] SE; keys are the data
// folder followed by the file name. Every manager empties them when it is
// built and when it goes, the global one at exit included, so they are
// made on first use and never destroyed.
using SoundNameCaches = std::array<std::map<std::string, int32_t>, 2>;
SoundNameCaches& SoundNameCache();

// The choice window's short request for a sound effect of the SE list.
void PlaySeEntry(int entry);

// Whether a BGM file is MIDI music: ".mid" or ".MID" (those two forms only)
// at its end or one byte before it, so ".midi" counts too.
bool IsMidiFileName(const std::string& path);

// Reads a whole game file through the file layer; false when it cannot be
// opened.
bool ReadSoundFile(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace narv
