#include "message/control_escape.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace narv {
namespace {

constexpr int kDigitBase = 14;
constexpr char kEsc = '\x01';

using A = EscapeArg;
constexpr std::array<EscapeForm, 42> kForms = [] {
  std::array<EscapeForm, 42> f{};
  auto plain = [&](int id) { f[id] = {2, A::kNone, false}; };
  for (int id : {1, 5, 6, 9, 11, 14, 15, 16, 19, 20, 21, 23, 26, 27, 32, 34, 40, 41}) plain(id);
  f[kEscColor] = {6, A::kThreeDigits, true};
  f[kEscSpeed] = {6, A::kThreeDigits, true};
  for (int id : {3, 4, 24, 25, 29, 30, 35, 38, 39}) f[id] = {5, A::kTwoDigits, true};
  for (int id : {22, 31, 33, 36, 37}) f[id] = {5, A::kThreeDigits, false};
  f[kEscSpacing] = {3, A::kByte, false};
  f[kEscFontSlot] = {4, A::kByte, true};
  f[kEscSpace] = {4, A::kTwoDigits, false};
  return f;
}();

// Ids the older form (no length byte) knows.
constexpr bool IsLegacyId(int id) {
  switch (id) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 11: case 12: case 14: case 15:
    case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26:
    case 27: case 29: case 30: case 31: case 32:
      return true;
    default:
      return false;
  }
}

// Source forms of the three-byte escapes; nullptr for the others.
constexpr const char* SourceOfPlainEscape(int id) {
  switch (id) {
    case kEscBackslash: return "\\";
    case kEscE: return "\\E";
    case kEscN: return "\\N";
    case kEscRuby: return "\\r[";
    case kEscLeft: return "\\<";
    case kEscDot: return "\\.";
    case kEscBang: return "\\!";
    case kEscCaret: return "\\^";
    case kEscAlignLeft: return "<L>";
    case kEscAlignCenter: return "<C>";
    case kEscAlignRight: return "<R>";
    case kEscImage: return "\\img[";
    case kEscAPlus: return "\\A+";
    case kEscAMinus: return "\\A-";
    case kEscRight: return "\\>";
    case kEscImageS: return "\\imgS[";
    case kEscShadowOn: return "\\sh+";
    case kEscShadowOff: return "\\sh-";
    default: return nullptr;
  }
}

constexpr bool IsRemovedSixByteEscape(int id) {
  switch (id) {
    case 3: case 22: case 24: case 25: case 29: case 30: case 31: case 33: case 35: case 36:
      return true;
    default:
      return false;
  }
}

inline uint8_t At(std::string_view t, size_t i) { return static_cast<uint8_t>(t[i]); }

// The position just after the escape at i, or npos when its length byte
// runs past the end of the text.
size_t EscapeEnd(std::string_view t, size_t i) {
  if (i + 1 >= t.size()) return std::string_view::npos;
  const size_t end = i + At(t, i + 1) + 1;
  return end > t.size() ? std::string_view::npos : end;
}

// Walks ordinary text from i up to `stop`, stepping over escapes; answers the
// position of `stop` (or the end). Appends what it passes when `keep` is set.
size_t WalkTo(std::string_view t, size_t i, char stop, std::string* keep) {
  while (i < t.size()) {
    if (t[i] == kEsc) {
      const size_t end = EscapeEnd(t, i);
      if (end == std::string_view::npos) return t.size();
      i = end;
      continue;
    }
    if (t[i] == stop) return i;
    if (keep) keep->push_back(t[i]);
    ++i;
  }
  return i;
}

}  // namespace

EscapeForm EscapeFormOf(int id) {
  if (id < 0 || id >= static_cast<int>(kForms.size())) return {};
  return kForms[id];
}

void AppendEscape(std::string& out, int id, int v) {
  const EscapeForm f = EscapeFormOf(id);
  if (f.length == 0) return;
  out.push_back(kEsc);
  out.push_back(static_cast<char>(f.length));
  out.push_back(static_cast<char>(id));
  if (v < 0) v = 0;
  switch (f.arg) {
    case A::kNone:
      break;
    case A::kTwoDigits:
      out.push_back(static_cast<char>(v / 64 + kDigitBase));
      out.push_back(static_cast<char>(v % 64 + kDigitBase));
      break;
    case A::kThreeDigits:
      out.push_back(static_cast<char>(v / 4096 + kDigitBase));
      out.push_back(static_cast<char>(v / 64 % 64 + kDigitBase));
      out.push_back(static_cast<char>(v % 64 + kDigitBase));
      break;
    case A::kByte:
      out.push_back(static_cast<char>(v));
      break;
  }
  if (f.endsIn01) out.push_back(kEsc);
}

std::string MakeEscape(int id, int v) {
  std::string s;
  AppendEscape(s, id, v);
  return s;
}

int DecodeEscapeDigits(const char* p, int count) {
  int v = 0;
  for (int k = 0; k < count; ++k) v = v * 64 + (static_cast<uint8_t>(p[k]) - kDigitBase);
  return v;
}

