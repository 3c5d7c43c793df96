// The save file around the parts: the plain layout built in memory, the
// scrambling with its check byte, the safe write, the rename of refused
// files, and the seams tests use to stand in for the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/save_manager.h"
#include "save/save_parts.h"

namespace narv {

// Byte values of the file's frame.
inline constexpr uint8_t kSaveStartMarker = 0x19;
inline constexpr uint8_t kSaveEndMarker = 0x19;
inline constexpr uint8_t kSaveTextIsUtf8 = 0x55;
inline constexpr int kSaveHeaderSize = 20;
// Where the header keeps its bytes: the three seeds of the scrambling, the
// check byte and the text form; the byte after the text form is always 0.
inline constexpr size_t kSaveKeyAt[3] = {0, 3, 9};
inline constexpr size_t kSaveCheckAt = 2;
inline constexpr size_t kSaveTextFormAt = 6;
inline constexpr size_t kSaveZeroAt = 8;
// How many bytes may follow the end marker of a file that still loads.
inline constexpr int kSaveTrailingSlack = 200;

// The snapshot's parts, for one walk.
SaveParts PartsOf(SaveSnapshot& snapshot);

// The whole plain file of a snapshot, header bytes 0 to 19 still zero:
// measured first, then written into one buffer of its exact size. Sets the
// snapshot's save-exists value.
std::vector<uint8_t> LayOutSaveFile(SaveSnapshot& snapshot);

// Draws the key from the clock, scrambles the body of a laid-out file with
// it, stores the check byte and fills the header.
void ScrambleSaveFile(std::vector<uint8_t>& file, const std::string& pathForMessages);

// Renames a refused save to its path followed by `suffix`, with one more
// "x" while that name is taken; never replaces a file. Answers the new full
// path, or empty when the file could not be moved.
std::string RenameRefusedSave(const std::string& path, const std::string& suffix);

// The free bytes on the volume of a path; the default asks the disk, and
// tests put their own in.
class SaveFreeSpaceProbe {
 public:
  virtual ~SaveFreeSpaceProbe() = default;
  virtual long long FreeBytes(const std::string& path);
};
SaveFreeSpaceProbe& CurrentSaveFreeSpaceProbe();
// Installs the probe (null puts the disk's back); the caller keeps it alive
// while it is installed.
void SetSaveFreeSpaceProbe(SaveFreeSpaceProbe* probe);

}  // namespace narv
