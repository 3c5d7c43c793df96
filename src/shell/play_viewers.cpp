/*
 * Shows the two test-play screens, which hold up the game while they are open. Both first capture
 * the current screen and set a small font, then draw text over a darkened copy and wait in a loop
 * that pumps window messages and polls input into g_Input. The picture viewer works out each page
 * from the live picture list as it draws it, and can go back and forth. The variable viewer first
 * turns every value into a flat list of placed items with page-end markers, then plays that list
 * once, forwards only. When the window closes during a wait, the program is told to end and the
 * viewers return at once.
 */
#include "shell/play_viewers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/variable_store.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "pictures/picture_list.h"
#include "pictures/picture_property.h"
#include "pictures/picture_record.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "platform/dx_text.h"
#include "shell/error_reporter.h"
#include "shell/input_state.h"
#include "shell/play_viewer_layout.h"
#include "shell/shell_globals.h"
#include "state/game_state.h"
#include "state/run_requests.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// Kept between openings: the picture viewer's page and the variable
// viewer's horizontal offset.
int g_PictureViewerPage = 0;
// Subtracted from the x of each text line in the variable viewer; headings and entries keep their
// unshifted positions in the layout.
int g_VariableViewerOffset = 0;

// The count must exceed this, so the 13th held poll turns the page; with the 16 ms wait between
// polls that is at least about 0.2 seconds.
constexpr int kHoldPollsToRepeat = 12;    // a held key turns the picture page after this many more
constexpr int kHoldPollsToContinue = 30;  // a held decide turns the variable page after this many more
constexpr size_t kShownTextBytes = 150;
constexpr size_t kShownStringBytes = 32;

// Converting a double outside the int32 range is undefined in C++, so the value is clamped first.
// NaN would pass through the clamp unchanged and is answered as 0 before it.
int32_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// A tweened value as the picture shows it this frame.
double Tween(const PictureRecord& p, double target, double start) {
  // Counts back from the target by the share of the move still to come. From 0 to 100 with 3 of 10
  // frames left, it gives 100 + (0 - 100) * 3 / 10 = 70. With no frames left it is the target
  // itself, and a move of 0 frames divides by 1.
  return target + (start - target) * std::max(p.MoveFramesLeft, 0) / std::max(p.MoveFrames, 1);
}
// Widened to 64 bits so that neither the difference nor its product with the frame count
// overflows. The division drops the fraction of the remaining distance, so the result leans
// towards the target: from 0 to 255 with 1 of 2 frames left it is 255 - 127 = 128, where
// Trunc(Tween()) would give 127.
int32_t TweenInt(const PictureRecord& p, int32_t target, int32_t start) {
  return static_cast<int32_t>(target + (int64_t{start} - target) * std::max(p.MoveFramesLeft, 0) /
                                           std::max(p.MoveFrames, 1));
}

// An anchor outside the table gives an empty string, so the entry shows empty brackets rather than
// reading past the array.
const char* AnchorName(int anchor) {
  static const char* const kNames[] = {"左上", "中心", "左下", "右上", "右下", "中央上", "中央下"};
  if (anchor < 0 || anchor > 6) return "";
  return LocalizeMessage(kNames[anchor]);
}

std::string Text(const char* key) { return LocalizeMessage(key); }

unsigned Colour(int r, int g, int b) { return DxGetColor(r, g, b); }

void DrawText(int x, int y, unsigned colour, const std::string& text) { DxDrawString(x, y, text.c_str(), colour, 0); }

// The screen as it stood when the viewer opened, and the viewers' font.
int CaptureScreenAndSetFont() {
  // The caller owns this image and hands it to ReleaseCapture when it is done. The capture has to
  // come before any viewer drawing, because later pages are built on it.
  const int image = DxCreateScreenImage(g_RunSettings.screenWidth, g_RunSettings.screenHeight, 0);
  DxCaptureScreenToImage(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, image, 1);
  // Full brightness, so that a tint left by the game's own drawing does not colour the viewer.
  DxSetDrawBright(255, 255, 255);
  DxChangeDefaultFont(LocalizeMessage("Meiryo"), -1);
  DxSetDefaultFontSize(11);
  DxSetDefaultFontType(2);
  DxSetDefaultFontThickness(5);
  return image;
}

