/*
 * Converts text between UTF-8, UTF-16 and code pages through the platform services, and measures,
 * encodes and edits byte strings. Each pointer-returning helper writes its result into the next
 * slot of its own ring, so results of different helpers never displace each other. The scans over
 * C strings stop at the first zero byte, so text behind an embedded zero is not seen.
 */
#include "data/text_helpers.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/services.h"

namespace narv {
namespace {

// Hands out ten slots in turn. A slot keeps its old content until the helper overwrites it, so a
// helper must assign or clear the slot it gets.
template <class S>
struct Ring {
  std::array<S, 10> slots;
  // Starting at 9 makes the first call return slot 0; the eleventh call returns slot 0 again and
  // ends the life of the first result.
  int last = 9;
  S& Next() {
    last = (last + 1) % 10;
    return slots[last];
  }
};

// Each helper names its own tag type, so each gets its own ring per thread.
template <class Tag, class S>
S& NextSlot() {
  // One ring exists per tag, slot type and thread, so no lock is needed. Two helpers sharing a tag
  // and slot type would use up each other's slots.
  thread_local Ring<S> ring;
  return ring.Next();
}

std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// Counts units up to the zero by hand; the view borrows the caller's text and owns nothing.
std::u16string_view View(const char16_t* s) {
  if (!s) return {};
  size_t n = 0;
  while (s[n]) ++n;
  return {s, n};
}

struct Utf8ToWideTag {};
struct WideToUtf8Tag {};
struct WideToCodePageTag {};
struct CodePageToUtf8Tag {};
struct Utf8ToCodePageTag {};
struct KeepEscapesTag {};
struct IntToTextTag {};

}  // namespace

// Takes the digits behind the first dot: "Japanese_Japan.932" gives 932, while "ja" has no digits
// and gives 0.
int CodePageOfLocale(const char* localeName) {
  if (!localeName) return 0;
  const char* dot = std::strchr(localeName, '.');
  const char* p = dot ? dot + 1 : localeName;
  int cp = 0;
  bool any = false;
  // The bound stops after six digits at the latest, so a long run of digits cannot overflow the
  // int.
  while (*p >= '0' && *p <= '9' && cp < 100000) {
    cp = cp * 10 + (*p++ - '0');
    any = true;
  }
  return any ? cp : 0;
}

const char16_t* Utf8ToWide(const char* text) {
  std::u16string& slot = NextSlot<Utf8ToWideTag, std::u16string>();
  slot = SvcToWide(65001, View(text));
  return slot.c_str();
}

const char* WideToUtf8(const char16_t* text) {
  std::string& slot = NextSlot<WideToUtf8Tag, std::string>();
  slot = SvcFromWide(65001, View(text));
  return slot.c_str();
}

const char* WideToCodePage(const char* localeName, const char16_t* text) {
  std::u16string_view w = View(text);
  // Only the view is shortened; the caller's text stays as it is. A text that is nothing but the
  // mark is kept.
  if (w.size() >= 2 && (w[0] == 0xFEFF || w[0] == 0xFFFE)) w.remove_prefix(1);
  std::string& slot = NextSlot<WideToCodePageTag, std::string>();
  slot = SvcFromWide(CodePageOfLocale(localeName), w);
  return slot.c_str();
}

// The result is returned by value, so unlike the pointer helpers the caller gets its own copy and
// later calls cannot change it.
std::string CodePageToUtf8(const char* text, const char* localeName, int* byteCount) {
  std::string& slot = NextSlot<CodePageToUtf8Tag, std::string>();
  const std::string_view in = View(text);
  if (in.empty()) {
    slot.clear();
  } else {
    slot.clear();
    SvcCodePageToUtf8(CodePageOfLocale(localeName), in, true, &slot, nullptr);
  }
  // The size in bytes, without a terminating zero.
  if (byteCount) *byteCount = static_cast<int>(slot.size());
  return slot;
}

const char* Utf8ToCodePage(const char* text, const char* localeName) {
  std::string& slot = NextSlot<Utf8ToCodePageTag, std::string>();
  // UTF-16 is the go-between: the text is decoded from UTF-8 first and then encoded for the
  // locale's code page.
  slot = SvcFromWide(CodePageOfLocale(localeName), SvcToWide(65001, View(text)));
  return slot.c_str();
}

// Splits the text into escapes and the runs between them. For the bytes 41 01 03 78 79 42, the 41
// is converted, the four bytes from 01 to 79 are copied, and the 42 is converted at the end.
std::string CodePageToUtf8KeepEscapes(const char* text, const char* localeName) {
  std::string& slot = NextSlot<KeepEscapesTag, std::string>();
  const std::string_view in = View(text);
  if (in.find('\x01') == std::string_view::npos) {
    slot = CodePageToUtf8(text, localeName);
    return slot;
  }
  slot.clear();
  // Collects a whole run before converting, because a multi-byte character converted one byte at a
  // time would be lost.
  std::string pending;
  size_t i = 0;
  while (i < in.size()) {
    if (in[i] != '\x01') {
      pending += in[i++];
      continue;
    }
    // The run before an escape has to be written first to keep the text in order.
    if (!pending.empty()) {
      slot += CodePageToUtf8(pending.c_str(), localeName);
      pending.clear();
    }
    // A marker that is the very last byte counts as length 0, so only the marker itself is copied.
    const auto len = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0u;
    if (len >= 16) {  // not an escape this system writes: convert the whole text
      // The assignment discards the parts gathered so far, so nothing appears twice.
      slot = CodePageToUtf8(text, localeName);
      return slot;
    }
    // The escape's own bytes, never more than the text holds.
    const size_t n = std::min<size_t>(len + 1, in.size() - i);
    slot.append(in.substr(i, n == 0 ? 1 : n));
    i += n == 0 ? 1 : n;
  }
  if (!pending.empty()) slot += CodePageToUtf8(pending.c_str(), localeName);
  return slot;
}

// Derives the number of trail bytes from the lead byte and then checks each of them. E3 81
// followed by the end fails, since the zero is no trail byte. Null is invalid, but an empty text
// is valid.
bool IsValidUtf8(const char* text) {
  if (!text) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int trail;
    if (*p < 0x80) trail = 0;
    else if ((*p & 0xE0) == 0xC0) trail = 1;
    else if ((*p & 0xF0) == 0xE0) trail = 2;
    else if ((*p & 0xF8) == 0xF0) trail = 3;
    else return false;
    ++p;
    for (int k = 0; k < trail; ++k, ++p) {
      if ((*p & 0xC0) != 0x80) return false;  // the terminating zero fails here too
    }
  }
  return true;
}

