// UTF-8 decoding and encoding shared by the path rules and the code pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace narv::platform {

// Decodes the character at s[i]. Answers its byte length, or minus the
// length of the malformed run there (a bad lead byte alone, or a lead byte
// with the trail bytes it got before the sequence broke). Overlong forms,
// surrogates and values past U+10FFFF are malformed.
inline int DecodeUtf8(std::string_view s, size_t i, uint32_t* c) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    *c = b;
    return 1;
  }
  int len = 0;
  uint32_t v = 0, min = 0;
  if (b >= 0xC2 && b <= 0xDF) len = 2, v = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) len = 3, v = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) len = 4, v = b & 0x07, min = 0x10000;
  if (len == 0) return -1;
  int k = 1;
  for (; k < len && i + k < s.size(); ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) break;
    v = (v << 6) | (t & 0x3F);
  }
  if (k < len) return -k;
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -len;
  *c = v;
  return len;
}

inline void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace narv::platform
