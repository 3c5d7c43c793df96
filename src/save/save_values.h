// Single values read out of save files and written into them without
// loading the save into the running game. Every operation works on the
// save's cached snapshot; a write changes only the snapshot and marks its
// path, and FlushDeferredSaves writes the marked snapshots to their files.
#pragma once

#include <cstdint>
#include <string>

namespace narv {

// The value behind `id` in the save named by `slot` and `baseName`, read
// through the save's own variables and variable database. 0 (or the empty
// text) when the save cannot be read or the ID names a running event's own
// variables, which a save has no event for.
int32_t ReadSavedVariable(int32_t slot, int32_t id, const std::string& baseName);
// A negative slot answers the catalogue's text for a read below the first
// save, as the read value.
std::string ReadSavedString(int32_t slot, int32_t id, const std::string& baseName);

// Stores the value in the save's snapshot and marks the save for the next
// flush. A save that does not exist or cannot be read is built from
// nothing first, with its folders and an empty file made at once.
void WriteSavedVariable(int32_t slot, int32_t id, int32_t value, const std::string& baseName);
void WriteSavedString(int32_t slot, int32_t id, const std::string& value, const std::string& baseName);

// The save name the save commands take from a string variable: the
// backslash escape of prepared texts becomes a backslash, then every run of
// backslashes shrinks to one.
std::string FoldSaveNameBackslashes(std::string name);

}  // namespace narv