void ReleaseCapture(int image) {
  DxDeleteHandle(image);
  // The font size goes back to the game's own setting, which CaptureScreenAndSetFont replaced with
  // 11.
  DxSetDefaultFontSize(g_SystemState.defaultFontSize);
}

// One step of a modal wait; false when the window is gone, and then the
// program is quitting.
bool PumpAndPoll() {
  if (DxProcessMessages() != 0) {
    EndTheGame();
    return false;
  }
  // Messages are handled first, so a closed window is noticed before any input is acted on.
  g_Shell.inputPoller.Poll(g_Input);
  return true;
}

void DarkenScreen() {
  // Black at 190 of 255 covers about three quarters of what is there. The effect adds up when
  // repeated on the same picture, so a caller that wants an even shade draws the captured screen
  // again first.
  DxSetDrawBlendMode(1, 190);
  DxDrawBox(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, Colour(0, 0, 0), 1);
  DxSetDrawBlendMode(0, 255);
}

// ---- The picture viewer ---------------------------------------------------

class PictureViewer {
 public:
  // Shift or the middle button held at opening limits the list to pictures under the pointer. The
  // position is saved here because the polls during the viewer overwrite g_Input.
  PictureViewer() {
    mouseMode_ = g_Input.shiftHeld || g_Input.mouseMiddleHeld;
    mouseX_ = g_Input.mouseX;
    mouseY_ = g_Input.mouseY;
  }

  // False when the window went while it was shown.
  bool Run() {
    image_ = CaptureScreenAndSetFont();
    lineHeight_ = g_RunSettings.tileSize == 16 && g_RunSettings.screenScale == 1 ? 9 : 10;
    count_ = 0;
    for (PictureRecord& p : g_PictureList.Records) count_ += Listed(p) ? 1 : 0;
    // An entry is four lines high, and 28 pixels at the bottom stay free for the footer. At height
    // 480 with 10-pixel lines this is 452 / 40 = 11 entries. At least 1 keeps the divisions by
    // perPage_ valid on a very low screen.
    perPage_ = std::max(1, (g_RunSettings.screenHeight - 28) / (4 * lineHeight_));
    // The remembered page may no longer exist, as pictures can have gone since. With 23 listed at
    // 11 a page the last page is 22 / 11 = 2, so a remembered 5 becomes 2. With nothing listed the
    // quotient can be -1, which the next line raises to 0.
    page_ = std::min(g_PictureViewerPage, (count_ - 1) / perPage_);
    page_ = std::max(page_, 0);
    DrawPage();

    // Both hold counts start again with every page drawn.
    int downHeld = 0, upHeld = 0;
    // Called before each group of tests, so a page turned by one test does not also count towards
    // a repeat in the next one. DrawPage sets drawn_, and this clears it.
    const auto restartCountsOnNewPage = [&] {
      if (drawn_) downHeld = upHeld = 0;
      drawn_ = false;
    };
    for (;;) {
      if (!PumpAndPoll()) return false;
      restartCountsOnNewPage();
      const InputState& in = g_Input;
      // Down and the wheel only turn pages; decide and the left button also leave from the last
      // page. When both come in the same poll, the turning kind wins and the viewer stays open.
      const bool forward = in.direction4Pressed == 2 || in.mouseWheel <= -1;
      if (in.buttonPressed[0] || in.mouseLeftPressed || forward) {
        if (!Forward(!forward)) break;
      }
      restartCountsOnNewPage();
      if (in.buttonHeld[0] || in.mouseLeftHeld || in.direction4 == 2) {
        // Held decide leaves on the last page, while held down stays there. Since no page is drawn
        // in that case, downHeld keeps growing until the key is let go.
        if (++downHeld > kHoldPollsToRepeat && !Forward(in.direction4 != 2)) break;
      } else {
        downHeld = 0;
      }
      restartCountsOnNewPage();
      // A new press goes straight to Back and is not counted; upHeld grows only on the polls after
      // it.
      if (in.direction4Pressed == 8 || in.mouseWheel >= 1) {
        Back();
      } else if (in.direction4 == 8) {
        if (++upHeld > kHoldPollsToRepeat) Back();
      } else {
        upHeld = 0;
      }
      if (in.ctrlPressed || in.buttonHeld[1] || in.mouseRightHeld) {
        // Leaving by cancel or Ctrl keeps the page for the next opening, unlike leaving past the
        // last page, which Forward resets to 0.
        g_PictureViewerPage = page_;
        break;
      }
      DxWait(16);
    }
    ReleaseCapture(image_);
    return true;
  }

