// File, folder and code-page services. Paths follow the rules of dx_files.h:
// UTF-8, "\\" or "/", resolved case-insensitively where they do not exist as
// written. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code-page conversion. Code page 0 and 65001 are UTF-8; 932, 936, 949, 950
// and 1252 are the Windows code pages. A malformed byte becomes U+FFFD, a
// character the code page lacks becomes "?". An unknown code page gives an
// empty result.
std::u16string SvcToWide(int cp, std::string_view text) noexcept;
std::string SvcFromWide(int cp, std::u16string_view text) noexcept;
bool SvcIsSupportedCodePage(int cp) noexcept;
// The code page of the platform's locale (the code set of LC_ALL, LC_CTYPE
// or LANG, as the desktop's editors read text files): 932, 936, 949, 950 or
// 1252 for those code sets, 65001 for UTF-8 and for any code set without a
// converter here (the C locale included). A locale the system has not
// installed still answers the code set its name gives.
int SvcLocaleCodePage() noexcept;
// Appends `text` of code page `cp` to *out as UTF-8, in one pass and with the
// characters SvcFromWide(65001, SvcToWide(cp, text)) gives. Unless `last`, a
// character cut off by the end of `text` is left for the next call: *used
// says how many bytes were taken. False (nothing appended) for an unknown
// code page.
bool SvcCodePageToUtf8(int cp, std::string_view text, bool last, std::string* out, size_t* used) noexcept;

// The path as it exists on disk (every component matched without regard to
// case), or, when its last component does not exist, the resolved folder
// followed by that component as written. Empty when the folder is missing.
std::string SvcResolvePath(const char* path) noexcept;

bool SvcPathExists(const char* path) noexcept;
bool SvcIsDirectory(const char* path) noexcept;     // follows links
bool SvcIsSymbolicLink(const char* path) noexcept;  // the entry itself
// True when the folder exists afterwards (an existing one is no error).
bool SvcCreateDirectory(const char* path) noexcept;
bool SvcRemoveDirectory(const char* path) noexcept;  // empty folders only
bool SvcDeleteFile(const char* path) noexcept;
// Moves a file or folder entry; with replace, an existing file of the
// destination's name is replaced (the entry, never what a link points to).
bool SvcRenameFile(const char* from, const char* to, bool replace) noexcept;
// Copies a regular file's bytes to `to`; with overwrite an existing file of
// that name is replaced, otherwise the copy fails. The destination appears
// whole or not at all, and a link in either place is never followed out.
bool SvcCopyFile(const char* from, const char* to, bool overwrite) noexcept;

// Whether `relPath`, joined to `folder` as text, stays inside that folder
// once every symbolic link on the way is followed. Components that do not
// exist yet count as plain names; a link that leads nowhere counts as
// outside.
bool SvcPathStaysInside(const char* folder, const char* relPath) noexcept;

// Plain writes. Open answers a handle above 0, or a negative status.
constexpr int kSvcWriteTruncate = 0;
constexpr int kSvcWriteAppend = 1;
intptr_t SvcOpenWriteFile(const char* path, int mode) noexcept;
int64_t SvcWriteFile(intptr_t f, const void* data, int64_t n) noexcept;  // bytes written, -1
int SvcFlushFile(intptr_t f) noexcept;
int SvcCloseFile(intptr_t f) noexcept;
