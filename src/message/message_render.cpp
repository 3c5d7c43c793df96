// The one walk that lays out and draws every rich text: message window,
// choice window and string pictures. Every call starts again at byte 0 and
// stops where the typewriter, a wait or a pause says.
#include <algorithm>
#include <cmath>
#include <set>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/integer_math.h"
#include "message/control_escape.h"
#include "message/message_host.h"
#include "message/message_resources.h"
#include "message/message_text.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_text.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kColorTableType = 12;  // system database type of the text colours
constexpr int kRubyColorRow = 13;
constexpr int kSpacingUnset = -1'000'000;
constexpr size_t kOptionCharSpacing = 10;
constexpr size_t kOptionLineSpacing = 11;
constexpr size_t kOptionChoiceSpacing = 12;

// A glyph or image that failed is reported once per name, not every frame.
std::set<std::string>& Reported() {
  static std::set<std::string> names;
  return names;
}
bool FirstReport(const std::string& key) { return Reported().insert(key).second; }

struct Item {
  int handle = 0;
  int w = 0, h = 0;
  bool subImage = false;
};

class Walk {
 public:
  Walk(MessageText& t, bool draw, double angle, double xs, double ys)
      : t_(t), draw_(draw), angle_(angle), xs_(xs), ys_(ys) {}
  void Run();

 private:
  const std::string& Text() const { return t_.WorkText; }
  int Byte(int i) const { return i < static_cast<int>(Text().size()) ? static_cast<uint8_t>(Text()[i]) : 0; }
  int CharBytes(int at) const {
    return std::max(1, DxGetCharBytes(g_MessageResources.TextCodePage, Text().c_str() + at));
  }
  int Font() const {
    return g_MessageResources.GetFontHandle(t_.FontSlot, t_.FontSize * t_.ScaleDiv / 2, GetFontThickness(),
                                            t_.EdgeWidth, glyphMode_);
  }
  int AlignOffset() const {
    if (alignment_ == 0) return 0;  // left-aligned: the product below is 0
    const int raw = t_.LineIndex >= 0 && static_cast<size_t>(t_.LineIndex) < t_.LineRawWidths.size()
                        ? t_.LineRawWidths[t_.LineIndex]
                        : t_.MaxLineRawWidth;
    return SaturateDouble32(xs_ * static_cast<double>((int64_t{t_.MaxLineRawWidth} - raw) * alignment_) * 0.5);
  }
  // A length of the text scaled to the screen, truncated as a conversion
  // to int truncates and held to the int range. Unscaled walks (the
  // windows, pictures at zoom 100) skip the conversion.
  int64_t ScaledX(int64_t v) const { return unit_ ? v : SaturateDouble32(xs_ * static_cast<double>(v)); }
  int64_t ScaledY(int64_t v) const { return unit_ ? v : SaturateDouble32(ys_ * static_cast<double>(v)); }
  bool OnScreen(int64_t cx, int64_t cy, int w, int h) const;
  bool DrawGlyph(const std::string& glyph, int font, int penX, int size);
  void Glyph(int at, int n);
  int GlyphWidth(const char* s, int n, int font) const { return DxGetStringWidthWithFont(s, n, font, 0); }
  // The pen after an advance; a text of many moves cannot carry it past
  // the int range.
  static int Advanced(int pen, int64_t by) { return Saturate32(pen + by); }
  int LetterTerms(int n) const {
    return static_cast<int>(t_.ScaleDiv * letter_ / 2) +
           static_cast<int>(t_.ScaleDiv * std::min(n, 2) * g_BasicData.Option(kOptionCharSpacing) / 4);
  }
  void LineBreak();
  bool Escape(int id, int length);
  bool Ruby();
  void Icon(int v, bool sharp);
  void Image(const std::string& name, bool sharp);
  void Place(const Item& item, bool sharp);
  int Percent(int size) const { return Saturate32(int64_t{size} * imagePercent_ / 100); }
  // The typewriter's whole units, taken whenever the walk begins or moves
  // it; a negative speed from a save or a command takes TypePos below any
  // int, so they are held to the int range.
  void Typed() { typed_ = SaturateDouble32(t_.TypePos); }
  void PenEscape() {
    if (dataVersion_ < 203) ++glyphCount_;
    if (!draw_) t_.RecordLineMetrics(lineSize_);
  }

