// Text conversion and encoding helpers. Text inside the system is UTF-8;
// UTF-16 and the code pages of game data appear at the edges.
//
// The helpers that answer a pointer keep their results in a ring of ten
// slots per helper and per thread: a result stays valid until the same
// helper has been called ten more times on the same thread, so a converted
// text can be passed straight on without the caller managing memory. A null
// input counts as an empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace narv {

// The code page a locale name gives: the number after its first "." (or at
// its start when it has none), 0 (the system's default, UTF-8) otherwise.
int CodePageOfLocale(const char* localeName);

const char16_t* Utf8ToWide(const char* text);
const char* WideToUtf8(const char16_t* text);
// A leading byte-order mark (0xFEFF or 0xFFFE) of a text of two or more
// units is dropped.
const char* WideToCodePage(const char* localeName, const char16_t* text);
std::string CodePageToUtf8(const char* text, const char* localeName, int* byteCount = nullptr);
const char* Utf8ToCodePage(const char* text, const char* localeName);
// For texts that already hold control escapes (0x01, a length byte L below
// 16, then L - 1 argument bytes): the escapes pass through unchanged and the
// text around them is converted.
std::string CodePageToUtf8KeepEscapes(const char* text, const char* localeName);

// Well-formed lead and trail bytes up to the terminating zero (overlong forms
// and surrogates are not refused).
bool IsValidUtf8(const char* text);
// Width in half-width cells: ASCII and half-width katakana 1, other
// characters 2, control bytes and stray bytes 0.
int Utf8DisplayWidth(const char* text);

std::string Base64Encode(const void* bytes, size_t count);
// Letters, digits and "&*-.=_" stay, a space becomes "+", every other byte
// "%XX" (so a whole query keeps its structure).
std::string UrlEncode(const char* text);
const char* IntToText(int32_t value);
// Each occurrence is replaced and the search goes on after the replacement;
// an empty search text changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement);

}  // namespace narv
