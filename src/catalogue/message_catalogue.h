#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace narv {

// Language of the system's own messages: 0 Japanese, 1 English; any other
// value selects no rows, so every lookup answers "<ERROR STRING>". The
// catalogue only reads it; start-up, the basic data and loaded saves set it.
extern int g_MessageLanguage;

// Puts g_MessageLanguage back to its value at program load (English).
void ResetMessageLanguage();

// Puts the whole catalogue back to its program-load state: the language,
// both lookup tables (unbuilt) and the calling thread's result ring. Texts
// handed out earlier become invalid. For tests.
void ResetMessageCatalogue();

// Looks a system message up by its Japanese text (UTF-8, exact bytes) and
// answers it in the current language as UTF-8. A found text lives in a ring
// of 30 slots of the calling thread: it stays valid until that thread has made
// 29 further successful lookups. A missing key answers the constant
// "<ERROR STRING>" and does not step the ring. Safe from any thread.
const char* LocalizeMessage(std::string_view key);

// The same lookup answered in UTF-16. A found text stays valid until a later
// call of LocalizeMessageW finds the language changed; copy or format it at
// once. A missing key answers the constant u"<ERROR STRING>".
const char16_t* LocalizeMessageW(std::string_view key);

// Fills the printf conversions of a catalogue text. Besides the standard
// forms it understands the Windows length prefixes: "%I64d", "%I64u",
// "%I64x", ... take an int64_t / uint64_t, "%I32d" ... an int32_t / uint32_t.
// Every catalogue text with conversions is filled through this, never
// through the C library's printf family directly.
std::string FormatMessageText(const char* format, ...);
std::string FormatMessageTextV(const char* format, va_list args);

}  // namespace narv