 private:
  // The mouse test reads the pointer where it stood when the viewer opened.
  bool Listed(PictureRecord& p) {
    // The property lookup takes no pointer position, so the saved one is written into g_Input
    // before each test. Without this the set of listed pictures would change as the mouse moves,
    // and count_ would no longer fit it.
    if (!mouseMode_) return true;
    g_Input.mouseX = mouseX_;
    g_Input.mouseY = mouseY_;
    return GetPictureProperty(p, 8) == 1;
  }

  // The next page when there is one. On the last page a press that may
  // leave ends the viewer (false), which starts at the first page next time.
  bool Forward(bool mayLeave) {
    // With 23 pictures at 11 a page, page 1 goes on because 23 > 22, and page 2 is the last
    // because 23 is not above 33.
    if (count_ > (page_ + 1) * perPage_) {
      ++page_;
      DrawPage();
      return true;
    }
    if (!mayLeave) return true;
    g_PictureViewerPage = 0;
    return false;
  }

  void Back() {
    // On the first page this draws the same page again, which also restarts the hold counts.
    page_ = std::max(page_ - 1, 0);
    DrawPage();
  }

  void DrawPage() {
    drawn_ = true;
    const int h = lineHeight_;
    // Starts from the clean capture, since otherwise the previous page's text would stay and the
    // shade would deepen with each turn.
    DxDrawImage(0, 0, image_, 0);
    DarkenScreen();
    DrawText(0, 0, Colour(255, 255, 111),
             Text("■ピクチャ詳細一覧 (上下キー・ホイールでページ切り替え / キャンセル･Ctrlで抜ける）"));
    int y = 2 * h, shown = 0;
    std::vector<PictureRecord>& list = g_PictureList.Records;
    size_t at = 0;
    if (!mouseMode_) {
      // With all pictures listed, the start of the page is a plain multiplication. In mouse mode
      // the listed ones are scattered, so the branch below walks the list until it has passed as
      // many matches as the earlier pages hold.
      at = std::min(list.size(), static_cast<size_t>(page_) * perPage_);
    } else {
      for (int passed = 0; at < list.size() && passed < page_ * perPage_; ++at) passed += Listed(list[at]) ? 1 : 0;
    }
    for (; at < list.size();) {
      // The index moves on before the test, so after the loop it stands just behind the last
      // record looked at, which is what the scroll bar takes as its lower end.
      PictureRecord& p = list[at++];
      if (!Listed(p)) continue;
      ++shown;
      DrawEntry(p, y);
      y += 4 * h;
      if (y >= g_RunSettings.screenHeight - 28) break;
    }
    DrawText(0, y, Colour(255, 255, 111),
             FormatMessageText(LocalizeMessage("■■■■  %d / %d ■■■■"), std::min((page_ + 1) * perPage_, count_),
                               count_));
    DrawScrollBar(static_cast<int>(at), shown);
    DxFlipScreen();
  }

