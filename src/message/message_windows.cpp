#include "message/message_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "catalogue/message_catalogue.h"
#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/integer_math.h"
#include "message/control_expansion.h"
#include "message/message_host.h"
#include "message/message_resources.h"
#include "screen/graphic_cache.h"
#include "state/game_state.h"
#include "state/input_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kWindowImageType = 10;  // system database type of the window skins
constexpr int kPageCursorRow = 0, kChoiceWindowRow = 1, kChoiceCursorRow = 2;
constexpr int kAnimHold = 5;  // frames each cursor cell stays
constexpr int kBlinkPeriod = 140;
constexpr int kBlinkStep = 3;
constexpr int kFadeInStep = 64, kFadeOutStep = 60;
constexpr int kChoiceOpenDelay = 4;
constexpr int kNewGeometryVersion = 230;
constexpr int kTallerBottomVersion = 228;
constexpr int kOwnOpenDelayVersion = 315;
constexpr int kLeftKeyResult = 98, kRightKeyResult = 99, kClosedResult = 100;
constexpr int kDirUp = 8, kDirDown = 2;

// A skin row the game does not have reads as no image, not as a broken
// database: older and smaller games simply draw no cursor or frame.
std::string SkinName(int row) {
  if (g_SystemDb.GetRowCount(kWindowImageType) <= row || g_SystemDb.GetFieldCount(kWindowImageType) < 1) return "";
  return g_SystemDb.GetString(kWindowImageType, row, 0);
}
int SkinFrames(int row) {
  if (g_SystemDb.GetRowCount(kWindowImageType) <= row || !g_SystemDb.IsIntField(kWindowImageType, 1)) return 1;
  return std::max(1, g_SystemDb.GetInt(kWindowImageType, row, 1));
}

// Step 4 of both windows: the typewriter moves on unless a pause or a wait
// holds it; a wait runs down by the frame step.
void StepTypewriter(MessageText& t) {
  const int step = g_RunSettings.frameStep;
  t.PrevTypePos = t.TypePos;
  if (!t.Paused && t.WaitFrames <= 0) t.TypePos = std::min(kMaxTypePos, t.TypePos + step * t.TypingSpeed / 30.0);
  if (t.WaitFrames >= 1) t.WaitFrames -= step;
}

// In doubles: a negative speed from a save or a command takes the
// typewriter down without bound, frame after frame.
bool TypedOut(const MessageText& t) {
  return std::trunc(t.TypePos) + t.UntypedBytes >= static_cast<double>(t.WorkText.size());
}

bool MouseOn() { return g_SystemState.message.mouseInput == 1; }

// The nine cells of a 3 x 3 skin stretched over (l, t)-(r, b), cells
// `first` .. `first` + 8 of `cells`, each w x h, in drawn pixels. The box
// comes from window places a save or a command may set to any int, so it
// is wide and each edge is held to the int range only for the draw.
void DrawNineCells(const std::vector<int>& cells, size_t first, int64_t l, int64_t t, int64_t r, int64_t b, int w,
                   int h) {
  if (cells.size() < first + 9) return;
  const int xs[4] = {Saturate32(l), Saturate32(l + w), Saturate32(r - w), Saturate32(r)};
  const int ys[4] = {Saturate32(t), Saturate32(t + h), Saturate32(b - h), Saturate32(b)};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      DxDrawImageStretched(xs[col], ys[row], xs[col + 1], ys[row + 1], cells[first + row * 3 + col], 1);
}

// A skin cut into 3 columns and `rows` rows: its whole image (-1 none) and
// the size of one cell (0 x 0 without an image).
int LoadSkin(int rows, std::vector<int>* cells, const std::string& name, int* cellWidth, int* cellHeight) {
  const int image = LoadDividedGraphic(3, rows, cells, false, name);
  *cellWidth = *cellHeight = 0;
  if (image != -1) {
    int w = 0, h = 0;
    DxGetImageSize(image, &w, &h);
    *cellWidth = w / 3;
    *cellHeight = h / rows;
  }
  return image;
}

