// Folder and path helpers around the game folder. Paths are UTF-8 with "/"
// or "\\"; they are joined as text, never as file-system paths, so a game
// path can never replace the folder it is joined to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace narv {

// The game folder (it plays the executable's folder), ending in "/".
std::string GetExeFolder();

// `base` and `rel` joined as text; leading "/" and "\\" of `rel` are dropped,
// so the result always lies under `base`.
std::string JoinGamePath(const std::string& base, const std::string& rel);

// Creates every folder of `path` (relative to `baseFolder`) before its last
// component and answers that last component (the file name). ".." is taken
// out of the path first and "\\" counts as "/"; an existing folder is no
// error, and one that exists in another case is used as it is.
std::string CreateFolderPath(const std::string& path, const std::string& baseFolder);

// The rule every file path taken from game data must pass. Refused: a path
// that starts with "/" or "\\"; that holds ".." from its second character
// on, or is ".."; that holds ":" or "%"; that holds "./" or ".\\"; with
// `strict` 1 or more, "../" or "..\\"; and a path that leads out of the game
// folder through a symbolic link.
bool IsSafeRelativePath(const char* path, int strict);

// The size the error log is kept within. A log that grows past it keeps its
// newest half, cut where a report (or, without reports, a line) begins, so an
// event that fails every frame cannot fill the disk.
constexpr int64_t kErrorLogLimitBytes = int64_t{8} << 20;

// Where a log cut down to its newest half begins, so that it begins with a
// whole entry: after the line that holds the first `entryEnd` in the newer
// half, or, with none there, after the first line end in it; the log's size
// when neither is found.
size_t NewestHalfStart(std::string_view log, std::string_view entryEnd);

// Appends `text` and CR LF to "Game_ErrorLog.txt" in the game folder (line
// feeds inside the text become CR LF too), then holds the log within
// kErrorLogLimitBytes. When the log cannot be opened it is deleted and
// started again, and the answer is false.
bool AppendErrorLog(const std::string& text);

// Puts the text on the clipboard; false for an empty text or a clipboard
// that refuses it (callers go on either way).
bool CopyTextToClipboard(const std::string& utf8);

// Writes a text file in text mode (each line feed becomes CR LF), through a
// temporary file renamed over the target, so a failed write keeps the old
// file. On failure the user is told in a message box ("could not write") and
// the answer is false.
bool WriteTextFile(const std::string& text, const char* path);

// Moves every file and folder inside `source` into `destination`, files
// replacing files of the same name. Names starting with "." and symbolic
// links stay where they are, and nothing is moved into a folder that is a
// symbolic link. The first failure stops the move (what moved stays moved).
bool MoveFolderContents(const std::string& source, const std::string& destination);

// Moves what downloads left in "_NetDownloadData" inside the data folder into
// the data folder, then removes the emptied download folder. `dataFolderPath`
// is the game folder joined with the data folder name ("…/Data/"). True when
// there was nothing to move or everything moved.
bool MergeNetDownloadFolder(const std::string& dataFolderPath);

}  // namespace narv
