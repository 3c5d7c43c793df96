// Conversion between UTF-16 and the code pages of game data. UTF-8 is done
// by hand; the Windows code pages go through iconv with one pair of
// converters per thread and code page.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/files/utf8.h"
#include "platform/services_files.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code page 0 counts as UTF-8 just as 65001 does, so neither reaches iconv.
bool IsUtf8(int cp) { return cp == 0 || cp == 65001; }

// Null marks a code page as unsupported, and both ConvertersFor and SvcIsSupportedCodePage go by
// that. A page added here can be converted at once, but a locale selects it only when
// CodePageOfCodeset lists its names too.
const char* IconvName(int cp) {
  switch (cp) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1252: return "CP1252";
    default: return nullptr;
  }
}

// The five bytes CP1252 leaves undefined map to the C1 controls of the same
// value, as Windows does; iconv refuses them.
bool Cp1252Undefined(unsigned b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// iconv_open reports failure as -1 cast to iconv_t, not as null, so the same value can stand for
// "not open".
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Owns its descriptors. The destructor closes just those that were opened, so a set in which one
// iconv_open failed still releases the others.
struct Converters {
  iconv_t toWide = kNoConverter;
  iconv_t fromWide = kNoConverter;
  iconv_t toUtf8 = kNoConverter;
  ~Converters() {
    for (iconv_t c : {toWide, fromWide, toUtf8}) {
      if (c != kNoConverter) iconv_close(c);
    }
  }
};

// A descriptor carries conversion state from call to call, so threads must not use one at the same
// time; hence a map for each thread. The map owns the result, which must not be closed by the
// caller or passed to another thread. Null means an unsupported page or a failed iconv_open; the
// slot then stays empty and the next call tries again.
Converters* ConvertersFor(int cp) {
  thread_local std::map<int, std::unique_ptr<Converters>> perThread;
  auto& slot = perThread[cp];
  if (!slot) {
    const char* name = IconvName(cp);
    if (!name) return nullptr;
    auto c = std::make_unique<Converters>();
    // The byte order is named because plain "UTF-16" may add or expect a byte order mark.
    // AppendUtf16Le and SvcFromWide handle the bytes low first to match.
    c->toWide = iconv_open("UTF-16LE", name);
    c->fromWide = iconv_open(name, "UTF-16LE");
    c->toUtf8 = iconv_open("UTF-8", name);
    if (c->toWide == kNoConverter || c->fromWide == kNoConverter || c->toUtf8 == kNoConverter) return nullptr;
    slot = std::move(c);
  }
  return slot.get();
}

// Joins each pair low byte first, whatever the machine's own order: 0x42 0x30 gives U+3042. An odd
// byte at the end is ignored.
void AppendUtf16Le(std::u16string& out, const char* bytes, size_t n) {
  for (size_t i = 0; i + 1 < n; i += 2) {
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint32_t c;
    const int len = narv::platform::DecodeUtf8(s, i, &c);
    if (len < 0) {  // one replacement for the malformed run
      out += kReplacement;
      i += static_cast<size_t>(-len);
      continue;
    }
    // Above U+FFFF a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600; its upper bits,
    // 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (c >> 10));
      out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += static_cast<size_t>(len);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    // Only a high surrogate directly followed by a low one is a pair: 0xD83D 0xDE00 gives 0x10000
    // + 0xF400 + 0x200 = U+1F600. A surrogate on its own becomes U+FFFD below, since UTF-8 cannot
    // carry it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    narv::platform::AppendUtf8(out, c);
  }
  return out;
}

// The code set a locale name gives: "ja_JP.SJIS@euro" gives "SJIS".
std::string CodesetOfName(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (!dot) return {};
  std::string set = dot + 1;
  return set.substr(0, set.find('@'));
}

// The platform's code set: the locale's own when the system has it, else
// the one the locale's name gives.
std::string PlatformCodeset() {
  // The empty name makes newlocale read the environment; it answers null when the locale named
  // there is not installed. The set is copied before freelocale, as its text may belong to the
  // locale.
  if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    std::string set = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return set;
  }
  // In the order of precedence POSIX gives them. The first one that is not empty decides, even
  // when it names no code set: "ja_JP" gives an empty string, which CodePageOfCodeset turns into
  // UTF-8.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return CodesetOfName(v);
  }
  return {};
}