// Sums cell widths by lead byte alone, without checking the trail bytes. "A" followed by a
// hiragana letter gives 1 + 2 = 3.
int Utf8DisplayWidth(const char* text) {
  if (!text) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int width = 0;
  while (*p) {
    const unsigned b = *p;
    int len = 1, w = 0;
    if (b >= 0x20 && b <= 0x7E) {
      w = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2, w = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, w = 2;
      // Half-width katakana U+FF66..U+FFDF (EF BD A6-BF, EF BE 80-BF, EF BF 80-9F).
      if (b == 0xEF && p[1]) {
        // p[1] is known not to be zero here, so reading p[2] reaches the terminating zero at
        // worst.
        const unsigned b1 = p[1], b2 = p[2];
        // EF BD B1, a half-width katakana letter, falls into the first range and gets width 1.
        if ((b1 == 0xBD && b2 >= 0xA6 && b2 <= 0xBF) || (b1 == 0xBE && b2 >= 0x80 && b2 <= 0xBF) ||
            (b1 == 0xBF && b2 >= 0x80 && b2 <= 0x9F)) {
          w = 1;
        }
      }
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, w = 2;
    }
    width += w;
    // A character cut off by the end counts whole; nothing past the zero is read.
    for (int k = 0; k < len && *p; ++k) ++p;
  }
  return width;
}

std::string Base64Encode(const void* bytes, size_t count) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string out;
  if (!p) return out;
  // Rounds up to whole groups: 4 bytes need 2 groups, which is 8 characters.
  out.reserve((count + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    // Packs three bytes into 24 bits and cuts them into four 6-bit indices: "Man" is 4D616E,
    // giving 19, 22, 5 and 46, which is "TWFu".
    const uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left over fills two characters and two pads: "M" becomes "TQ==".
  if (count - i == 1) {
    const uint32_t v = p[i] << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (count - i == 2) {
    // Two bytes left over fill three characters and one pad: "Ma" becomes "TWE=".
    const uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string UrlEncode(const char* text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* s = text ? text : ""; *s; ++s) {
    // Unsigned, so that bytes from 0x80 up give hex indices of 0 to 15. The two bytes C3 A9 become
    // "%C3%A9".
    const auto c = static_cast<unsigned char>(*s);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("&*-.=_", c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

const char* IntToText(int32_t value) {
  std::string& slot = NextSlot<IntToTextTag, std::string>();
  slot.resize(256);
  const int n = std::snprintf(slot.data(), slot.size(), "%d", static_cast<int>(value));
  // Cuts the buffer back to the characters written, so the slot's size matches its text.
  slot.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return slot.c_str();
}

std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
  // An empty search text would match at every position without moving `from` on, and the loop
  // would not end.
  if (search.empty()) return text;
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(search, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += replacement;
    // Continuing behind the match keeps replacements from being searched: "aaa" with "aa" replaced
    // by "b" gives "ba".
    from = at + search.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace narv