// The choice cursor: a skin of 3 cell rows per frame. Its frame count is a
// number of the game's data, so it is held to the frames the sheet holds
// with cells of at least one pixel (one frame at the least) before any cell
// is cut: a damaged count neither overflows nor cuts billions of cells. A
// count above that is reported.
int LoadCursorSkin(int* frames, std::vector<int>* cells, const std::string& name, int* cellWidth, int* cellHeight) {
  // Without a list no cell is cut: the division only names the request in
  // the report of a missing file.
  const int asked = static_cast<int>(std::min<int64_t>(int64_t{3} * *frames, INT32_MAX));
  const int image = LoadDividedGraphic(3, asked, nullptr, false, name);
  *cellWidth = *cellHeight = 0;
  cells->clear();
  if (image == -1) {
    *frames = 1;
    return -1;
  }
  int w = 0, h = 0;
  DxGetImageSize(image, &w, &h);
  if (*frames > h / 3) {
    ReportError(true, LocalizeMessage("システムデータベース タイプ10「ウィンドウ画像」、データ2の"),
                LocalizeMessage("選択肢カーソル指定の「縦分割数」が[画像サイズ/3]を超えています！"),
                LocalizeMessage("「縦分割数」を減らしてください。一部環境でゲームが強制終了する可能性があります。"));
    *frames = std::max(1, h / 3);
  }
  const int rows = 3 * *frames;
  const int cw = w / 3, ch = h / rows;
  cells->push_back(image);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) cells->push_back(DxCreateSubImage(c * cw, r * ch, cw, ch, image));
  *cellWidth = cw;
  *cellHeight = ch;
  return image;
}