int FindOutsideEscapes(std::string_view text, std::string_view pattern, int start) {
  if (pattern.empty()) return -1;
  const size_t from = start < 0 ? 0 : static_cast<size_t>(start);
  if (from >= text.size()) return -1;
  if (pattern.size() > 3) {
    const size_t at = text.find(pattern, from);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
  }
  const bool stepOver = pattern[0] != kEsc;
  size_t pos = from;
  while (pos + pattern.size() <= text.size()) {
    if (stepOver && text[pos] == kEsc) {
      if (pos + 1 >= text.size()) break;
      pos += At(text, pos + 1) + 1;
      continue;
    }
    if (text.compare(pos, pattern.size(), pattern) == 0) return static_cast<int>(pos);
    ++pos;
  }
  return -1;
}

std::string RemoveAllOutsideEscapes(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return std::string(text);
  // The text is rebuilt byte by byte. The search steps over escapes, so only
  // some positions can begin an occurrence: `starts` tells which positions
  // of `out` are such positions. An occurrence is removed as soon as its
  // last byte arrives; since `out` never holds a whole occurrence, that is
  // the first one a search from the start would find, and removing it at
  // once also catches the occurrences a removal joins.
  const bool stepOver = pattern.size() <= 3 && pattern[0] != kEsc;
  const size_t m = pattern.size();
  constexpr size_t kUnknown = static_cast<size_t>(-1);
  std::string out;
  std::vector<uint8_t> starts;
  // Per byte of `out`: the walk's next stop and whether an escape's length
  // byte was awaited, as they stood before that byte arrived.
  std::vector<std::pair<size_t, bool>> before;
  out.reserve(text.size());
  starts.reserve(text.size());
  before.reserve(text.size());
  size_t next = 0;       // the walk's next stop at or after the end of `out`
  bool escapeAt = false;  // the walk stopped on an escape as the last byte
  for (const char ch : text) {
    const size_t k = out.size();
    before.emplace_back(next, escapeAt);
    out.push_back(ch);
    if (escapeAt) {
      next = k - 1 + static_cast<uint8_t>(ch) + 1;
      escapeAt = false;
    }
    const bool stop = k == next;
    starts.push_back(stop ? 1 : 0);
    if (stop) {
      if (stepOver && ch == kEsc) {
        escapeAt = true;
        next = kUnknown;
      } else {
        next = k + 1;
      }
    }
    if (out.size() >= m && starts[out.size() - m] && out.compare(out.size() - m, m, pattern) == 0) {
      const size_t cut = out.size() - m;
      next = before[cut].first;
      escapeAt = before[cut].second;
      out.resize(cut);
      starts.resize(cut);
      before.resize(cut);
    }
  }
  return out;
}

std::string StripControlEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != kEsc) {
      const size_t next = std::min(text.find(kEsc, i), text.size());
      out.append(text.substr(i, next - i));
      i = next;
      continue;
    }
    const size_t end = EscapeEnd(text, i);
    if (end == std::string_view::npos || i + 2 >= text.size()) break;
    const int id = At(text, i + 2);
    i = end;
    if (id == kEscBackslash) {
      out.push_back('\\');
    } else if (id == kEscRuby) {
      // The base text stays; from the "," the ruby text up to its "]" goes.
      i = WalkTo(text, i, ',', &out);
      if (i < text.size()) {
        i = WalkTo(text, i, ']', nullptr);
        if (i < text.size()) ++i;
      }
    } else if (id == kEscImage || id == kEscImageS) {
      i = WalkTo(text, i, ']', nullptr);
      if (i < text.size()) ++i;
    }
  }
  return out;
}

std::string UpgradeLegacyEscapes(std::string_view text) {
  if (text.find(kEsc) == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == kEsc && i + 1 < text.size() && IsLegacyId(At(text, i + 1))) {
      const int id = At(text, i + 1);
      const int length = kForms[id].length;
      out.push_back(kEsc);
      out.push_back(static_cast<char>(length));
      out.push_back(static_cast<char>(id));
      // The argument bytes behind the header are copied as they stand and
      // never taken for the start of another escape.
      const size_t args = static_cast<size_t>(length - 2);
      const size_t from = i + 2;
      const size_t n = std::min(args, text.size() - from);
      out.append(text.substr(from, n));
      i = from + n;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::string EscapesToSourceCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != kEsc) {
      out.push_back(text[i++]);
      continue;
    }
    const size_t end = EscapeEnd(text, i);
    if (end == std::string_view::npos || i + 2 >= text.size()) {
      out.append(text.substr(i));
      break;
    }
    const int length = At(text, i + 1);
    const int id = At(text, i + 2);
    const char* source = length == 2 ? SourceOfPlainEscape(id) : nullptr;
    if (source) {
      out.append(source);
    } else if (!(length == 5 && IsRemovedSixByteEscape(id))) {
      out.append(text.substr(i, end - i));
    }
    i = end;
  }
  return out;
}

std::string RestoreEscapedBackslashes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != kEsc) {
      out.push_back(text[i++]);
      continue;
    }
    if (text.compare(i, 3, "\x01\x02\x01") == 0) {
      out.push_back('\\');
      i += 3;
      continue;
    }
    const size_t end = EscapeEnd(text, i);
    if (end == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace narv
