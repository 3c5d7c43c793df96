// Turning one picture into pixels for the current frame: its placement
// worked out and recorded for the property query, then the draw calls of
// the picture's form (an image cell, a window frame, a figure or a text)
// under its blend, opacity and brightness, with an additive pass when the
// picture is coloured brighter than its image.
#include "pictures/picture_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/basic_data.h"
#include "interpreter/integer_math.h"
#include "pictures/picture_place.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "pictures/picture_tween.h"
#include "platform/dx.h"
#include "screen/mask_layer.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// From this data version a turned image turns about the centre of its cell,
// scaled on each axis; before it, about the image's centre at one scale.
constexpr int kScaledTurnsSince = 230;

// The blend index 0..4 picks the platform modes alpha, additive,
// subtractive, multiply with alpha and inverted source; any other index
// draws unblended.
constexpr int kPictureBlendModes[5] = {1, 2, 3, 11, 10};
int PlatformBlendMode(int32_t blend) { return blend >= 0 && blend < 5 ? kPictureBlendModes[blend] : 0; }

int32_t Truncate(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}

// A packed colour's channel contribution (channel - 100) x 2.55 x factor,
// added in floating point to a running integer sum.
void AddColour(std::array<int32_t, 3>& sum, int32_t packed, double factor) {
  const int32_t channels[3] = {(packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF};
  for (int c = 0; c < 3; ++c) sum[c] = Truncate(sum[c] + (channels[c] - 100) * 2.55 * factor);
}

// The colour offsets of the flash, glow, tone and blink effects.
std::array<int32_t, 3> EffectColourOffsets(const PictureRecord& p) {
  std::array<int32_t, 3> sum{0, 0, 0};
  if (p.FlashLeft > 0) AddColour(sum, p.FlashColor, 2.0 * p.FlashLeft / std::max(p.FlashFrames, 1));
  if (p.GlowLeft > 0) {
    const int32_t h = p.GlowFrames / 2;
    if (h != 0) AddColour(sum, p.GlowColor, static_cast<double>(h - std::abs(p.GlowLeft - h)) / h);
  }
  {
    // The tone colour is tweened per channel.
    int32_t tone = p.ToneColor;
    if (p.ToneLeft > 0) {
      tone = 0;
      for (int shift = 16; shift >= 0; shift -= 8) {
        const int32_t t = (p.ToneColor >> shift) & 0xFF, s = (p.ToneColorStart >> shift) & 0xFF;
        const int32_t k = static_cast<int32_t>(t - int64_t{t - s} * p.ToneLeft / std::max(p.ToneFrames, 1));
        tone |= (k & 0xFF) << shift;
      }
    }
    // The neutral colour adds nothing.
    if (tone != kPictureNeutralColour) AddColour(sum, tone, 2.0);
  }
  if (p.BlinkPeriod > 0) {
    if (p.BlinkMode == 0) {
      AddColour(sum, p.BlinkColor, 2.0 * std::abs(p.BlinkCounter - p.BlinkPeriod) / p.BlinkPeriod);
    } else if (p.BlinkMode == 1) {
      AddColour(sum, p.BlinkColor, 2.0 * (p.BlinkPeriod - p.BlinkCounter) / p.BlinkPeriod);
    }
  }
  return sum;
}

void DrawCell(const PictureRecord& p, const PicturePlacement& pl, int handle) {
  const int s = g_RunSettings.screenScale;
  int temporary = 0;
  if (p.CutOut) {
    temporary = DxCreateSubImage(p.CutX, p.CutY, p.CutWidth, p.CutHeight, handle);
    if (temporary <= 0) return;
    handle = temporary;
  }
  if (pl.kind == PicturePlacement::kFreeCorners) {
    // In floating point: a corner far off the screen must not overflow.
    const auto x = [&](int k) { return static_cast<float>(pl.cornerX[k]) * static_cast<float>(s); };
    const auto y = [&](int k) { return static_cast<float>(pl.cornerY[k]) * static_cast<float>(s); };
    DxDrawImageQuadF(x(0), y(0), x(1), y(1), x(3), y(3), x(2), y(2), handle, 1);
  } else if (!pl.rotated) {
    DxDrawImageStretched(pl.left * s, pl.top * s, pl.right * s, pl.bottom * s, handle, 1);
  } else if (g_BasicData.DataVersion() >= kScaledTurnsSince) {
    DxDrawImageRotatedScaledXYF(static_cast<float>(pl.centreX * s), static_cast<float>(pl.centreY * s),
                                static_cast<float>(p.CellWidth / 2), static_cast<float>(p.CellHeight / 2),
                                pl.scaleX, pl.scaleY, pl.angle, handle, 1, 0, 0);
  } else {
    DxDrawImageRotated(pl.centreX * s, pl.centreY * s, pl.uniformScale, pl.angle, handle, 1, 0);
  }
  if (temporary > 0) DxDeleteHandle(temporary);
}

// A frame of any size from an image cut into 3 x 3 cells: the corners at
// their own size, the edges and the centre stretched or repeated over the
// rest.
// A placement at the ends of the int range and a cell size from a save
// reach past it: the edges are worked out wide and held to the range only
// where the platform takes ints.
void DrawWindow(const PictureRecord& p, const PicturePlacement& pl) {
  const int64_t s = g_RunSettings.screenScale;
  const int64_t x1 = pl.left, y1 = pl.top, x2 = pl.right, y2 = pl.bottom;
  const int64_t W = p.CellWidth, H = p.CellHeight;
  const auto cell = [&](size_t i) { return i < p.Patterns.size() ? p.Patterns[i] : 0; };
  const auto stretched = [&](size_t i, int64_t ax1, int64_t ay1, int64_t ax2, int64_t ay2) {
    if (cell(i) <= 0) return;
    DxDrawImageStretchedF(static_cast<float>(ax1 * s), static_cast<float>(ay1 * s), static_cast<float>(ax2 * s),
                          static_cast<float>(ay2 * s), cell(i), 1);
  };
  stretched(0, x1, y1, x1 + W, y1 + H);
  stretched(2, x2 - W, y1, x2, y1 + H);
  stretched(6, x1, y2 - H, x1 + W, y2);
  stretched(8, x2 - W, y2 - H, x2, y2);
  struct Area {
    size_t cell;
    int64_t x1, y1, x2, y2;
    bool phaseX, phaseY;
  };
  const Area areas[5] = {
      {3, x1, y1 + H, x1 + W, y2 - H, false, true},      // left
      {5, x2 - W, y1 + H, x2, y2 - H, false, true},      // right
      {1, x1 + W, y1, x2 - W, y1 + H, true, false},      // top
      {4, x1 + W, y1 + H, x2 - W, y2 - H, true, true},   // centre
      {7, x1 + W, y2 - H, x2 - W, y2, true, false},      // bottom
  };
  if (!p.WindowTiledEdges) {
    for (const Area& a : areas) stretched(a.cell, a.x1, a.y1, a.x2, a.y2);
    return;
  }
  // The repeats are centred on each span: the phase is half of what a
  // whole number of double cells leaves over.
  const int32_t ox = W > 0 ? static_cast<int32_t>(((x2 - W - x1) % (2 * W)) / 2) : 0;
  const int32_t oy = H > 0 ? static_cast<int32_t>(((y2 - H - y1) % (2 * H)) / 2) : 0;
  for (const Area& a : areas) {
    if (cell(a.cell) <= 0) continue;
    const double angle = a.cell == 4 ? pl.angle : 0.0;
    DxDrawImageTiled(Saturate32(a.x1 * s), Saturate32(a.y1 * s), Saturate32(a.x2 * s), Saturate32(a.y2 * s),
                     a.phaseX ? ox : 0, a.phaseY ? oy : 0, static_cast<double>(s), angle, cell(a.cell), 1);
  }
}

// A gradient's colour from three decimal digits, each worth 29 levels.
std::array<int, 3> GradientColour(int32_t digits) {
  std::array<int, 3> c{};
  for (int i = 0; i < 3; ++i) {
    static constexpr int32_t kPlaces[3] = {100, 10, 1};
    c[i] = std::min(255, std::max(0, (digits / kPlaces[i]) % 10 * 29));
  }
  return c;
}

// Figures are drawn white, so the picture's brightness gives their colour.
// A placement at the ends of the int range reaches past it once scaled to
// the screen: the corners are worked out wide and held to the range only
// where the platform takes ints, and a gradient draws only the stripes
// that can meet the drawing screen, however many the figure spans.
void DrawFigure(const PictureRecord& p, const PicturePlacement& pl) {
  const int64_t s = g_RunSettings.screenScale;
  const int64_t x1 = pl.left * s, y1 = pl.top * s, x2 = pl.right * s, y2 = pl.bottom * s;
  const auto i32 = [](int64_t v) { return Saturate32(v); };
  const unsigned white = DxGetColor(255, 255, 255);
  switch (p.FigureKind) {
    case 0: DxDrawBox(i32(x1), i32(y1), i32(x2), i32(y2), white, p.FigureFilled); break;
    case 1: DxDrawLine(i32(x1), i32(y1), i32(x2), i32(y2), white, p.FigureFilled); break;
    case 2:
      DxDrawOval(i32((x1 + x2) / 2), i32((y1 + y2) / 2), i32(std::abs(x2 - x1) / 2), i32(std::abs(y2 - y1) / 2), white,
                 p.FigureFilled, 1);
      break;
    case 3: {
      const int32_t l = i32(x1), t = i32(y1), r = i32(x2), b = i32(y2), mx = i32((x1 + x2) / 2), my = i32((y1 + y2) / 2);
      switch (p.FigureParam) {
        case 1: DxDrawTriangle(l, t, r, t, mx, b, white, p.FigureFilled); break;
        case 2: DxDrawTriangle(r, t, r, b, l, my, white, p.FigureFilled); break;
        case 3: DxDrawTriangle(l, t, l, b, r, my, white, p.FigureFilled); break;
        case 4: DxDrawTriangle(l, b, r, b, mx, t, white, p.FigureFilled); break;
        default: break;
      }
      break;
    }
    case 4:
    case 5: {
      const bool horizontal = p.FigureKind == 4;
      const int32_t param = std::max(p.FigureParam, 0);
      const std::array<int, 3> c0 = GradientColour(param / 1000), c1 = GradientColour(param % 1000);
      const int64_t step = std::max<int64_t>(s, 1);
      const int64_t n = (horizontal ? std::abs(x2 - x1) : std::abs(y2 - y1)) / step;
      // Stripe i spans [from + i x s, from + (i + 1) x s) along the axis;
      // those before `first` end before the screen, those from `last` on
      // start past it.
      int width = g_RunSettings.screenWidth, height = g_RunSettings.screenHeight;
      if (const int target = DxGetDrawScreen(); target != kDxBackScreen) DxGetImageSize(target, &width, &height);
      const int64_t from = horizontal ? x1 : y1, extent = horizontal ? width : height;
      const int64_t first = std::clamp<int64_t>(-from / step - 1, 0, n);
      const int64_t last = std::clamp<int64_t>((extent - from) / step + 1, 0, n);
      for (int64_t i = first; i < last; ++i) {
        const auto channel = [&](int k) { return static_cast<int>(c0[k] - i * (c0[k] - c1[k]) / n); };
        const unsigned colour = DxGetColor(channel(0), channel(1), channel(2));
        if (horizontal) {
          DxDrawBox(i32(x1 + i * s), i32(y1), i32(x1 + (i + 1) * s), i32(y2), colour, 1);
        } else {
          DxDrawBox(i32(x1), i32(y1 + i * s), i32(x2), i32(y1 + (i + 1) * s), colour, 1);
        }
      }
      const unsigned end = DxGetColor(c1[0], c1[1], c1[2]);
      if (horizontal) {
        DxDrawBox(i32(x1 + n * s), i32(y1), i32(x2), i32(y2), end, 1);
      } else {
        DxDrawBox(i32(x1), i32(y1 + n * s), i32(x2), i32(y2), end, 1);
      }
      break;
    }
    default: break;
  }
}

// The text is laid out again at the origin of this frame and drawn turned
// and scaled about it.
void DrawText(PictureRecord& p, const PicturePlacement& pl) {
  p.Text.OriginX = pl.originX;
  p.Text.OriginY = pl.originY;
  p.Text.Render(1, pl.angle, pl.textScaleX, pl.textScaleY);
}

void DrawOnce(PictureRecord& p, const PicturePlacement& pl) {
  switch (pl.kind) {
    case PicturePlacement::kText: DrawText(p, pl); break;
    case PicturePlacement::kWindow: DrawWindow(p, pl); break;
    case PicturePlacement::kFigure: DrawFigure(p, pl); break;
    default: DrawCell(p, pl, pl.handle); break;
  }
}

// The placement the property query, the mouse test and the map wrap read.
void KeepPlacement(PictureRecord& p, const PicturePlacement& pl) {
  if (pl.scrolls) {
    p.WrapOffsetX = pl.wrapOffsetX;
    p.WrapOffsetY = pl.wrapOffsetY;
  }
  if (pl.kind == PicturePlacement::kText) {
    p.Text.OriginX = pl.originX;
    p.Text.OriginY = pl.originY;
  }
  p.DrawnLeft = pl.drawnLeft, p.DrawnTop = pl.drawnTop, p.DrawnRight = pl.drawnRight, p.DrawnBottom = pl.drawnBottom;
  if (pl.kind == PicturePlacement::kFreeCorners) {
    for (size_t k = 0; k < 4; ++k) p.DrawnCornerX[k] = pl.cornerX[k], p.DrawnCornerY[k] = pl.cornerY[k];
  }
}

// The draw state of the picture around its draw calls: the mask layer, the
// sampling, the blend at its opacity and the brightness of its colour and
// colour effects, then back to plain drawing.
void DrawPlaced(PictureRecord& p, const PicturePlacement& pl) {
  if (g_MaskLayer.created == 1) {
    if (p.MaskMode == -1 || p.MaskMode == 0) {
      DxSetUseMaskScreen(0);
    } else if (p.MaskMode == 1) {
      DxSetUseMaskScreen(1);
    }
  }
  if (p.SamplingOption == 1) DxSetDrawMode(0);
  const int32_t param = pl.drawOpacity;
  const int mode = PlatformBlendMode(p.Blend);
  DxSetDrawBlendMode(mode, param);
  p.DrawnOpacity = param;

  // Pictures under the characters darken with a dark screen tone from data
  // version 306 on, as the map does.
  std::array<int32_t, 3> limit{255, 255, 255};
  if (p.Number < 0 && g_BasicData.DataVersion() >= 306) {
    for (int c = 0; c < 3; ++c) {
      const int32_t tone = g_SystemState.effects.tone[static_cast<size_t>(c)];
      if (tone <= 0) limit[static_cast<size_t>(c)] = 255 + tone;
    }
  }
  const std::array<int32_t, 3> colourOffset = EffectColourOffsets(p);
  const auto tween = [&](int32_t target, int32_t start) {
    return PictureTweenInt(target, start, p.MoveFramesLeft, p.MoveFrames);
  };
  const std::array<int32_t, 3> colour{tween(p.ColorR, p.ColorRStart), tween(p.ColorG, p.ColorGStart),
                                      tween(p.ColorB, p.ColorBStart)};
  // Colours from a save may be any int32: each is offset in 64 bits.
  const auto offset = [&](int32_t v, size_t c) { return int64_t{v} + colourOffset[c]; };
  std::array<int32_t, 3> lit{};
  std::array<int32_t, 3> bright{};
  for (size_t c = 0; c < 3; ++c) {
    lit[c] = Saturate32(offset(colour[c], c));
    // The lit share is under 2^33 in size and a limit under 2^15 (a tone is
    // 16 bits): their product fits 64 bits.
    bright[c] = Saturate32(std::min<int64_t>(255, offset(colour[c], c) + 255) * limit[c] / 255);
  }
  DxSetDrawBright(bright[0], bright[1], bright[2]);

  // Colours above neutral add light on top of the multiplied first pass.
  const bool brighter = offset(p.ColorR, 0) > 0 || offset(p.ColorG, 1) > 0 || offset(p.ColorB, 2) > 0 ||
                        offset(p.ColorRStart, 0) > 0 || offset(p.ColorGStart, 1) > 0 || offset(p.ColorBStart, 2) > 0;
  // An image under the alpha blend takes that light in its one draw, as a
  // flashing or toned picture would otherwise be drawn twice.
  const bool lightInDraw = brighter && mode == 1 &&
                           (pl.kind == PicturePlacement::kImage || pl.kind == PicturePlacement::kFreeCorners);
  if (lightInDraw) {
    DxSetDrawLight(std::max(0, lit[0]), std::max(0, lit[1]), std::max(0, lit[2]));
  }
  DrawOnce(p, pl);
  if (lightInDraw) {
    DxSetDrawLight(0, 0, 0);
  } else if (brighter) {
    DxSetDrawBright(std::max(0, lit[0]), std::max(0, lit[1]), std::max(0, lit[2]));
    DxSetDrawBlendMode(2, param);
    DrawOnce(p, pl);
  }

  DxSetDrawBlendMode(0, 255);
  DxSetDrawBright(255, 255, 255);
  if (p.SamplingOption == 1) DxSetDrawMode(g_RunSettings.drawSampling);
}

}  // namespace

void DrawPicture(PictureRecord& p, int draw) {
  if (p.Erased || p.NoImage) return;

  // A picture that fades out while it is erased stays where it is.
  if (p.EraseAfterMove) {
    p.CornerXStart = p.CornerX;
    p.CornerYStart = p.CornerY;
    p.XStart = p.X;
    p.YStart = p.Y;
    p.ZoomXStart = p.ZoomX;
    p.ZoomYStart = p.ZoomY;
    p.AngleStart = p.Angle;
  }
  if (p.MoveFrames < 1) p.MoveFrames = 1;

  const PicturePlacement& pl = PlacePictureKept(p, p.LastPlacement);
  KeepPlacement(p, pl);
  if (!pl.shown || !draw) return;
  if (!pl.onScreen) {
    // A turned image beside the screen is not drawn, but keeps the opacity
    // it is shown at, as the mouse test reads it.
    if (pl.rotated) p.DrawnOpacity = pl.drawOpacity;
    return;
  }
  DrawPlaced(p, pl);
}

}  // namespace narv