  MessageText& t_;
  const bool draw_;
  double angle_, xs_, ys_;
  int dataVersion_ = 0;
  int alignment_ = 0;
  int glyphMode_ = 0;
  int spacing_ = kSpacingUnset;
  int letter_ = 0;
  int shadow_ = 0;
  int imagePercent_ = 100;
  int lineStartX_ = 0;
  bool instantRun_ = false;
  int glyphCount_ = 0;
  int lineSize_ = 0;
  int drawDiv_ = 2;
  int zoom_ = 100;
  // The origin in whole pixels, taken once per walk. A picture's place
  // comes from values a save or a command may set to anything, so it is
  // held to the int range; every sum with it is wide.
  int originX_ = 0, originY_ = 0;
  int typed_ = 0;
  bool unit_ = false;
};

// Positions and the item's scaled size are wide: a scale or origin from a
// picture may put either anywhere in (or beyond) the int range.
bool Walk::OnScreen(int64_t cx, int64_t cy, int w, int h) const {
  const int64_t scale = g_RunSettings.screenScale, tile = g_RunSettings.tileSize;
  const int64_t limitY = g_RunSettings.screenHeight / scale * scale, limitX = g_RunSettings.screenWidth / scale * scale;
  return -((ScaledY(h) + 2 * tile) * scale) < cy && cy < limitY && -((ScaledX(w) + 2 * tile) * scale) < cx &&
         cx < limitX;
}

// Draws one glyph at pen x `penX`, sized `size` for its vertical place.
// False when its font cannot draw it: the glyph is left out and the pen
// stays.
bool Walk::DrawGlyph(const std::string& glyph, int font, int penX, int size) {
  const int align = AlignOffset();
  if (angle_ == 0.0) {
    const int64_t cy = int64_t{originY_} + ScaledY(int64_t{lineSize_} + t_.PenY - size);
    const int64_t cx = int64_t{originX_} + align + ScaledX(penX);
    if (!OnScreen(cx, cy, size, size)) return true;
  }
  if (!g_RunSettings.softMode && !(DxFontUsesGlyphCache(font) && DxIsFontHandleValid(font))) {
    if (FirstReport("cache:" + glyph + ":" + std::to_string(t_.FontSize)))
      ReportError(true,
                  FormatMessageText(LocalizeMessage("次の文字がキャッシュできませんでした。サイズを小さくしてください =>　文字「%s」 フォントサイズ %d"),
                                    glyph.c_str(), t_.FontSize),
                  "", "");
    return false;
  }
  const double px = xs_ * penX + align;
  const int64_t lineY = int64_t{lineSize_ - size} * drawDiv_ / 2 + t_.PenY;
  const double py = ys_ * static_cast<double>(lineY);
  double x = t_.OriginX + px, y = t_.OriginY + py;
  if (angle_ != 0.0) {
    x = t_.OriginX + std::cos(angle_) * px - std::sin(angle_) * py;
    y = t_.OriginY + std::sin(angle_) * px + std::cos(angle_) * py;
  }
  const unsigned fill = static_cast<unsigned>(t_.ColorAt(t_.ColorIndex));
  const unsigned edge = static_cast<unsigned>(t_.ColorAt(t_.EdgeColor));
  // d: the shadow's offset (any int a save or a command sets), or 0.
  const auto one = [&](int d, unsigned col, unsigned edgeCol) {
    if (angle_ != 0.0)
      return DxDrawStringRotated(SaturateDouble32(x + d), SaturateDouble32(y + d), xs_, ys_, 0, 0, angle_, col, font,
                                 edgeCol, 0, glyph.c_str());
    if (unit_)  // px and py are whole: the pen plus the alignment, and the line offset
      return DxDrawStringWithFont(Saturate32(int64_t{originX_} + penX + align + d),
                                  Saturate32(int64_t{originY_} + lineY + d), glyph.c_str(), col, font, edgeCol, 0);
    return DxDrawStringScaledF(static_cast<float>(x + d), static_cast<float>(y + d), xs_, ys_, glyph.c_str(), col,
                               font, edgeCol, 0);
  };
  if (shadow_ != 0) {
    const unsigned s = static_cast<unsigned>(t_.ColorAt(t_.ShadowColor));
    one(shadow_, s, s);
  }
  if (one(0, fill, edge) == -1 && FirstReport("draw:" + glyph))
    ReportError(true, "Can't Draw Message.", t_.SourceText, glyph);
  return true;
}

