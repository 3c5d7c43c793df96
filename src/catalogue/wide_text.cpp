/*
 * Walks the bytes once: the decoder checks and measures the sequence at an index, and the loop
 * emits one or two UTF-16 units and advances by that length.
 */
#include "catalogue/wide_text.h"

#include <cstdint>

namespace narv::catalogue {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence at text[i]. Answers its length and sets `scalar`, or
// answers 0 when the bytes there are not a valid shortest-form sequence.
size_t DecodeOne(std::string_view text, size_t i, char32_t& scalar) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length;
  char32_t value;
  char32_t smallest;
  if (lead < 0x80) {
    scalar = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return 0;
  }
  // Must precede the loop, which reads text[i + k] unchecked; the caller keeps i below the size,
  // so the subtraction cannot wrap.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    if (!IsContinuation(byte)) return 0;
    value = (value << 6) | (byte & 0x3F);
  }
  // C0 80 decodes to 0, below 0x80, and is refused as overlong; ED A0 80 gives 0xD800, a
  // surrogate.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  scalar = value;
  return length;
}

}  // namespace

std::u16string WidenUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t scalar = 0;
    const size_t length = DecodeOne(text, i, scalar);
    if (length == 0) {
      out.push_back(kReplacement);
      // Steps one byte only, so E3 81 41 gives two replacements and keeps the "A".
      ++i;
      continue;
    }
    if (scalar >= 0x10000) {
      // U+1F600 leaves 0xF600, giving D83D and DE00.
      scalar -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(scalar));
    }
    i += length;
  }
  return out;
}

}  // namespace narv::catalogue