int TileCode() {
  switch (g_RunSettings.tileSize) {
    case 48: return 3;
    case 40: return 2;
    case 32: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- Message window ----------------------------------------------------------

MessageWindow::~MessageWindow() {
  if (CursorImage != -1) DxDeleteHandle(CursorImage);
}

void MessageWindow::LoadImages() {
  if (CursorImage != -1) DxDeleteHandle(CursorImage);
  OpenDelay = 0;
  Showing = WaitingKey = 0;
  Placed = 0;
  WindowY = 0;
  const std::string name = SkinName(kPageCursorRow);
  CursorFrames = SkinFrames(kPageCursorRow);
  CursorImage = LoadDividedGraphic(1, 1, nullptr, false, name);
  HasCursor = CursorImage != -1 ? 1 : 0;
  Text().ColorTableDirty = 1;
  CursorWidth = CursorHeight = 0;
  if (HasCursor) DxGetImageSize(CursorImage, &CursorWidth, &CursorHeight);
  // The frames are stacked cells of at least one pixel: a count from the
  // game's data beyond that is reported and held to it, so the animation
  // counter cannot overflow. Without a sheet there is one frame.
  const int holds = std::max(1, CursorHeight);
  if (HasCursor && CursorFrames > holds) {
    ReportError(true,
                FormatMessageText(LocalizeMessage("分割数が画像サイズより大きすぎます！ 横%d分割 縦%d分割  サイズX=%d Y=%d"),
                                  1, CursorFrames, CursorWidth, CursorHeight),
                name,
                LocalizeMessage("「縦分割数」を減らしてください。一部環境でゲームが強制終了する可能性があります。"));
  }
  CursorFrames = HasCursor ? std::min(CursorFrames, holds) : 1;
  CursorAnim = 0;
}

void MessageWindow::Place() {
  // The place may be any int (a save's, a command's): scaled wide.
  const int64_t scale = g_RunSettings.screenScale;
  const int64_t x = g_SystemState.message.messageWindowX == -1 ? g_RunSettings.screenWidth / 2 / 20
                                                       : g_SystemState.message.messageWindowX * scale;
  const int64_t y = g_SystemState.message.messageWindowY == -1
                        ? static_cast<int>(g_RunSettings.screenHeight * 9.5 / 15.0)
                        : g_SystemState.message.messageWindowY * scale;
  Text().OriginX = static_cast<float>(x);
  Text().OriginY = static_cast<float>(y);
  WindowY = Saturate32(y);
  Placed = 1;
}

bool MessageWindow::ClosingInput() const {
  return g_Input.buttonPressed[0] || g_Input.buttonPressed[1] || (MouseOn() && g_Input.mouseLeftPressed);
}

void MessageWindow::Update() {
  GameStateBlock& b = g_GameStateBlock;
  MessageText& t = Text();
  b.message.MessageTyped = 0;
  b.message.MessageShowing = Showing;
  CursorAnim = (CursorAnim + 1) % (kAnimHold * std::max(1, CursorFrames));

  if (OpenDelay > 0) {
    if (--OpenDelay == 0) Place();
    return;
  }
  StepTypewriter(t);

  if (Showing) {
    if (!b.message.MessageWithChoices && b.message.CloseMessageRequest) {
      Close();
      return;
    }
    if (t.Paused) {
      WaitingKey = 1;
      if (ClosingInput()) t.Paused = 0;
      return;
    }
    if (TypedOut(t)) {
      b.message.MessageTyped = 1;
      WaitingKey = 1;
      if (!b.message.MessageWithChoices) {
        if (ClosingInput() || t.AutoClose) Close();
      } else {
        WaitingKey = 0;
        if (b.message.CloseMessageAfterChoice) Close();
      }
    }
    return;
  }

  if (!b.message.PendingMessage.empty()) {
    Showing = 1;
    b.message.WindowOpen = 1;
    t.TypingSpeed = g_SystemState.message.messageSpeed;
    t.BegunText.clear();
    t.SourceText = b.message.PendingMessage;
    OpenDelay = g_BasicData.DataVersion() >= kOwnOpenDelayVersion ? b.message.MessageOpenDelay
                                                                  : g_SystemState.message.messageOpenDelay;
    t.Render(0, 0.0, 1.0, 1.0);
    Place();
    return;
  }
  if (Placed) {
    Placed = 0;
    b.message.WindowOpen = 0;
  }
}

void MessageWindow::Close() {
  GameStateBlock& b = g_GameStateBlock;
  WaitingKey = 0;
  Text().SourceText.clear();
  Showing = 0;
  if (b.message.MessageWaitKind == 1 && b.message.MessageWaiter) b.message.MessageWaiter->messageWait = 0;
  b.message.CloseMessageRequest = 0;
  b.message.PendingMessage.clear();
  b.message.MessageWaitKind = -1;
  b.message.MessageWaiter = nullptr;
  b.message.WindowOpen = 0;
  b.message.MessageWithChoices = 0;
  b.message.CloseMessageAfterChoice = 0;
}

void MessageWindow::Draw() {
  const SystemState& s = g_SystemState;
  if (HasCursor && WaitingKey && CursorImage != -1) {
    if (g_RunSettings.softMode) DxSetDrawBlendMode(1, 254);
    else DxSetDrawBlendMode(0, 255);
    const int frames = std::max(1, CursorFrames);
    const int k = CursorAnim / kAnimHold;
    const int c = CursorHeight / frames;
    const int x = s.message.pageCursorX - CursorWidth / 2;
    const int h = g_RunSettings.screenHeight;
    const int scale = g_RunSettings.screenScale;
    const int placedY = static_cast<int>(std::max<int64_t>(
        0, std::min<int64_t>(static_cast<int>(h * 14.5 / 15.0),
                             int64_t{s.message.messageWindowY} + s.message.pageCursorOffsetY)));
    const int defaultY = static_cast<int>(h * 14.2 / 15.0);
    if (scale == 1) {
      const int y = s.message.messageWindowY == -1 ? defaultY : placedY;
      DxDrawImagePart(x, y, 0, k * c, CursorWidth, c, CursorImage, 1, 0, 0);
    } else {
      const int cell = DxCreateSubImage(0, k * c, CursorWidth, c, CursorImage);
      const int x1 = x * scale, x2 = (s.message.pageCursorX + CursorWidth - CursorWidth / 2) * scale;
      if (s.message.messageWindowY == -1) {
        DxDrawImageStretched(x1, defaultY, x2, (c + static_cast<int>(g_RunSettings.tileSize * 14.2)) * scale, cell, 1);
      } else {
        DxDrawImageStretched(x1, placedY * scale, x2, placedY * scale + CursorHeight * scale / frames, cell, 1);
      }
      if (cell != -1) DxDeleteHandle(cell);
    }
  }
  if (OpenDelay <= 0) {
    DxSetDrawBlendMode(0, 255);
    Text().Render(1, 0.0, 1.0, 1.0);
  }
}

// ---- Choice window -----------------------------------------------------------

ChoiceWindow::ChoiceWindow() { text.ChoiceMode = 1; }

ChoiceWindow::~ChoiceWindow() { FreeImages(); }

void ChoiceWindow::FreeImages() {
  if (HasCursor) {
    DxDeleteHandle(CursorImage);
    HasCursor = 0;
  }
  CursorImage = -1;
  // The whole cursor image heads its cell list and was deleted above.
  for (size_t i = 0; i < WindowCells.size(); ++i) DxDeleteHandle(WindowCells[i]);
  for (size_t i = 1; i < CursorCells.size(); ++i) DxDeleteHandle(CursorCells[i]);
  WindowCells.clear();
  CursorCells.clear();
  HasWindow = 0;
}

void ChoiceWindow::LoadImages() {
  FreeImages();
  const std::string windowName = SkinName(kChoiceWindowRow);
  const std::string cursorName = SkinName(kChoiceCursorRow);
  CursorFrames = SkinFrames(kChoiceCursorRow);

  HasWindow = LoadSkin(3, &WindowCells, windowName, &WindowCellWidth, &WindowCellHeight) != -1 ? 1 : 0;
  CursorImage = LoadCursorSkin(&CursorFrames, &CursorCells, cursorName, &CursorCellWidth, &CursorCellHeight);
  HasCursor = CursorImage != -1 ? 1 : 0;
  text.ChoiceMode = 1;
  text.ColorTableDirty = 1;
}

int ChoiceWindow::RowCount() const { return g_GameStateBlock.message.ChoiceCount; }

void ChoiceWindow::Open() {
  GameStateBlock& b = g_GameStateBlock;
  SystemState& s = g_SystemState;
  // Without a row to stand on the choice cannot be shown: it ends at once
  // as if cancelled, as a choice text without rows does.
  if (RowCount() < 1) {
    Result = b.message.ChoiceCancelValue;
    Reset();
    b.message.ChoiceResult = Result;
    return;
  }
  Result = std::clamp(s.message.initialChoice, 0, RowCount() - 1);
  s.message.initialChoice = 0;
  if (b.message.MessageWithChoices) OpenDelay = s.message.messageOpenDelay;
  if (!b.message.PendingChoices.empty()) {
    text.BegunText.clear();
    text.SourceText = b.message.PendingChoices;
  }
  const unsigned char instant = text.Instant;
  text.Instant = 1;
  text.Render(0, 0.0, 1.0, 1.0);
  text.Instant = instant;
  // Rows without a glyph cannot be chosen; a text of such rows alone has
  // nothing to show.
  if (std::none_of(text.LineSizes.begin(), text.LineSizes.end(), [](int size) { return size != 0; })) {
    Result = b.message.ChoiceCancelValue;
    Reset();
    b.message.ChoiceResult = Result;
    return;
  }
  const int count = RowCount();
  for (int i = 0; i < count; ++i) {
    const int row = (Result + i) % count;
    if (static_cast<size_t>(row) < text.LineSizes.size() && text.LineSizes[row] != 0) {
      Result = row;
      break;
    }
  }
  ContentWidth = text.LineWidths.empty() ? 0 : *std::max_element(text.LineWidths.begin(), text.LineWidths.end());
  ContentHeight = Saturate32(int64_t{text.LineTops.empty() ? 0 : text.LineTops.back()} +
                             (text.LineSizes.empty() ? 0 : text.LineSizes.back()));
  if (g_BasicData.DataVersion() < kNewGeometryVersion) {
    ContentWidth = Saturate32(int64_t{ContentWidth} + 26);
    ContentHeight = Saturate32(int64_t{ContentHeight} + 26);
  }
}

// The window's place and pads may be any int (a save's, a command's): the
// boxes are summed wide and held to the int range.
ChoiceWindow::Box ChoiceWindow::WindowBox() const {
  const int64_t X = WindowX, Y = WindowY, W = ContentWidth, H = ContentHeight;
  const int c = TileCode();
  if (g_BasicData.DataVersion() >= kNewGeometryVersion) {
    const int64_t px = g_SystemState.message.choicePadX, py = g_SystemState.message.choicePadY;
    return {Saturate32(X - px), Saturate32(Y), Saturate32(X + W + px), Saturate32(Y + H + 2 * py)};
  }
  static constexpr int kRight[4] = {-8, 3, 13, 16};
  static constexpr int kBottom[4] = {-10, 2, 2, 12};
  static constexpr int kBottomTaller[4] = {-10, 2, 8, 12};
  const int* bottom = g_BasicData.DataVersion() >= kTallerBottomVersion ? kBottomTaller : kBottom;
  return {Saturate32(X - (c == 0 ? 1 : 0)), Saturate32(Y), Saturate32(X + W + kRight[c]),
          Saturate32(Y + H + bottom[c])};
}

ChoiceWindow::Box ChoiceWindow::RowBox(int row) const {
  const int64_t X = WindowX, Y = WindowY, W = ContentWidth;
  const size_t i = static_cast<size_t>(row);
  const int64_t top = i < text.LineTops.size() ? text.LineTops[i] : 0;
  const int64_t size = i < text.LineSizes.size() ? text.LineSizes[i] : 0;
  const int scale = g_RunSettings.screenScale;
  if (g_BasicData.DataVersion() >= kNewGeometryVersion) {
    const int64_t px = g_SystemState.message.choicePadX, py = g_SystemState.message.choicePadY;
    const int64_t p = std::min<int64_t>(px, 4) / scale;
    return {Saturate32(X - p), Saturate32(Y + py + top - 3 / scale), Saturate32(X + W + p),
            Saturate32(Y + py + top + size + 3 / scale)};
  }
  const int c = TileCode();
  const int k = g_RunSettings.tileSize * 4 / 5, q = g_RunSettings.tileSize * 2 / 5;
  static constexpr int kLeft[4] = {-3, -8, -8, -13};
  static constexpr int kRight[4] = {-9, 3, 13, 21};
  return {Saturate32(X + q + k + kLeft[c]), Saturate32(Y + top + k + (c == 0 ? 1 : 0)),
          Saturate32(X + W - k + kRight[c]), Saturate32(Y + top + size + k + 3)};
}

void ChoiceWindow::Reset() {
  GameStateBlock& b = g_GameStateBlock;
  Showing = 0;
  text.SourceText.clear();
  Opened = 0;
  if (b.message.ChoiceBranchIndent >= 0 && b.message.ChoiceWaiter) {
    EventInterpreter& in = *b.message.ChoiceWaiter;
    if (static_cast<size_t>(b.message.ChoiceBranchIndent) < in.branchSlots.size())
      in.branchSlots[static_cast<size_t>(b.message.ChoiceBranchIndent)] = Result + 2;
    in.messageWait = 0;
  }
  b.message.PendingChoices.clear();
  b.message.ChoiceBranchIndent = -1;
  b.message.ChoiceWaiter = nullptr;
  b.message.WindowOpen = 0;
  b.message.CloseChoiceRequest = 0;
  b.message.CloseMessageRequest = 0;
  Alpha = 0;
  b.message.CloseMessageAfterChoice = b.message.MessageWithChoices;
}

void ChoiceWindow::Finish(int result, int se) {
  Result = result;
  Reset();
  PlaySeEntry(se);
}

// Moves the cursor one row and on over rows that cannot be chosen.
void ChoiceWindow::StepCursor(int direction) {
  const int count = RowCount();
  if (count < 1) return;
  const int d = direction == kDirUp ? count - 1 : 1;
  Result = (Result + d) % count;
  for (int i = 0; i < count; ++i) {
    if (static_cast<size_t>(Result) < text.LineSizes.size() && text.LineSizes[Result] != 0) break;
    Result = (Result + d) % count;
  }
  PlaySeEntry(g_SystemState.message.cursorSe);
}

void ChoiceWindow::Update() {
  GameStateBlock& b = g_GameStateBlock;
  const SystemState& s = g_SystemState;
  BlinkPhase = (BlinkPhase + kBlinkStep) % kBlinkPeriod;
  CursorAlpha = std::abs(BlinkPhase - kBlinkPeriod / 2) + 185;
  CursorAnim = (CursorAnim + 1) % (kAnimHold * std::max(1, CursorFrames));

  if ((b.message.MessageWithChoices != 0) != (b.message.MessageTyped != 0)) {
    b.message.ChoiceResult = -1;
    return;
  }
  if (OpenDelay > 0) {
    OpenDelay -= Alpha == 255 ? 3 : 1;
    return;
  }
  StepTypewriter(text);
  if (Opened && FadeIn) Alpha = std::min(255, Alpha + kFadeInStep);
  else Alpha = std::max(0, Alpha - kFadeOutStep);

  if (Showing) {
    if (!TypedOut(text)) return;
    if (b.message.CloseChoiceRequest) {
      if (b.message.ChoiceFlags & 4) Result = kClosedResult;
      Reset();
      return;
    }
    const InputState& in = g_Input;
    if (in.direction4Trigger == kDirUp || in.direction4Trigger == kDirDown) StepCursor(in.direction4Trigger);
    const int cancel = b.message.ChoiceCancelValue;
    if (in.buttonPressed[0]) {
      Finish(Result, s.message.decideSe);
    } else if (in.buttonPressed[1] && cancel != -1) {
      Finish(cancel, s.message.cancelSe);
    } else if ((b.message.ChoiceFlags & 1) && in.leftPressed) {
      Finish(kLeftKeyResult, s.message.cancelSe);
    } else if ((b.message.ChoiceFlags & 2) && in.rightPressed) {
      Finish(kRightKeyResult, s.message.cancelSe);
    } else if (MouseOn()) {
      const size_t rows = std::min(text.LineTops.size(), text.LineSizes.size());
      for (size_t i = 0; i < rows; ++i) {
        if (text.LineSizes[i] == 0) continue;
        const Box r = RowBox(static_cast<int>(i));
        if (in.mouseX > r.left && in.mouseX < r.right && in.mouseY > r.top && in.mouseY < r.bottom) {
          Result = static_cast<int>(i);
          break;
        }
      }
      if (in.mouseLeftPressed) Finish(Result, s.message.decideSe);
      else if (in.mouseRightPressed && cancel != -1) Finish(cancel, s.message.cancelSe);
    }
    b.message.ChoiceResult = Result;
    return;
  }

  if (!b.message.PendingChoices.empty()) {
    Showing = 1;
    b.message.WindowOpen = 1;
    Opened = 1;
    OpenDelay = kChoiceOpenDelay;
    Open();
    if (!Showing) return;  // ended at once
    if (s.message.choiceFadeIn == 0) {
      FadeIn = 0;
      Alpha = 0;
    } else if (s.message.choiceFadeIn == 1) {
      FadeIn = 1;
    }
    const int scale = g_RunSettings.screenScale;
    // The place and pads may be any int (a save's, a command's): summed and
    // scaled wide.
    WindowX = Saturate32(
        int64_t{s.message.choiceWindowX == -1 ? g_RunSettings.tileSize * 10 : s.message.choiceWindowX} -
        ContentWidth / 2);
    WindowY = s.message.choiceWindowY == -1 ? 170 / scale - ContentHeight / 2 : s.message.choiceWindowY;
    int64_t ox = WindowX, oy = int64_t{WindowY} + s.message.choicePadY;
    if (g_BasicData.DataVersion() < kNewGeometryVersion) {
      const int k = g_RunSettings.tileSize * 4 / 5;
      ox = k + 2 + int64_t{WindowX};
      oy = k + 2 + int64_t{WindowY};
    }
    text.OriginX = static_cast<float>(ox * scale);
    text.OriginY = static_cast<float>(oy * scale);
    return;
  }
  if (Opened) {
    Opened = 0;
    b.message.WindowOpen = 0;
  }
  b.message.ChoiceResult = -1;
}

void ChoiceWindow::Draw() {
  if (!Opened) return;
  const int scale = g_RunSettings.screenScale;
  if (Alpha != 0 && HasWindow) {
    if (Alpha >= 255) DxSetDrawBlendMode(0, 255);
    else DxSetDrawBlendMode(1, Alpha);
    const Box w = WindowBox();
    DrawNineCells(WindowCells, 1, int64_t{w.left} * scale, int64_t{w.top} * scale, int64_t{w.right} * scale,
                  int64_t{w.bottom} * scale, WindowCellWidth * scale, WindowCellHeight * scale);
  }
  if ((FadeIn == 0 || Alpha >= 255) && Result >= 0 && HasCursor) {
    DxSetDrawBlendMode(Saturate32(int64_t{g_SystemState.message.choiceCursorBlend} + 1), CursorAlpha);
    const int f = std::min(CursorFrames - 1, CursorAnim / kAnimHold);
    const Box r = RowBox(Result);
    DrawNineCells(CursorCells, static_cast<size_t>(9 * f + 1), int64_t{r.left} * scale, int64_t{r.top} * scale,
                  int64_t{r.right} * scale, int64_t{r.bottom} * scale, CursorCellWidth * scale,
                  CursorCellHeight * scale);
  }
  DxSetDrawBlendMode(0, 255);
  if (OpenDelay < 1) text.Render(1, 0.0, 1.0, 1.0);
}

// The message windows belong to the scene; the expansion's host is the one
// global.
void ResetMessageGlobals() {
  ResetControlCodeHost();
  ResetMessageResources();
  ResetMessageReports();
  SetMessageGraphics(nullptr);
}

}  // namespace narv