void Walk::Glyph(int at, int n) {
  lineSize_ = std::max(lineSize_, t_.FontSize);
  const int font = Font();
  ++glyphCount_;
  const std::string glyph = Byte(at) == 1 ? std::string("\\") : Text().substr(at, n);
  if (draw_ && !DrawGlyph(glyph, font, t_.PenX, t_.FontSize)) return;
  const int width = GlyphWidth(glyph.c_str(), static_cast<int>(glyph.size()), font);
  const int e = t_.EdgeWidth != 0 && glyph == " " ? 2 : 0;
  t_.PenX = Advanced(t_.PenX, int64_t{width} + e - LetterTerms(static_cast<int>(glyph.size())));
  if (!draw_) t_.RecordLineMetrics(lineSize_);
  if (t_.ChoiceMode)
    t_.LineSizes.resize(std::max<size_t>(std::max(0, g_GameStateBlock.message.ChoiceCount), t_.LineIndex + 1), 0);
}

void Walk::LineBreak() {
  t_.PenX = lineStartX_;
  if (dataVersion_ >= 203 || glyphCount_ > 0) {
    if (lineSize_ == 0 && !t_.ChoiceMode && dataVersion_ >= 203) lineSize_ = t_.FontSize;
    t_.PenY = Advanced(t_.PenY, int64_t{lineSize_} * t_.ScaleDiv / 2);
  }
  if (t_.ChoiceMode && t_.LineSizes.size() < static_cast<size_t>(t_.LineIndex) + 1)
    t_.LineSizes.resize(t_.LineIndex + 1, 0);
  if (static_cast<size_t>(t_.LineIndex) < t_.LineSizes.size() && t_.LineSizes[t_.LineIndex] != 0) {
    const int f = std::min(g_BasicData.Option(kOptionTileSize), 32);
    if (spacing_ == kSpacingUnset) {
      const int s = g_BasicData.Option(t_.ChoiceMode ? kOptionChoiceSpacing : kOptionLineSpacing);
      t_.PenY = Advanced(t_.PenY, (f * s) / 32 * t_.ScaleDiv / 2);
    } else {
      t_.PenY = Advanced(t_.PenY, (f * (spacing_ * t_.ScaleDiv / 2)) / 32);
    }
  }
  ++t_.LineIndex;
  lineSize_ = 0;
  if (t_.ChoiceMode) return;
  lineSize_ = t_.FontSize;
  if (t_.LineSizes.size() < static_cast<size_t>(t_.LineIndex) + 1) t_.LineSizes.resize(t_.LineIndex + 1, 0);
  if (!draw_) t_.LineSizes[t_.LineIndex] = t_.FontSize * t_.ScaleDiv / 2;
}

