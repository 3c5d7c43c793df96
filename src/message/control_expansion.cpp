#include "message/control_expansion.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/database.h"
#include "data/text_helpers.h"
#include "interpreter/event_location.h"
#include "interpreter/variable_store.h"
#include "message/control_escape.h"
#include "message/control_tokenizer.h"
#include "state/run_settings.h"

namespace narv {
namespace {

ControlCodeHost g_NoControlCodeHost;
ControlCodeHost* g_ControlCodeHost = &g_NoControlCodeHost;

constexpr int32_t kNumberLineVariable = 9'000'000;
constexpr std::string_view kCellHoldsNumber = "<<ERROR>>";
// Leading blanks read before a number; more are taken for no number at all.
constexpr size_t kMaxLeadingBlanks = 256;

void Report(const char* key, std::string second, std::string third) {
  ReportError(true, LocalizeMessage(key), std::move(second), std::move(third));
}

// A variable ID that does not fit in 32 bits names nothing.
bool FitsId(int64_t id) { return id >= INT32_MIN && id <= INT32_MAX; }

int32_t ReadIntId(int64_t id) {
  return FitsId(id) ? g_VariableStore.ReadInt(static_cast<int32_t>(id), nullptr) : 0;
}
std::string ReadStringId(int64_t id) {
  return FitsId(id) ? g_VariableStore.ReadString(static_cast<int32_t>(id), nullptr) : std::string();
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal number from i in the usual way: blanks, a sign, digits up to
// the first other character (none gives 0); held to 32 bits.
template <typename At>
int32_t ParseNumber(size_t i, size_t n, At at) {
  for (size_t blanks = 0; i < n && IsBlank(at(i)) && blanks < kMaxLeadingBlanks; ++blanks) ++i;
  bool negative = false;
  if (i < n && (at(i) == '+' || at(i) == '-')) negative = at(i++) == '-';
  int64_t v = 0;
  for (; i < n && at(i) >= '0' && at(i) <= '9'; ++i) {
    v = v * 10 + (at(i) - '0');
    if (v > int64_t{INT32_MAX} + 1) break;
  }
  if (negative) v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The processed end of a text during one pass. Codes are replaced from the
// last to the first, so everything behind the current code is done and
// everything before it is still the pass's input. The done part is kept
// reversed, so putting a replacement in front of it costs only the
// replacement, and the offsets of its "]" and ":" bytes are kept in order,
// so finding the first of them costs nothing: the pass stays linear in the
// size of the text however many codes it holds. Bytes inside escapes are not
// kept: an argument byte can have the value of "]" or ":", and a code that
// took it for its close would cut the escape in two.
class Tail {
 public:
  void Reset(std::string_view head) {
    head_ = head;
    cur_ = head.size();
    rev_.clear();
    rev_.reserve(head.size() + head.size() / 2 + 64);
    closes_.clear();
    colons_.clear();
  }
  // Moves the input from p onward in front of the done part.
  void Absorb(size_t p) {
    if (p < cur_) PushFront(head_.substr(p, cur_ - p));
    cur_ = std::min(cur_, p);
  }
  size_t Size() const { return rev_.size(); }
  size_t Total() const { return cur_ + rev_.size(); }
  char At(size_t off) const { return rev_[rev_.size() - 1 - off]; }
  bool StartsWith(std::string_view s) const {
    if (s.size() > Size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (At(i) != s[i]) return false;
    return true;
  }
  // Offset of the first "]", -1 when there is none.
  long Close() const { return closes_.empty() ? -1 : static_cast<long>(rev_.size() - 1 - closes_.back()); }
  // Offset of the k-th ":" (from 0), -1 when there are fewer.
  long Colon(size_t k) const {
    if (colons_.size() <= k) return -1;
    return static_cast<long>(rev_.size() - 1 - colons_[colons_.size() - 1 - k]);
  }
  void Drop(size_t n) {
    const size_t size = rev_.size() - std::min(n, rev_.size());
    while (!closes_.empty() && closes_.back() >= size) closes_.pop_back();
    while (!colons_.empty() && colons_.back() >= size) colons_.pop_back();
    rev_.resize(size);
  }
  void Prepend(std::string_view s) { PushFront(s); }
  int32_t Number(size_t off) const {
    return ParseNumber(off, Size(), [this](size_t i) { return At(i); });
  }
  void Finish(std::string& out) const {
    out.assign(head_.substr(0, cur_));
    out.append(rev_.rbegin(), rev_.rend());
  }

 private:
  // s begins outside an escape: it is a replacement, or the input from a
  // code to the next, and the tokenizer steps over escapes. Its escapes are
  // read forward by their length bytes, as the renderer reads them; one
  // whose length runs past the end of s ends there.
  void PushFront(std::string_view s) {
    // Most pieces hold no escape and need no marks.
    const size_t first = s.find('\x01');
    inEscape_.assign(first == std::string_view::npos ? 0 : s.size(), 0);
    for (size_t i = first; i < s.size();) {
      if (s[i] != '\x01') {
        ++i;
        continue;
      }
      const size_t end = i + 1 < s.size() ? std::min(s.size(), i + 1 + static_cast<uint8_t>(s[i + 1])) : s.size();
      for (size_t k = i + 1; k < end; ++k) inEscape_[k] = 1;
      i = end;
    }
    for (size_t k = s.size(); k > 0; --k) {
      const char c = s[k - 1];
      if (inEscape_.empty() || !inEscape_[k - 1]) {
        if (c == ']') closes_.push_back(static_cast<uint32_t>(rev_.size()));
        else if (c == ':') colons_.push_back(static_cast<uint32_t>(rev_.size()));
      }
      rev_.push_back(c);
    }
  }

  std::string_view head_;
  size_t cur_ = 0;
  std::string rev_;
  std::vector<uint32_t> closes_, colons_;
  std::vector<uint8_t> inEscape_;
};

// Display codes that take a number: the escape, the range the number is held
// to after adding `offset`, and what is added after that.
struct NumberRule {
  int code;
  uint8_t escape;
  int32_t offset, lo, hi, post;
  const char* missing;
};
constexpr NumberRule kNumberRules[] = {
    {kCodeColor, kEscColor, 0, 0, 9999, 0, "エラー：\\cの「]」が見つかりません"},
    {kCodeFontSlot, kEscFontSlot, 0, 0, 3, 14, "エラー：\\fontの「]」が見つかりません"},
    {kCodeFontSize, kEscFontSize, 0, 2, 999, 0, "エラー：\\fの「]」が見つかりません"},
    {kCodeMargin, kEscMargin, 0, 1, 0, 0, "エラー：\\mの「]」が見つかりません"},  // hi: the screen width
    {kCodeSpacing, kEscSpacing, 0, -100, 100, 120, "エラー：\\-の「]」が見つかりません"},
    {kCodeSpeed, kEscSpeed, 0, 1, 60000, 0, "エラー：\\spの「]」が見つかりません"},
    {kCodeSpace, kEscSpace, 1000, 0, 2000, 0, "エラー：\\spaceの「]」が見つかりません"},
    {kCodeIcon, kEscIcon, 0, 0, 9999, 0, "エラー：\\iの「]」が見つかりません"},
    {kCodeMoveX, kEscMoveX, 5000, 0, 10000, 0, "エラー：\\mxの「]」が見つかりません"},
    {kCodeMoveY, kEscMoveY, 5000, 0, 10000, 0, "エラー：\\myの「]」が見つかりません"},
    {kCodeAbsX, kEscAbsX, 5000, 0, 10000, 0, "エラー：\\axの「]」が見つかりません"},
    {kCodeAbsY, kEscAbsY, 5000, 0, 10000, 0, "エラー：\\ayの「]」が見つかりません"},
    {kCodeIconS, kEscIconS, 0, 0, 9999, 0, "エラー：\\iの「]」が見つかりません"},
    {kCodeColorE, kEscColorE, 0, -1, 9999, 1, "エラー：\\cE[の「]」が見つかりません"},
    {kCodeWaitE, kEscWaitE, 0, 1, 5, 0, "エラー：\\wE[の「]」が見つかりません"},
    {kCodeColorS, kEscColorS, 0, -1, 9999, 1, "エラー：\\cS[の「]」が見つかりません"},
    {kCodeIconSize, kEscIconSize, 0, 0, 999, 0, "エラー：\\isize[の「]」が見つかりません"},
    {kCodeBoxX, kEscBoxX, 5000, 0, 10000, 0, "エラー：\\bx[の「]」が見つかりません"},
    {kCodeFontPlus, kEscFontPlus, 5000, 0, 10000, 0, "エラー：\\f+[の「]」が見つかりません"},
};

const NumberRule* NumberRuleOf(int code) {
  for (const NumberRule& r : kNumberRules)
    if (r.code == code) return &r;
  return nullptr;
}

// Display codes replaced whole by an escape without argument.
uint8_t PlainEscapeOf(int code) {
  switch (code) {
    case kCodeE: return kEscE;
    case kCodeN: return kEscN;
    case kCodeRuby: return kEscRuby;
    case kCodeRight: return kEscRight;
    case kCodeLeft: return kEscLeft;
    case kCodeDot: return kEscDot;
    case kCodeBang: return kEscBang;
    case kCodeCaret: return kEscCaret;
    case kCodeAlignLeft: return kEscAlignLeft;
    case kCodeAlignCenter: return kEscAlignCenter;
    case kCodeAlignRight: return kEscAlignRight;
    case kCodeImage: return kEscImage;
    case kCodeAPlus: return kEscAPlus;
    case kCodeAMinus: return kEscAMinus;
    case kCodeImageS: return kEscImageS;
    case kCodeShadowOn: return kEscShadowOn;
    case kCodeShadowOff: return kEscShadowOff;
    default: return 0;
  }
}

const char* ValueMissingMessage(int code) {
  switch (code) {
    case kCodeVariable: return "エラー：\\v[の「]」が見つかりません";
    case kCodeString: return "エラー：\\sの「]」が見つかりません";
    case kCodeSelf: return "エラー：\\selfの「]」が見つかりません";
    case kCodeCommonSelf: return "エラー：\\cselfの「]」が見つかりません";
    case kCodeSystem: return "エラー：\\sysの「]」が見つかりません";
    case kCodeSystemString: return "エラー：\\sysSの「]」が見つかりません";
    case kCodePicture: return "エラー：\\pic[の「]」が見つかりません";
    default: return "エラー：\\v?の「]」が見つかりません";  // "\v1[" .. "\v9["
  }
}

// The working memory of one expansion, kept per thread between calls so
// that a message costs no allocation but its result.
struct ExpansionBuffers {
  std::vector<int> codes, positions;
  std::string input, scratch;
  Tail tail;
};

class Expander {
 public:
  Expander(int mapEventId, int commonEventId, int mapId, bool valuesOnly, ExpansionBuffers& buffers)
      : mapEventId_(mapEventId), commonEventId_(commonEventId), mapId_(mapId), valuesOnly_(valuesOnly),
        codes_(buffers.codes), positions_(buffers.positions), input_(buffers.input), scratch_(buffers.scratch),
        tail_(buffers.tail) {}

  void Run(std::string& text) {
    for (int done = 0; done < passes_ && !stopped_; ++done) Pass(text);
  }

 private:
  void Pass(std::string& text) {
    codes_.clear();
    positions_.clear();
    TokenizeControlCodes(text, codes_, positions_, valuesOnly_);
    if (codes_.empty()) return;
    input_.swap(text);
    tail_.Reset(input_);
    for (size_t k = codes_.size(); k-- > 0 && !stopped_;) {
      tail_.Absorb(static_cast<size_t>(positions_[k]));
      Handle(codes_[k]);
    }
    tail_.Finish(text);
  }

  // Replaces the first n bytes of the done part, unless that makes the text
  // too long: then the expansion stops here with a report.
  void Replace(size_t n, std::string_view with) {
    if (with.size() > n && tail_.Total() - std::min(n, tail_.Size()) + with.size() > kMaxExpandedText) {
      stopped_ = true;
      Report("エラー：制御文字の展開で文章が長くなりすぎたため、展開を打ち切りました", FormatEventLocation(), "");
      return;
    }
    tail_.Drop(n);
    tail_.Prepend(with);
  }

  // A code that reads a number n after its source bytes and ends at the
  // first "]"; without one only its first two bytes are replaced.
  template <typename Value>
  void ReplaceBracket(size_t sourceLength, const char* missing, Value value) {
    const long close = tail_.Close();
    if (close < 0) Report(missing, FormatEventLocation(), "");
    const int32_t n = tail_.Number(sourceLength);
    value(n);
    Replace(close < 0 ? 2 : static_cast<size_t>(close) + 1, scratch_);
  }

  void SetDecimal(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    scratch_.assign(buf, r.ptr);
  }

  void Handle(int code) {
    if (code == kCodeBackslash || code == kCodeLoneBackslash) {
      scratch_.clear();
      AppendEscape(scratch_, kEscBackslash);
      Replace(code == kCodeBackslash ? 2 : 1, scratch_);
      return;
    }
    if (code == kCodeCarriageReturn) {
      Replace(1, {});
      return;
    }
    if (code == kCodeUserDb || code == kCodeVariableDb || code == kCodeSystemDb) {
      HandleDatabase(code);
      return;
    }
    const std::string_view source = ControlCodeSource(code);
    if (IsValueCode(code) || code == kCodePicture) {
      ReplaceBracket(source.size(), ValueMissingMessage(code), [&](int32_t n) { ReadValue(code, n); });
      return;
    }
    if (const uint8_t escape = PlainEscapeOf(code)) {
      scratch_.clear();
      AppendEscape(scratch_, escape);
      // A later code can have taken the character behind a two-character
      // code ("\<" before "<C>"); then only the backslash is replaced, so no
      // escape is cut in two.
      Replace(tail_.StartsWith(source) ? source.size() : 1, scratch_);
      return;
    }
    if (const NumberRule* rule = NumberRuleOf(code)) {
      ReplaceBracket(source.size(), rule->missing, [&](int32_t n) { DisplayValue(*rule, n); });
    }
  }

  void ReadValue(int code, int32_t n) {
    switch (code) {
      case kCodeString:
        scratch_ = ReadStringId(int64_t{3'000'000} + n);
        return;
      case kCodeSelf:
        // Without a map event the ID would fall below the self variables
        // and read as a literal number.
        if (mapEventId_ < 0) {
          SetDecimal(0);
          return;
        }
        g_VariableStore.SelfMapOverride = mapId_;
        SetDecimal(ReadIntId(int64_t{1'000'000} + int64_t{mapEventId_} * 10 + n));
        return;
      case kCodeCommonSelf: {
        const int64_t id = int64_t{15'000'000} + int64_t{commonEventId_} * 100 + n;
        if (n >= 5 && n <= 9) scratch_ = ReadStringId(id);
        else SetDecimal(ReadIntId(id));
        return;
      }
      case kCodeSystem:
        SetDecimal(ReadIntId(int64_t{9'000'000} + n));
        return;
      case kCodeSystemString:
        scratch_ = ReadStringId(int64_t{9'900'000} + n);
        return;
      case kCodePicture:
        scratch_ = CurrentControlCodeHost().PictureText(n);
        return;
      default: {  // "\v[" and "\v1[" .. "\v9["
        const int set = code - kCodeVariable;
        SetDecimal(ReadIntId(int64_t{2'000'000} + int64_t{set} * 100'000 + n));
        return;
      }
    }
  }

  void DisplayValue(const NumberRule& rule, int32_t n) {
    int64_t hi = rule.hi;
    switch (rule.code) {
      case kCodeColor:
        if (n > 9999) {
          Report("エラー：\\cの[]内は9999以下までしか受け付けません",
                 FormatMessageText(LocalizeMessage("指定色 > %d"), n), FormatEventLocation());
        }
        break;
      case kCodeFontSlot:
        if (n < 0 || n > 3) Report("エラー：\\fontの[ ]内の値が0～3の範囲を超えています", "", "");
        break;
      case kCodeMargin:
        hi = std::max(1, g_RunSettings.screenWidth);
        break;
      case kCodeSpacing:
        if ((n < -100 || n > 100) && g_RunSettings.testPlay != 0)
          Report("エラー：\\-の数値が-100～100の範囲を超えています", IntToText(n), FormatEventLocation());
        break;
      case kCodeSpeed:
        if (n <= 0) n = 65535, hi = 65535;
        break;
      default:
        break;
    }
    const int64_t v = std::clamp<int64_t>(int64_t{n} + rule.offset, rule.lo, hi) + rule.post;
    scratch_.clear();
    AppendEscape(scratch_, rule.escape, static_cast<int>(v));
  }

  void HandleDatabase(int code) {
    const long close = tail_.Close();
    if (close < 0) {
      Report("エラー：\\?dbの「]」が見つかりません", FormatEventLocation(), "");
      return;  // the code stays as it is
    }
    Database& db = code == kCodeUserDb ? g_UserDb : code == kCodeVariableDb ? g_VariableDb : g_SystemDb;
    const int64_t base = code == kCodeUserDb ? 1000 : code == kCodeVariableDb ? 1100 : 1300;
    constexpr size_t kOpen = 5;  // "\udb[", "\cdb[", "\sdb["
    long colons[2] = {tail_.Colon(0), tail_.Colon(1)};
    int count = 1;
    while (count < 3 && colons[count - 1] >= 0 && colons[count - 1] < close) ++count;
    const int32_t t = tail_.Number(kOpen);
    const int32_t d = count >= 2 ? tail_.Number(static_cast<size_t>(colons[0]) + 1) : 0;
    const int32_t f = count >= 3 ? tail_.Number(static_cast<size_t>(colons[1]) + 1) : 0;
    if (count == 1) {
      scratch_ = db.GetTypeName(t);
      passes_ = 2;
    } else if (count == 2) {
      scratch_ = db.GetDataName(t, d, 0);
      passes_ = 2;
    } else if (t >= 0 && t < 100 && d >= 0 && d < 10'000 && f >= 0 && f < kDbMaxFields) {
      const int64_t id = (base + t) * 1'000'000 + int64_t{d} * 100 + f;
      scratch_ = ReadStringId(id);
      if (scratch_ == kCellHoldsNumber) SetDecimal(ReadIntId(id));
      else passes_ = 2;
    } else if (db.IsIntField(t, f)) {
      // Numbers the cell's variable ID cannot hold would name another cell
      // there: the cell is read by its numbers, with the database's checks.
      SetDecimal(db.GetInt(t, d, f));
    } else {
      scratch_ = db.GetString(t, d, f);
      passes_ = 2;
    }
    Replace(static_cast<size_t>(close) + 1, scratch_);
  }

  const int mapEventId_, commonEventId_, mapId_;
  const bool valuesOnly_;
  int passes_ = 1;
  bool stopped_ = false;
  std::vector<int>& codes_;
  std::vector<int>& positions_;
  std::string& input_;
  std::string& scratch_;
  Tail& tail_;
};

// "@n" and its line feed: n goes to system value 0, the line goes.
void TakeLeadingNumberLine(std::string& text) {
  const size_t lf = text.find('\n');
  if (lf == std::string::npos) {
    text.clear();
    return;
  }
  const std::string_view digits(text.data() + 1, lf - 1);
  int32_t value = 0;
  if (digits.size() >= 10) {
    Report("＠後に数字だけでなく、文字が入っている可能性があります", "", "");
  } else {
    value = ParseNumber(0, digits.size(), [&](size_t i) { return digits[i]; });
  }
  g_VariableStore.WriteInt(kNumberLineVariable, value, nullptr);
  text.erase(0, lf + 1);
}

}  // namespace

std::string ControlCodeHost::PictureText(int) { return {}; }
ControlCodeHost& CurrentControlCodeHost() { return *g_ControlCodeHost; }
void SetControlCodeHost(ControlCodeHost* host) { g_ControlCodeHost = host ? host : &g_NoControlCodeHost; }
void ResetControlCodeHost() { SetControlCodeHost(nullptr); }

std::string ExpandControlCodes(int mapEventId, int commonEventId, int mapId, std::string text,
                               const ExpansionOptions& options) {
  if (options.leadingNumberLine && !text.empty() && text[0] == '@') TakeLeadingNumberLine(text);
  const std::string_view prefix = options.prefix, suffix = options.suffix;
  if (options.addPrefixSuffix && (!prefix.empty() || !suffix.empty())) {
    text.reserve(prefix.size() + text.size() + suffix.size());
    text.insert(0, prefix);
    text.append(suffix);
  }
  const bool valuesOnly = options.valuesOnly;
  // A host answer that expands a text of its own gets buffers of its own.
  thread_local ExpansionBuffers shared;
  thread_local bool busy = false;
  if (busy) {
    ExpansionBuffers own;
    Expander(mapEventId, commonEventId, mapId, valuesOnly, own).Run(text);
    return text;
  }
  struct Busy {
    Busy() { busy = true; }
    ~Busy() { busy = false; }
  } guard;
  Expander(mapEventId, commonEventId, mapId, valuesOnly, shared).Run(text);
  return text;
}

}  // namespace narv