// Case, dashes and underscores are dropped before the lookup, so "Shift_JIS" and "shift-jis" both
// become "SHIFTJIS" and give 932. The names in the table must therefore be in capitals without
// either sign. Unlisted and empty names give UTF-8.
int CodePageOfCodeset(const std::string& codeset) {
  std::string key;
  for (char c : codeset) {
    if (c != '-' && c != '_') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  static const struct {
    const char* name;
    int cp;
  } kSets[] = {
      {"SHIFTJIS", 932}, {"SJIS", 932},       {"CP932", 932},     {"WINDOWS31J", 932}, {"MSKANJI", 932},
      {"GBK", 936},      {"GB2312", 936},     {"EUCCN", 936},     {"CP936", 936},      {"EUCKR", 949},
      {"UHC", 949},      {"CP949", 949},      {"BIG5", 950},      {"BIG5HKSCS", 950},  {"CP950", 950},
      {"CP1252", 1252},  {"WINDOWS1252", 1252}, {"ISO88591", 1252},
  };
  for (const auto& s : kSets) {
    if (key == s.name) return s.cp;
  }
  return 65001;
}

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// UTF-8 as it stands, each malformed run replaced as the UTF-16 decoding
// replaces it. Answers the bytes taken.
size_t CheckedUtf8(std::string_view s, bool last, std::string& out) {
  size_t i = 0, run = 0;  // bytes from `run` to `i` are whole characters not yet appended
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    uint32_t c;
    const int len = narv::platform::DecodeUtf8(s, i, &c);
    if (len > 0) {
      i += static_cast<size_t>(len);
      continue;
    }
    // The whole characters before the bad run go out first, also when the run is held back for the
    // next piece; the answer then points at the start of that run.
    out.append(s.data() + run, i - run);
    // A sequence the end cut short may go on in the next piece.
    if (!last && i + static_cast<size_t>(-len) == s.size()) return i;
    out.append(kReplacementUtf8, 3);
    i += static_cast<size_t>(-len);
    run = i;
  }
  out.append(s.data() + run, i - run);
  return i;
}

}  // namespace

// Appends to `out`, keeping what it already holds. Unless `last` is set, a character cut off by
// the end is left unconverted and not counted in `used`, so the caller must put the bytes from
// there on in front of the next piece. On an exception `out` gets its old length back and `used`
// is 0.
bool SvcCodePageToUtf8(int cp, std::string_view text, bool last, std::string* out, size_t* used) noexcept {
  if (used) *used = 0;
  if (!out) return false;
  const size_t start = out->size();
  try {
    if (IsUtf8(cp)) {
      const size_t n = CheckedUtf8(text, last, *out);
      if (used) *used = n;
      return true;
    }
    Converters* c = ConvertersFor(cp);
    if (!c) return false;
    // A call without buffers puts the descriptor back in its initial state; it is reused, and an
    // earlier text may have ended badly.
    iconv(c->toUtf8, nullptr, nullptr, nullptr, nullptr);
    // Converted straight into the result, which grows by what is left.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t fill = out->size();
    bool full = true;
    while (inLeft > 0) {
      // Room for what is left, or at least for one replaced character.
      if (full || out->size() - fill < 16) out->resize(fill + std::max<size_t>(inLeft + inLeft / 2, 64));
      // Taken anew on each pass, because a resize may have moved the string's storage.
      char* o = out->data() + fill;
      size_t oLeft = out->size() - fill;
      const size_t r = iconv(c->toUtf8, &in, &inLeft, &o, &oLeft);
      const int error = r == static_cast<size_t>(-1) ? errno : 0;
      // iconv moves its pointers and counts even when it fails, so the output written before the
      // error is kept.
      fill = out->size() - oLeft;
      full = error == E2BIG;
      if (error == 0 || full) continue;
      if (error == EINVAL && !last) break;  // the next piece completes it
      // What remains is an invalid sequence or, in the last piece, a cut one; `in` points at its
      // first byte.
      const auto b = static_cast<unsigned char>(*in);
      if (out->size() - fill < 16) out->resize(fill + 64);
      if (cp == 1252 && Cp1252Undefined(b)) {  // U+0080..U+009F in two bytes
        (*out)[fill++] = static_cast<char>(0xC2);
        (*out)[fill++] = static_cast<char>(b);
      } else {
        std::memcpy(out->data() + fill, kReplacementUtf8, 3);
        fill += 3;
      }
      if (error == EINVAL) {  // a lead byte cut off by the end
        inLeft = 0;
        break;
      }
      // Only one byte is skipped, so the byte after a bad lead byte gets its own chance to be read
      // as a character.
      ++in;
      --inLeft;
      iconv(c->toUtf8, nullptr, nullptr, nullptr, nullptr);
    }
    // Cuts off the room that was made but not filled.
    out->resize(fill);
    if (used) *used = text.size() - inLeft;
    return true;
  } catch (...) {
    out->resize(start);
    if (used) *used = 0;
    return false;
  }
}