// Acts on the escape whose header ends at ReadPos; false stops the walk.
bool Walk::Escape(int id, int length) {
  const int args = std::max(0, length - 2);
  const int at = t_.ReadPos;
  const int end = static_cast<int>(Text().size());
  const auto digits = [&](int count) {
    return at + count <= end ? DecodeEscapeDigits(Text().c_str() + at, count) : 0;
  };
  const auto skip = [&](int bytes, bool typed) {
    t_.ReadPos = std::min(end, t_.ReadPos + bytes);
    if (!typed) t_.UntypedBytes += bytes;
  };
  switch (id) {
    case kEscBackslash:
      Glyph(at - 3, 1);
      break;
    case kEscColor: {
      const int rows = static_cast<int>(t_.ColorTable.size());
      t_.ColorIndex = std::min(digits(3), rows - 1);
      break;
    }
    case kEscFontSize:
      if (length == 4) t_.FontSize = ClampFontSize(digits(1));
      else if (length == 5) t_.FontSize = ClampFontSize(digits(2));
      lineSize_ = std::max(lineSize_, t_.FontSize);
      break;
    case kEscMargin: lineSize_ = digits(2); break;
    case kEscE: t_.EdgeWidth = 1; break;
    case kEscN: t_.EdgeWidth = 0; break;
    case kEscSpacing: letter_ = Byte(at) - 120; break;
    case kEscRuby: return Ruby();
    case kEscLeft: instantRun_ = false; break;
    case kEscSpeed: {
      int v = digits(3);
      if (v == 0 || v == 65535) v = g_SystemState.message.PictureTextSpeed;
      if (draw_) t_.TypingSpeed = std::max(1, v);
      ++glyphCount_;
      break;
    }
    case kEscDot:
      if (draw_ && t_.WaitPos < t_.ReadPos) {
        t_.WaitFrames = 16;
        t_.WaitPos = t_.ReadPos + 1;
      }
      break;
    case kEscBang:
      if (draw_ && t_.PausePos < t_.ReadPos && !t_.ChoiceMode) {
        t_.PausePos = t_.ReadPos;
        t_.Paused = 1;
      }
      break;
    case kEscCaret:
      if (draw_) t_.AutoClose = 1;
      break;
    case kEscFontSlot: {
      const int b = Byte(at);
      t_.FontSlot = b < 14 ? 0 : std::min(b - 14, 3);
      break;
    }
    case kEscSpace: spacing_ = digits(2) - 1000; break;
    case kEscAlignLeft: alignment_ = 0; break;
    case kEscAlignCenter: alignment_ = 1; break;
    case kEscAlignRight: alignment_ = 2; break;
    case kEscIcon:
    case kEscIconS:
      skip(args, true);
      Icon(digits(3), id == kEscIconS);
      return true;
    case kEscImage:
    case kEscImageS: {
      size_t close = Text().find(']', at);
      if (close == std::string::npos) close = Text().size();
      const std::string name = EscapesToSourceCodes(std::string_view(Text()).substr(at, close - at));
      t_.ReadPos = std::min(end, static_cast<int>(close) + 1);
      Image(name, id == kEscImageS);
      return true;
    }
    case kEscMoveX: t_.PenX = Advanced(t_.PenX, (digits(2) - 5000) * 100 / zoom_); PenEscape(); break;
    case kEscMoveY: t_.PenY = Advanced(t_.PenY, (digits(2) - 5000) * 100 / zoom_); PenEscape(); break;
    case kEscAbsX: t_.PenX = (digits(2) - 5000) * 100 / zoom_; PenEscape(); break;
    case kEscAbsY:
      t_.PenY = (digits(2) - 5000) * 100 / zoom_;
      if (dataVersion_ >= 220) lineSize_ = 0;
      PenEscape();
      break;
    case kEscAPlus: glyphMode_ = 1; break;
    case kEscAMinus: glyphMode_ = 0; break;
    case kEscRight: instantRun_ = true; break;
    case kEscColorE: t_.EdgeColor = digits(3) - 1; break;
    case kEscWaitE: t_.EdgeWidth = std::min(digits(2), kMaxEdgeWidth); break;
    case kEscColorS: t_.ShadowColor = digits(3) - 1; break;
    case kEscIconSize: imagePercent_ = digits(3); break;
    case kEscBoxX: lineStartX_ = (digits(2) - 5000) * 100 / zoom_; break;
    case kEscFontPlus:
      t_.FontSize = ClampFontSize(t_.FontSize + digits(2) - 5000);
      lineSize_ = std::max(lineSize_, t_.FontSize);
      break;
    case kEscShadowOn: shadow_ = std::max(1, g_SystemState.message.ShadowOffset); break;
    case kEscShadowOff: shadow_ = 0; break;
    default: break;
  }
  skip(args, false);
  return true;
}