  void DrawScrollBar(int next, int shown) {
    // At least 1, because an empty list would otherwise divide by zero below.
    const int total = std::max(count_, 1);
    const int w = g_RunSettings.screenWidth, hgt = g_RunSettings.screenHeight;
    int left, top, bottom, span;
    if (w <= 640) {
      left = 620, top = 5, bottom = 475, span = 470;
    } else if (w >= 800) {
      left = 780, top = 5, bottom = hgt - 5, span = hgt - 10;
    } else {
      // Widths from 641 to 799 get no bar.
      return;
    }
    DxSetDrawBlendMode(1, 190);
    DxDrawBox(left, top, left + 16, bottom, Colour(225, 225, 255), 0);
    // The thumb covers the records from next - shown up to next. For 23 pictures on a 640-wide
    // screen, the second page of 11 has next = 22, so the thumb runs from 5 + 11 * 470 / 23 = 229
    // to 5 + 22 * 470 / 23 = 454.
    DxDrawBox(left, top + (next - shown) * span / total, left + 16, top + next * span / total,
              Colour(125, 125, 255), 1);
    DxSetDrawBlendMode(0, 255);
  }

  void DrawEntry(PictureRecord& p, int y) {
    const int h = lineHeight_;
    const PictureEntryText text = DescribePictureEntry(p);
    DrawText(0, y, Colour(255, 255, 255), text.line1);
    // Drawn before the second and third lines, so a long line runs over the map and stays
    // readable.
    DrawMiniMap(p, y);
    DrawText(0, y + h, Colour(220, 220, 220), text.line2);
    DrawText(0, y + 2 * h, Colour(220, 220, 220), text.line3);
    // The rule ends left of the scroll bar: at 610 on a 640-wide screen, where the bar begins at
    // 620, and at 770 on wider ones, where it begins at 780.
    DxDrawLine(0, y + 3 * h + 4, std::min(g_RunSettings.screenWidth - 30, 770), y + 3 * h + 4, Colour(127, 127, 255),
               1);
  }

  void DrawMiniMap(const PictureRecord& p, int y) {
    // The number of units that share one pixel of the map, chosen so the screen height comes to
    // about 30 pixels. At height 480 and scale 1 it is 16, so a picture edge at 320 falls on pixel
    // 20.
    const int d = std::max(1, (g_RunSettings.screenHeight / 30) / std::max(g_RunSettings.screenScale, 1));
    if (!p.FreeCorners) {
      const int x0 = g_RunSettings.screenWidth > 800 ? 630 : 500;
      DxDrawBox(x0 - 1, y - 1, x0 + g_RunSettings.screenWidth * 30 / std::max(g_RunSettings.screenHeight, 1) + 1,
                y + 31, Colour(155, 155, 155), 0);
      const int32_t l = Trunc(p.DrawnLeft / d), r = Trunc(p.DrawnRight / d);
      const int32_t t = Trunc(p.DrawnTop / d), b = Trunc(p.DrawnBottom / d);
      // The edges are sorted because the right one can lie left of the left one, or the bottom
      // above the top. The 1 added when drawing keeps a picture narrower than d from having no
      // extent at all.
      const int left = std::min(l, r), right = std::max(l, r), top = std::min(t, b), bottom = std::max(t, b);
      DxSetDrawBlendMode(1, 120);
      DxDrawBox(x0 + left, y + top, x0 + 1 + right, y + 1 + bottom, Colour(205, 105, 105), 1);
      DxSetDrawBlendMode(0, 255);
      DxDrawBox(x0 + left, y + top, x0 + 1 + right, y + 1 + bottom, Colour(255, 105, 105), 0);
      return;
    }
    DxDrawBox(549, y - 1, 591, y + 31, Colour(155, 155, 155), 0);
    int cx[4], cy[4];
    for (int k = 0; k < 4; ++k) {
      // Free corners are worked out from the move itself, not from the Drawn edges used above.
      // Pixel 550 is the inside left of the fixed frame.
      cx[k] = 550 + Trunc(Tween(p, p.CornerX[k], p.CornerXStart[k])) / d;
      cy[k] = y + Trunc(Tween(p, p.CornerY[k], p.CornerYStart[k])) / d;
    }
    // Corners are stored row by row, so going round the outline means the order 0, 1, 3, 2; taking
    // the indices in sequence would draw crossing lines. The two triangles share the diagonal from
    // top right to bottom left.
    constexpr int kTL = 0, kTR = 1, kBL = 2, kBR = 3;
    DxSetDrawBlendMode(1, 255);
    DxDrawTriangle(cx[kTL], cy[kTL], cx[kTR], cy[kTR], cx[kBL], cy[kBL], Colour(105, 55, 55), 1);
    DxDrawTriangle(cx[kBR], cy[kBR], cx[kTR], cy[kTR], cx[kBL], cy[kBL], Colour(105, 55, 55), 1);
    DxSetDrawBlendMode(0, 255);
    const unsigned edge = Colour(255, 105, 105);
    DxDrawLine(cx[kTL], cy[kTL], cx[kTR], cy[kTR], edge, 1);
    DxDrawLine(cx[kTR], cy[kTR], cx[kBR], cy[kBR], edge, 1);
    DxDrawLine(cx[kBR], cy[kBR], cx[kBL], cy[kBL], edge, 1);
    DxDrawLine(cx[kBL], cy[kBL], cx[kTL], cy[kTL], edge, 1);
  }