bool SvcIsSupportedCodePage(int cp) noexcept { return IsUtf8(cp) || IconvName(cp) != nullptr; }

int SvcLocaleCodePage() noexcept {
  try {
    return CodePageOfCodeset(PlatformCodeset());
  } catch (...) {
    return 65001;
  }
}

// Takes the text as complete: a character cut off by the end becomes one replacement and is not
// held back. An empty result can also mean an unsupported page or an exception.
std::u16string SvcToWide(int cp, std::string_view text) noexcept {
  try {
    if (IsUtf8(cp)) return Utf8ToUtf16(text);
    Converters* c = ConvertersFor(cp);
    if (!c) return {};
    iconv(c->toWide, nullptr, nullptr, nullptr, nullptr);
    std::u16string out;
    char buf[1024];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
      char* o = buf;
      size_t oLeft = sizeof buf;
      const size_t r = iconv(c->toWide, &in, &inLeft, &o, &oLeft);
      // Added before the error is looked at, so that a replacement lands after the text converted
      // ahead of it.
      AppendUtf16Le(out, buf, sizeof buf - oLeft);
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      const auto b = static_cast<unsigned char>(*in);
      out += (cp == 1252 && Cp1252Undefined(b)) ? static_cast<char16_t>(b) : kReplacement;
      if (errno == EINVAL) break;  // a lead byte cut off by the end
      ++in;
      --inLeft;
      iconv(c->toWide, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  } catch (...) {
    return {};
  }
}

// The reverse of SvcToWide. A character the code page lacks becomes '?', and the result is also
// empty for an unsupported page or an exception.
std::string SvcFromWide(int cp, std::u16string_view text) noexcept {
  try {
    if (IsUtf8(cp)) return Utf16ToUtf8(text);
    Converters* c = ConvertersFor(cp);
    if (!c) return {};
    iconv(c->fromWide, nullptr, nullptr, nullptr, nullptr);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    std::string out;
    char buf[1024];
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
      char* o = buf;
      size_t oLeft = sizeof buf;
      const size_t r = iconv(c->fromWide, &in, &inLeft, &o, &oLeft);
      out.append(buf, sizeof buf - oLeft);
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // The unit iconv stopped at, put together from its two bytes.
      const char16_t u = inLeft >= 2 ? static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                                             (static_cast<unsigned char>(in[1]) << 8))
                                     : 0;
      size_t skip = 2;
      // A surrogate pair is one character, so 0xD83D 0xDE00 gives one '?' and not two.
      if (u >= 0xD800 && u <= 0xDBFF && inLeft >= 4) skip = 4;
      // U+0081 goes back to the byte 0x81, so the bytes SvcToWide passes through survive the round
      // trip.
      out += (cp == 1252 && u < 0x100 && Cp1252Undefined(u)) ? static_cast<char>(u) : '?';
      if (inLeft < skip) break;
      in += skip;
      inLeft -= skip;
      iconv(c->fromWide, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  } catch (...) {
    return {};
  }
}