// Ruby: the base up to ",", set normally; the ruby text up to "]" over it.
bool Walk::Ruby() {
  lineSize_ = std::max(lineSize_, t_.FontSize);
  if (!draw_) t_.RecordLineMetrics(lineSize_);
  const int colour = t_.ColorIndex, size = t_.FontSize;
  const int baseStart = t_.PenX;
  const bool typed = dataVersion_ >= 230;
  if (typed) t_.UntypedBytes += 3;
  const int end = static_cast<int>(Text().size());
  const int baseAt = t_.ReadPos;
  bool complete = true;
  while (t_.ReadPos < end && Byte(t_.ReadPos) != ',') {
    const int at = t_.ReadPos;
    const int n = std::min(CharBytes(at), end - at);
    t_.ReadPos += n;
    t_.UntypedBytes += std::max(0, n - 2);
    const std::string glyph = Text().substr(at, n);
    const int font = Font();
    if (draw_ && typed && !instantRun_ && t_.ReadPos >= int64_t{typed_} + t_.UntypedBytes) {
      complete = false;
      break;
    }
    if (draw_ && !DrawGlyph(glyph, font, t_.PenX, t_.FontSize)) continue;
    t_.PenX = Advanced(t_.PenX, std::max(0, GlyphWidth(glyph.c_str(), n, font) - LetterTerms(n)));
  }
  if (!complete) return false;  // the rest of the base is not typed yet
  const int baseBytes = t_.ReadPos - baseAt;
  if (t_.ReadPos < end) ++t_.ReadPos;  // the ","
  size_t close = Text().find(']', t_.ReadPos);
  if (close == std::string::npos) close = Text().size();
  const std::string ruby = Text().substr(t_.ReadPos, close - t_.ReadPos);
  t_.ReadPos = std::min(end, static_cast<int>(close) + 1);
  if (typed) {
    // The ruby text and its bracket cost no typing time.
    t_.UntypedBytes += static_cast<int>(ruby.size()) + 1;
  } else if (draw_) {
    // Older games show the whole unit at once: the typewriter jumps to its
    // end less the base, and the base's bytes are typed out after it.
    t_.TypePos = std::max(t_.TypePos, static_cast<double>(t_.ReadPos - baseBytes));
    Typed();
    t_.UntypedBytes -= baseBytes;
  }

  t_.FontSize = ClampFontSize(g_SystemState.message.RubyFontSize);
  const int font = Font();
  if (draw_ && !ruby.empty()) {
    std::vector<std::string> chars;
    for (int i = 0; i < static_cast<int>(ruby.size());) {
      const int n = std::min<int>(std::max(1, DxGetCharBytes(g_MessageResources.TextCodePage, ruby.c_str() + i)),
                                  static_cast<int>(ruby.size()) - i);
      chars.push_back(ruby.substr(i, n));
      i += n;
    }
    const int r = GlyphWidth(ruby.c_str(), static_cast<int>(ruby.size()), font);
    const int64_t b = int64_t{t_.PenX} - baseStart;
    t_.ColorIndex = kRubyColorRow;
    const int saveY = t_.PenY, saveLine = lineSize_;
    // Place the ruby's top: DrawGlyph puts an item of height s at
    // (line size - s) x divisor / 2 + PenY; aim it above the base instead.
    const int top = Advanced(t_.PenY, int64_t{lineSize_} - t_.FontSize * t_.ScaleDiv / 2 - size);
    t_.PenY = top;
    lineSize_ = t_.FontSize;
    const int k = static_cast<int>(chars.size());
    if (b >= r) {
      for (int i = 0; i < k; ++i) {
        const int w = GlyphWidth(chars[i].c_str(), static_cast<int>(chars[i].size()), font);
        DrawGlyph(chars[i], font,
                  Saturate32(baseStart + static_cast<int64_t>(static_cast<double>(i) / k * b) + (b / k - w) / 2),
                  t_.FontSize);
      }
    } else {
      DrawGlyph(ruby, font, Saturate32((int64_t{t_.PenX} + baseStart) / 2 - r / 2), t_.FontSize);
    }
    t_.PenY = saveY;
    lineSize_ = saveLine;
  }
  t_.ColorIndex = colour;
  t_.FontSize = size;
  ++glyphCount_;
  if (!draw_) t_.RecordLineMetrics(lineSize_);
  return true;
}

