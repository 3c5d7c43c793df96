#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "catalogue/message_catalogue.h"

namespace narv {
namespace {

// The C library's length modifier of int64_t ("l" or "ll"), taken from its
// own PRId64 so that "%I64d" reads exactly an int64_t argument.
constexpr std::string_view kInt64Modifier{PRId64, sizeof(PRId64) - 2};
static_assert(std::is_same_v<std::int32_t, int>, "I32 conversions need no modifier");

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Rewrites the Windows length prefixes I64 and I32 of every conversion into
// their C library forms; everything else is copied unchanged.
std::string ToStandardConversions(const char* format) {
  std::string out;
  out.reserve(std::strlen(format) + 8);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    out += *p++;
    if (*p == '%') {
      out += *p++;
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) out += *p++;
    while (*p == '*' || IsDigit(*p)) out += *p++;
    if (*p == '.') {
      out += *p++;
      while (*p == '*' || IsDigit(*p)) out += *p++;
    }
    if (std::strncmp(p, "I64", 3) == 0) {
      out += kInt64Modifier;
      p += 3;
    } else if (std::strncmp(p, "I32", 3) == 0) {
      p += 3;  // int32_t is the C library's plain int
    }
  }
  return out;
}

}  // namespace

std::string FormatMessageTextV(const char* format, va_list args) {
  if (!format) return {};
  const std::string standard = ToStandardConversions(format);
  format = standard.c_str();
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string FormatMessageText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatMessageTextV(format, args);
  va_end(args);
  return out;
}

}  // namespace narv