  bool mouseMode_ = false;
  int mouseX_ = 0, mouseY_ = 0;
  // Owned from the start of Run until its ReleaseCapture.
  int image_ = -1;
  int lineHeight_ = 10;
  // Set by Run before the first page; page_ counts from 0. count_ covers only pictures that pass
  // Listed and is not refreshed while the viewer is open.
  int count_ = 0, perPage_ = 1, page_ = 0;
  bool drawn_ = false;  // a page was drawn in this wait step
};

// ---- The variable viewer --------------------------------------------------

// Rows of a system database type; -1 when the database has no such type.
int Rows(int type) { return g_SystemDb.GetRowCount(type); }

std::string Name(int type, int row) { return g_SystemDb.GetDataName(type, row, 0); }

// The first bytes of a string value, as the listing shows it: it may cut a
// character in two.
std::string Cut(std::string s, size_t bytes) {
  if (s.size() > bytes) s.resize(bytes);
  return s;
}

// Walks the listing: headings and entries placed in columns of 320 pixels,
// a page ended whenever the columns reach the page width.
class VariableLayoutBuilder {
 public:
  explicit VariableLayoutBuilder(VariableViewerLayout& out) : out_(out) {}

  void Heading(int section, std::string text) {
    // A heading may sit 20 pixels lower than an entry, and it moves to a new column but does not
    // end a page. Only an entry does that.
    if (!first_ && y_ >= g_RunSettings.screenHeight - 8) y_ = 0, x_ += 320;
    first_ = false;
    out_.items.push_back({VariableViewerItem::kHeading, x_, y_, section, std::move(text), 0, 0});
    y_ += 10;
  }

  void Entry(int section, std::string text) {
    // Column first, then page: the wrap raises x_, and the check below sees whether that column
    // still fits. At 640x480 the first column takes one heading and 44 entries, the second 46, and
    // the next entry closes the page.
    if (y_ >= g_RunSettings.screenHeight - 28) y_ = 0, x_ += 320;
    if (x_ >= out_.pageWidth) {
      EndPage();
      x_ = 0;
    }
    out_.items.push_back({VariableViewerItem::kEntry, x_, y_, section, std::move(text), 0, 0});
    ++entries_;
    y_ += 10;
  }