void Walk::Icon(int v, bool sharp) {
  const MessageResources& r = g_MessageResources;
  if (v < 0 || v >= kIconSlots || static_cast<size_t>(v) >= r.IconHandles.size() || r.IconHandles[v] < 1) return;
  const int w = static_cast<size_t>(v) < r.IconWidths.size() ? r.IconWidths[v] : 0;
  const int h = static_cast<size_t>(v) < r.IconHeights.size() ? r.IconHeights[v] : 0;
  Place({r.IconHandles[v], Percent(w), Percent(h), false}, sharp);
}

// Decimal digits from p as far as they go (at most `max`).
int ReadNumber(const std::string& s, size_t& p, size_t max = 9) {
  int v = 0;
  for (size_t n = 0; p < s.size() && n < max && s[p] >= '0' && s[p] <= '9'; ++p, ++n) v = v * 10 + (s[p] - '0');
  return v;
}
bool Expect(const std::string& s, size_t& p, std::string_view word) {
  if (s.compare(p, word.size(), word) != 0) return false;
  p += word.size();
  return true;
}

void Walk::Image(const std::string& name, bool sharp) {
  std::string file = name;
  enum { kPlain, kCut, kAnime } form = kPlain;
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0, cols = 1, rows = 1, frames = 1;
  const size_t close = name.find('>');
  if (!name.empty() && name[0] == '<' && name.size() >= 14 && close != std::string::npos) {
    size_t p = 1;
    if (Expect(name, p, "CUT/X")) {
      x1 = ReadNumber(name, p);
      if (Expect(name, p, "-")) x2 = ReadNumber(name, p);
      if (Expect(name, p, "/Y")) y1 = ReadNumber(name, p);
      if (Expect(name, p, "-")) y2 = ReadNumber(name, p);
      form = kCut;
    } else if (p = 1; Expect(name, p, "ANIME/X")) {
      cols = std::max(1, ReadNumber(name, p, 4));
      if (Expect(name, p, "/Y")) rows = std::max(1, ReadNumber(name, p, 4));
      if (Expect(name, p, "/")) frames = std::max(1, ReadNumber(name, p, 4));
      form = kAnime;
    }
    if (form != kPlain) file = name.substr(close + 1);
  }
  // A name that failed once is not looked up (nor reported) again each
  // frame; the graphics report it the first time.
  const std::string missing = "image:" + file;
  if (Reported().count(missing)) return;
  const int image = CurrentMessageGraphics().InlineImage(file);
  if (image < 1) {
    FirstReport(missing);
    return;
  }
  int W = 0, H = 0;
  DxGetImageSize(image, &W, &H);
  Item item{image, W, H, false};
  if (form == kCut) {
    // The rectangle is held inside the image.
    x1 = std::clamp(x1, 0, W), y1 = std::clamp(y1, 0, H);
    const int w = std::clamp(std::min(W, x2 - x1), 0, W - x1), h = std::clamp(std::min(H, y2 - y1), 0, H - y1);
    if (w < 1 || h < 1) return;
    item = {DxCreateSubImage(x1, y1, w, h, image), w, h, true};
  } else if (form == kAnime) {
    const int cw = std::max(1, W / cols), ch = std::max(1, H / rows);
    const int q = std::max(1, W / cw), f = std::max(1, q * (H / ch));
    // The frame counter may be any int32 (a game or a save may set it).
    const int k = CycleCell(g_SystemState.frameCounter, frames, f);
    item = {DxCreateSubImage(cw * (k % q), ch * (k / q), cw, ch, image), cw, ch, true};
  }
  if (item.handle < 1) return;
  item.w = Percent(item.w);
  item.h = Percent(item.h);
  Place(item, sharp);
  if (item.subImage) DxDeleteHandle(item.handle);
}

