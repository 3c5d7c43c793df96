#include "platform/backend/box_lines.h"

#include <algorithm>

#include "platform/backend/sdl_canvas.h"

namespace narv::platform {
namespace {

// Characters written without blanks between words, which a line may break
// between: kana, ideographs, their punctuation and the full-width forms.
// Korean is written with blanks and breaks at them.
bool BreaksBetween(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool In(char32_t c, const char32_t* set) {
  for (const char32_t* p = set; *p; ++p) {
    if (*p == c) return true;
  }
  return false;
}

// No line starts with these: closing brackets, small kana, the marks of
// repetition and length, and the punctuation that follows a word.
bool NoLineStart(char32_t c) {
  return In(c, U"」』）〕］｝〉》】〙〗〟’”｠»)]}"
               U"、。，．・：；？！ー々〻ゝゞヽヾ〜～‐゠–,.:;!?%"
               U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ");
}

// No line ends with these: opening brackets.
bool NoLineEnd(char32_t c) { return In(c, U"「『（〔［｛〈《【〘〖〝‘“｟«([{"); }

bool ListDash(char32_t c) { return c == '-' || c == U'－' || c == U'‐' || c == U'・' || c == U'•'; }

struct Char {
  size_t pos, len;
  char32_t c;
  int advance;
};

// Whether a line may end before chars[k] (0 < k < size).
bool BreakBefore(const std::vector<Char>& chars, size_t k) {
  const char32_t before = chars[k - 1].c, after = chars[k].c;
  // A dash that opens the paragraph, as in a list, keeps its text.
  if (ListDash(chars[0].c) && (k == 1 || (k == 2 && chars[1].c == ' '))) return false;
  if (after == ' ') return true;  // the blank goes with the break
  if (before == ' ') return false;
  if (!BreaksBetween(before) && !BreaksBetween(after)) return false;
  return !NoLineStart(after) && !NoLineEnd(before);
}

}  // namespace

std::vector<std::string> WrapBoxText(const std::string& text, int width,
                                     const std::function<int(char32_t)>& advance) {
  std::vector<std::string> paragraphs(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += text[i];
    }
  }
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    std::vector<Char> chars;
    ForEachShownChar(p, [&](char32_t c, size_t pos, size_t len) { chars.push_back(Char{pos, len, c, advance(c)}); });
    if (chars.empty()) lines.emplace_back();
    size_t i = 0;
    while (i < chars.size()) {
      // The characters that fit: at least one.
      int w = 0;
      size_t fit = i;
      while (fit < chars.size() && (fit == i || w + chars[fit].advance <= width)) w += chars[fit++].advance;
      size_t end = fit;
      if (fit < chars.size()) {
        size_t k = fit;
        while (k > i && !BreakBefore(chars, k)) --k;
        if (k > i) end = k;
      }
      const size_t from = chars[i].pos, to = chars[end - 1].pos + chars[end - 1].len;
      lines.push_back(p.substr(from, to - from));
      i = end;
      if (i < chars.size() && chars[i].c == ' ') ++i;  // the blank the line broke at
    }
  }
  return lines;
}

}  // namespace narv::platform