  void EndPage() {
    VariableViewerItem end;
    end.kind = VariableViewerItem::kPageEnd;
    end.x = x_, end.y = y_;
    // The two counts form a half-open range of the entries on this page, which DrawPageEnd turns
    // into the thumb's ends.
    end.entriesBefore = pageStart_;
    end.entriesSoFar = entries_;
    out_.items.push_back(end);
    pageStart_ = entries_;
  }

 private:
  VariableViewerLayout& out_;
  // Row 0 of the first column stays free for the event line that ShowVariableViewer draws on the
  // first page.
  int x_ = 0, y_ = 10;
  bool first_ = true;
  int entries_ = 0, pageStart_ = 0;
};

void DrawPageEnd(const VariableViewerItem& end, int total) {
  const int w = g_RunSettings.screenWidth, h = g_RunSettings.screenHeight;
  DxSetDrawBlendMode(1, 190);
  DxDrawBox(5, h - 10, w - 5, h, Colour(225, 225, 255), 0);
  // With nothing listed the thumb has no extent to show.
  if (total > 0) {
    // With 200 entries of which the first 90 are on page one, a 640-wide screen gets a thumb from
    // 5 to 5 + 630 * 90 / 200 = 288.
    DxDrawBox(5 + (w - 10) * end.entriesBefore / total, h - 10, 5 + (w - 10) * end.entriesSoFar / total, h,
              Colour(125, 125, 255), 1);
  }
  DxSetDrawBlendMode(1, 255);
}

// Waits for decide or the left button: a new press, or one held for more
// than 30 polls since neither was last held (`held` runs on from page to
// page). False when the window went.
bool WaitForNextPage(int& held) {
  for (;;) {
    if (!PumpAndPoll()) return false;
    const InputState& in = g_Input;
    // Letting go of both resets the count. Once it has passed 30 and the button stays down, every
    // further page goes by after a single poll, which lets a long listing run through.
    held = in.buttonHeld[0] || in.mouseLeftHeld ? held + 1 : 0;
    if (in.buttonPressed[0] || in.mouseLeftPressed || held > kHoldPollsToContinue) return true;
    DxWait(16);
  }
}

}  // namespace

std::string PictureEventLocation(int32_t mapId, int32_t mapEventId, int32_t commonEventId, int32_t line, bool moved) {
  std::string out;
  if (mapEventId != -1) {
    out += " Map" + std::to_string(mapId) + (moved ? " MapEv" : " Ev") + std::to_string(mapEventId);
  }
  if (commonEventId != -1) out += Text(" コモン") + std::to_string(commonEventId);
  if (line != -1) out += " / " + std::to_string(line) + Text("行 ");
  return out;
}

std::string PictureViewerText(const std::string& sourceText) {
  std::string text = EscapesToSourceCodes(StripControlEscapes(sourceText));
  // Cut by bytes before the line breaks are replaced, so the result can be longer than the limit
  // by one byte for each break.
  if (text.size() > kShownTextBytes) text.resize(kShownTextBytes);
  std::string out;
  int from = 0;
  // Each line break outside an escape becomes a visible backslash and n, which keeps the entry on
  // one line. The search resumes one byte behind the break.
  for (int at; (at = FindOutsideEscapes(text, "\n", from)) >= 0; from = at + 1) {
    out.append(text, static_cast<size_t>(from), static_cast<size_t>(at - from));
    out += "\\n";
  }
  out.append(text, static_cast<size_t>(from), std::string::npos);
  return out;
}