void Walk::Place(const Item& item, bool sharp) {
  if (t_.LineRawWidths.size() < static_cast<size_t>(t_.LineIndex) + 1) t_.LineRawWidths.resize(t_.LineIndex + 1, 0);
  const int w = item.w, h = item.h;
  lineSize_ = std::max(lineSize_, h);
  const int scale = g_RunSettings.screenScale;
  if (draw_) {
    if (sharp) DxSetDrawMode(0);
    const int64_t ox = originX_, oy = originY_;
    const int align = AlignOffset();
    // The item's top from the origin: at text zoom 200 it stands twice its
    // height over the line's bottom.
    const int64_t top = zoom_ == 200 ? t_.PenY - drawDiv_ * (2 * int64_t{h} / drawDiv_ - lineSize_) / 2
                                     : int64_t{lineSize_} + t_.PenY - h;
    if (angle_ != 0.0) {
      // Turned with the text about the turned point of its top-left corner,
      // at the size the unturned item has at this zoom.
      const double px = xs_ * t_.PenX + align, py = ys_ * static_cast<double>(top);
      const double X = t_.OriginX + std::cos(angle_) * px - std::sin(angle_) * py;
      const double Y = t_.OriginY + std::sin(angle_) * px + std::cos(angle_) * py;
      const double size = (zoom_ == 200 ? static_cast<double>(drawDiv_) / scale : scale) * imagePercent_ / 100.0;
      DxDrawImageRotatedScaledXYF(static_cast<float>(X), static_cast<float>(Y), 0, 0, xs_ * size, ys_ * size, angle_,
                                  item.handle, 1);
    } else if (const int64_t left = ox + ScaledX(t_.PenX);
               OnScreen(left, oy + ScaledY(int64_t{lineSize_} + t_.PenY - h), w, h)) {
      const auto scaled = [](double s, int64_t v) { return SaturateDouble32(s * static_cast<double>(v)); };
      const int right = zoom_ == 200 ? scaled(xs_, t_.PenX + int64_t{w} * drawDiv_ / scale)
                                     : scaled(xs_, int64_t{w} * t_.ScaleDiv / 2 + t_.PenX);
      const int bottom = zoom_ == 200 ? scaled(ys_, int64_t{lineSize_} * drawDiv_ / 2 + t_.PenY)
                                      : scaled(ys_, (int64_t{t_.ScaleDiv} - 2) * h / 2 + t_.PenY + lineSize_);
      DxDrawImageStretched(Saturate32(left + align), Saturate32(oy + scaled(ys_, top)), Saturate32(ox + align + right),
                           Saturate32(oy + bottom), item.handle, 1);
    }
  }
  const int64_t advance = zoom_ == 200 ? 2 / scale * int64_t{w} : w;
  t_.PenX = Advanced(t_.PenX, advance * t_.ScaleDiv / 2 - t_.ScaleDiv * letter_ / 2);
  ++glyphCount_;
  if (draw_ && sharp) DxSetDrawMode(t_.NearestSampling == 1 ? 0 : g_RunSettings.drawSampling);
  if (!draw_) t_.RecordLineMetrics(lineSize_);
}

