#include "platform/text/char_bytes.h"

#include "platform/dx_text.h"

namespace narv::platform {

int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return -1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return -1;
}

}  // namespace narv::platform

int DxGetCharBytes(int cp, const char* p) noexcept {
  if (!p) return -1;
  const auto b = static_cast<unsigned char>(*p);
  switch (cp) {
    case 0:  // the system code page is UTF-8 here
    case 65001:
      return narv::platform::Utf8Length(b);
    case 932:  // Shift_JIS: lead bytes of the two double-byte ranges
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE ? 2 : 1;
    case 1252:
      return 1;
    default:
      return -1;
  }
}