PictureEntryText DescribePictureEntry(PictureRecord& p) {
  PictureEntryText out;
  if (!p.FreeCorners) {
    std::string label, source;
    // Text is tested before window, so a record with both flags is shown as text.
    if (p.IsText) {
      label = Text("文字列:");
      source = PictureViewerText(p.Text.SourceText);
    } else if (p.IsWindow) {
      label = Text("ウィンドウ:");
      source = p.Name;
    } else {
      label = Text("ファイル:");
      source = p.Name;
    }
    const int32_t originX = p.ScrollsWithMap ? g_MapState.displayX / 4 : 0;
    const int32_t originY = p.ScrollsWithMap ? g_MapState.displayY / 4 : 0;
    // Shows the position on screen: the moving value, less the map scroll when the picture follows
    // the map, plus the wrap shift. A settled X of 300 with displayX at 400 and no wrap shows as
    // 200.
    const int32_t x = Trunc(Tween(p, p.X, p.XStart)) - originX + p.WrapOffsetX;
    const int32_t y = Trunc(Tween(p, p.Y, p.YStart)) - originY + p.WrapOffsetY;
    const int32_t width = GetPictureProperty(p, 2), height = GetPictureProperty(p, 3);
    out.line1 = FormatMessageText(LocalizeMessage("■ID: %d / X:%d Y:%d [%s] サイズ=X:%d Y:%d / %s%s"), p.Number, x, y,
                                  AnchorName(p.Anchor), width, height, label.c_str(), source.c_str());
  } else {
    // Filled as x, y pairs in corner order, which is also the order of the four bracketed pairs in
    // the format string.
    int32_t c[8];
    for (int k = 0; k < 4; ++k) {
      c[2 * k] = Trunc(Tween(p, p.CornerX[k], p.CornerXStart[k]));
      c[2 * k + 1] = Trunc(Tween(p, p.CornerY[k], p.CornerYStart[k]));
    }
    const std::string label = Text("自由変形:");
    out.line1 = FormatMessageText(LocalizeMessage("■ID: %d / 左上[%d,%d] 右上[%d,%d] 左下[%d,%d] 右下[%d,%d] / %s%s"),
                                  p.Number, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], label.c_str(),
                                  p.Name.c_str());
  }
  // The delay of the command that waits first; our queue keeps one entry
  // per waiting command.
  const int32_t delay = !p.DelayedCommands.empty() ? p.DelayedCommands.front().delay : 0;
  out.line2 = FormatMessageText(
      LocalizeMessage("　不透明度:%d / 角度:%d / 拡大率 横%d％ 縦%d％ /動作フレーム:残%d(ディレイ:%d)"),
      TweenInt(p, p.Opacity, p.OpacityStart), TweenInt(p, p.Angle, p.AngleStart), Trunc(Tween(p, p.ZoomX, p.ZoomXStart)),
      Trunc(Tween(p, p.ZoomY, p.ZoomYStart)), std::max(p.MoveFramesLeft, 0), delay);
  const std::string shown = PictureEventLocation(p.ShownMapId, p.ShownMapEventId, p.ShownCommonEventId, p.ShownLine, false);
  const std::string moved = PictureEventLocation(p.MovedMapId, p.MovedMapEventId, p.MovedCommonEventId, p.MovedLine, true);
  out.line3 = FormatMessageText(LocalizeMessage("　最後に[表示]したEv 【%s】 /  最後に[移動]したEv 【%s】"), shown.c_str(),
                                moved.c_str());
  return out;
}