void Walk::Run() {
  MessageResources& res = g_MessageResources;
  if (t_.SourceText.empty()) return;
  if (t_.SourceText != t_.BegunText || t_.WorkText.empty() || t_.WorkText[0] == '\0') t_.BeginMessage();
  dataVersion_ = g_BasicData.DataVersion();
  if (dataVersion_ < 230) angle_ = 0.0;
  zoom_ = res.TextZoom == 200 ? 200 : 100;
  xs_ *= zoom_ / 100;
  ys_ *= zoom_ / 100;
  unit_ = xs_ == 1.0 && ys_ == 1.0;
  if (t_.ColorTableDirty) {
    t_.ColorTableDirty = 0;
    const int rows = std::max(0, g_SystemDb.GetRowCount(kColorTableType));
    t_.ColorTable.assign(rows, 0);
    for (int i = 0; i < rows; ++i) {
      const auto field = [&](int f) { return std::max(0, g_SystemDb.GetInt(kColorTableType, i, f)); };
      t_.ColorTable[i] = static_cast<int>(DxGetColor(field(0), field(1), field(2)));
    }
  }
  t_.ReadPos = 0;
  t_.ColorIndex = 0;
  t_.FontSlot = 0;
  t_.EdgeWidth = 0;
  t_.FontSize = ClampFontSize(g_SystemState.defaultFontSize);
  t_.EdgeColor = t_.ShadowColor = -1;
  const int scale = g_RunSettings.screenScale;
  t_.ScaleDiv = 2 * scale;
  if (zoom_ == 200) t_.ScaleDiv /= 2;
  glyphMode_ = res.ConfiguredGlyphIndex;
  res.GetFontHandle(0, t_.FontSize * t_.ScaleDiv / 2, GetFontThickness(), 0, -1);
  t_.PenX = t_.PenY = t_.LineIndex = 0;
  t_.UntypedBytes = 0;
  shadow_ = g_SystemState.message.ShadowOffset;
  originX_ = SaturateDouble32(t_.OriginX);
  originY_ = SaturateDouble32(t_.OriginY);
  Typed();
  drawDiv_ = g_GameStateBlock.message.OldTextOffsets == 1 ? 2 : 2 * scale;
  if (zoom_ == 200) drawDiv_ = std::max(1, drawDiv_ / 2);

  const int end = static_cast<int>(t_.WorkText.size());
  while (t_.ReadPos < end) {
    if (t_.WaitFrames > 0 && t_.ReadPos >= t_.WaitPos - 1) return;
    const int at = t_.ReadPos;
    const int n = std::min(CharBytes(at), end - at);
    t_.ReadPos += n;
    t_.UntypedBytes += std::max(0, n - 2);
    if (draw_) {
      if (instantRun_) {
        t_.TypePos = std::max(t_.TypePos, static_cast<double>(t_.ReadPos - t_.UntypedBytes));
        Typed();
      } else if (t_.ReadPos > int64_t{typed_} + t_.UntypedBytes) {
        return;
      }
    }
    if (t_.Paused && t_.PausePos < t_.ReadPos) return;
    const int c = Byte(at);
    if (c == 1) {
      const int length = Byte(at + 1), id = Byte(at + 2);
      t_.ReadPos = std::min(end, t_.ReadPos + 2);
      t_.UntypedBytes += 3;
      if (!Escape(id, length)) return;
    } else if (c == '\n') {
      LineBreak();
    } else if (c != '\r') {
      Glyph(at, n);
    }
  }
}

}  // namespace

void MessageText::Render(int draw, double angle, double xScale, double yScale) {
  Walk(*this, draw != 0, angle, xScale, yScale).Run();
}

void ResetMessageReports() { Reported().clear(); }

}  // namespace narv
