#include "data/path_helpers.h"

#include <algorithm>
#include <string_view>

#include "catalogue/message_catalogue.h"
#include "data/text_helpers.h"

#include "platform/dx.h"
#include "platform/services.h"
#include "platform/services_write.h"

namespace narv {
namespace {

constexpr const char* kErrorLogName = "Game_ErrorLog.txt";
constexpr const char* kDownloadFolderName = "_NetDownloadData";

std::string Slashed(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool SameFolder(const std::string& a, const std::string& b) {
  const std::string x = WithoutTrailingSlash(Slashed(a)), y = WithoutTrailingSlash(Slashed(b));
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(p) == lower(q);
  });
}

bool AppendTo(const std::string& file, const std::string& bytes, int mode) {
  const intptr_t f = SvcOpenWriteFile(file.c_str(), mode);
  if (f <= 0) return false;
  const bool ok = SvcWriteFile(f, bytes.data(), static_cast<int64_t>(bytes.size())) ==
                  static_cast<int64_t>(bytes.size());
  return SvcCloseFile(f) == 0 && ok;
}

// Cuts a log past its bound down to its newest half, from a whole report on.
// The kept part replaces the log in one step: a failure leaves the old log.
void HoldErrorLogWithinBound(const std::string& file) {
  int64_t size = 0;
  const uintptr_t f = DxFileOpenRead(file.c_str(), &size);
  if (f == 0) return;
  if (size <= kErrorLogLimitBytes) {
    DxFileCloseRead(f);
    return;
  }
  std::string log(static_cast<size_t>(size), '\0');
  const int64_t got = DxFileRead(log.data(), size, f);
  DxFileCloseRead(f);
  if (got != size) return;
  const size_t cut = NewestHalfStart(log, "\n--------------------\r\n");
  SvcWriteFileAtomic(file.c_str(), log.data() + cut, log.size() - cut);
}

}  // namespace

size_t NewestHalfStart(std::string_view log, std::string_view entryEnd) {
  const size_t half = log.size() / 2;
  // The line that holds an entry's end ends that entry; without one, a line
  // end will do.
  size_t at = log.find(entryEnd, half == 0 ? 0 : half - 1);
  at = at == std::string_view::npos ? log.find('\n', half) : log.find('\n', at + 1);
  return at == std::string_view::npos ? log.size() : at + 1;
}

bool WriteTextFile(const std::string& text, const char* path) {
  const std::string onDisk = ReplaceAll(text, "\n", "\r\n");
  if (path && *path && SvcWriteFileAtomic(path, onDisk.data(), onDisk.size())) return true;
  const std::string shown = std::string(path ? path : "").substr(0, 511);
  const std::string message =
      FormatMessageText(LocalizeMessage("%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"), shown.c_str());
  SvcMessageBox(nullptr, message.c_str(), LocalizeMessage("書き込みエラー"), kSvcButtonsOk);
  return false;
}

std::string GetExeFolder() {
  std::string folder = SvcExeFolder();
  // An unknown folder stays empty rather than becoming the root "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string JoinGamePath(const std::string& base, const std::string& rel) {
  size_t skip = 0;
  while (skip < rel.size() && (rel[skip] == '/' || rel[skip] == '\\')) ++skip;
  if (base.empty()) return rel.substr(skip);
  std::string out = base;
  if (out.back() != '/' && out.back() != '\\') out += '/';
  out.append(rel, skip, std::string::npos);
  return out;
}

std::string CreateFolderPath(const std::string& path, const std::string& baseFolder) {
  std::string rest = ReplaceAll(Slashed(path), "..", "");
  std::string base = baseFolder;
  for (size_t at; (at = base.find("//")) != std::string::npos;) base.erase(at, 1);
  if (rest.size() <= 1) return rest;
  // The folders are made from the base as text; the current folder is
  // never changed, since other threads rely on it.
  std::string folder = base;
  size_t cut;
  while ((cut = rest.find('/')) != std::string::npos) {
    folder = JoinGamePath(folder, rest.substr(0, cut)) + "/";
    SvcCreateDirectory(folder.c_str());
    rest.erase(0, cut + 1);
  }
  return rest;
}

bool IsSafeRelativePath(const char* path, int strict) {
  if (!path) return false;
  const std::string p = path;
  if (!p.empty() && (p[0] == '/' || p[0] == '\\')) return false;
  if (p == ".." || p.find("..", 1) != std::string::npos) return false;
  if (p.find_first_of(":%") != std::string::npos) return false;
  if (p.find("./") != std::string::npos || p.find(".\\") != std::string::npos) return false;
  if (strict >= 1 && (p.find("../") != std::string::npos || p.find("..\\") != std::string::npos)) return false;
  return SvcPathStaysInside(GetExeFolder().c_str(), path);
}

bool AppendErrorLog(const std::string& text) {
  // The log is a text file: every line feed is written as CR LF.
  std::string entry = ReplaceAll(text, "\n", "\r\n") + "\r\n";
  const std::string file = GetExeFolder() + kErrorLogName;
  if (AppendTo(file, entry, kSvcWriteAppend)) {
    HoldErrorLogWithinBound(file);
    return true;
  }
  SvcDeleteFile(file.c_str());
  AppendTo(file, entry, kSvcWriteTruncate);
  return false;
}

bool CopyTextToClipboard(const std::string& utf8) {
  if (utf8.empty()) return false;
  return SvcSetClipboardText(utf8.c_str());
}

bool MoveFolderContents(const std::string& source, const std::string& destination) {
  if (source.empty() || destination.empty()) return false;
  if (!SvcIsDirectory(source.c_str()) || SameFolder(source, destination)) return false;
  if (!SvcCreateDirectory(destination.c_str())) return false;
  DxFileInfo info;
  const intptr_t search = DxFileFindFirst(JoinGamePath(source, "*").c_str(), &info);
  if (search == -1) return true;
  bool ok = true;
  for (int more = 0; ok && more == 0; more = DxFileFindNext(search, &info)) {
    if (info.name.empty() || info.name[0] == '.') continue;
    const std::string from = JoinGamePath(source, info.name);
    const std::string to = JoinGamePath(destination, info.name);
    // Links are never followed: one in the download folder stays there, and
    // a linked folder in the destination could lead out of the game folder.
    if (SvcIsSymbolicLink(from.c_str())) continue;
    if (info.directory) {
      if (SvcIsSymbolicLink(to.c_str())) {
        ok = false;
      } else {
        ok = MoveFolderContents(from, to);
        if (ok) SvcRemoveDirectory(from.c_str());
      }
    } else {
      ok = SvcRenameFile(from.c_str(), to.c_str(), true);
    }
  }
  DxFileFindClose(search);
  return ok;
}

bool MergeNetDownloadFolder(const std::string& dataFolderPath) {
  const std::string data = WithoutTrailingSlash(Slashed(dataFolderPath));
  const std::string downloads = JoinGamePath(data, kDownloadFolderName);
  if (!SvcIsDirectory(downloads.c_str()) || SvcIsSymbolicLink(downloads.c_str())) return true;
  const bool ok = MoveFolderContents(downloads, data);
  // Fails quietly while dot-files or unmoved files remain; the next start
  // tries again.
  SvcRemoveDirectory(downloads.c_str());
  return ok;
}

}  // namespace narv