VariableViewerLayout LayOutVariableViewer() {
  VariableViewerLayout out;
  const int scale = std::max(g_RunSettings.screenScale, 1);
  // Rounds down to whole columns of 320, though a screen up to 20 pixels short of another column
  // still gets it: 800 gives 640, and 1260 gives 1280. It is never less than one column.
  out.pageWidth = std::max(320, ((g_RunSettings.screenWidth / scale) * scale + 20) / 320 * 320);
  const int sets = static_cast<int>(g_VariableStore.VariableSets.size());
  for (int s = 0; s < sets; ++s) out.total += Rows(14 + s);
  out.total += Rows(4) + Rows(6) + Rows(5);

  VariableLayoutBuilder b(out);
  b.Heading(1, Text("■通常変数-----"));
  for (int s = 0; s < sets; ++s) {
    for (int i = 0; i < Rows(14 + s); ++i) {
      // Each kind of value has its own address range, and the database type with the same rows
      // supplies the names. Variable 5 of set 2 is read at 2,000,000 + 200,000 + 5 and named by
      // type 16. A missing type has -1 rows, so its loop does not run.
      b.Entry(1, FormatMessageText(LocalizeMessage("■V%d-%.2i:%5d(%s)"), s, i,
                                   g_VariableStore.ReadInt(2'000'000 + s * 100'000 + i), Name(14 + s, i).c_str()));
    }
  }
  b.Heading(2, Text("■文字列変数---"));
  for (int i = 0; i < Rows(4); ++i) {
    b.Entry(2, FormatMessageText(LocalizeMessage("●S%.2i:%s(%s)"), i,
                                 Cut(g_VariableStore.ReadString(3'000'000 + i), kShownStringBytes).c_str(),
                                 Name(4, i).c_str()));
  }
  b.Heading(3, Text("■ｼｽﾃﾑ変数-----"));
  for (int i = 0; i < Rows(6); ++i) {
    b.Entry(3, FormatMessageText(LocalizeMessage("★Sys%.2i:%5d(%s)"), i, g_VariableStore.ReadInt(9'000'000 + i),
                                 Name(6, i).c_str()));
  }
  b.Heading(4, Text("■ｼｽﾃﾑ文字列(読み取り専用)---"));
  for (int i = 0; i < Rows(5); ++i) {
    b.Entry(4, FormatMessageText(LocalizeMessage("※SysS%.2i:%s(%s)"), i,
                                 Cut(g_VariableStore.ReadString(9'900'000 + i), kShownStringBytes).c_str(),
                                 Name(5, i).c_str()));
  }
  // Entries close a page only when the next one needs room, so the last page is closed here. The
  // list therefore ends with a page end even when there are no entries, and ShowVariableViewer
  // counts on that.
  b.EndPage();
  return out;
}

void ShowPictureViewer() {
  if (!g_RunSettings.testPlay) return;
  // Must be a named object: it lasts until the function returns, whereas a temporary would end on
  // this line.
  const ModalWait wait("the picture viewer");
  PictureViewer().Run();
}

void ShowVariableViewer(bool resetOffset) {
  if (!g_RunSettings.testPlay) return;
  const ModalWait wait("the variable viewer");
  if (resetOffset) g_VariableViewerOffset = 0;
  const int o = g_VariableViewerOffset;
  const int image = CaptureScreenAndSetFont();
  // Every value is read before the first page: the game stands still while
  // the viewer is open.
  const VariableViewerLayout layout = LayOutVariableViewer();

  DarkenScreen();
  // Drawn ahead of the item loop, so it appears on the first page only.
  DrawText(-o, 0, Colour(255, 255, 255),
           FormatMessageText(LocalizeMessage("Ev%d CommonEv%d %d行"), g_MainInterpreter.mapEventId,
                             g_MainInterpreter.commonEventId, g_MainInterpreter.line));
  int held = 0;
  const size_t last = layout.items.size() - 1;
  for (size_t k = 0; k < layout.items.size(); ++k) {
    const VariableViewerItem& item = layout.items[k];
    if (item.kind != VariableViewerItem::kPageEnd) {
      const unsigned colour = item.kind == VariableViewerItem::kHeading ? Colour(255, 255, 111) : Colour(255, 255, 255);
      DrawText(item.x - o, item.y, colour, item.text);
      continue;
    }
    DrawPageEnd(item, layout.total);
    DxFlipScreen();
    if (!WaitForNextPage(held)) return;
    // Checked before the line below looks at item k + 1, which exists for every page end but the
    // last: such a page end is always followed by the entry that caused it.
    if (k == last) break;
    // The next page: the variables' pages darken what the last page left,
    // the later sections' pages start again from the captured screen.
    if (layout.items[k + 1].section >= 2) DxDrawImage(0, 0, image, 0);
    DarkenScreen();
  }
  ReleaseCapture(image);
}

}  // namespace narv
