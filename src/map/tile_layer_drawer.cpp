#include "map/tile_layer_drawer.h"

#include <algorithm>
#include <cmath>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "interpreter/integer_math.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/services.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int32_t kAutotileBase = 100'000;
constexpr int32_t kAutotileCount = 32;  // autotile numbers 1 to 32; 1 has no image
constexpr int32_t kPlainTileAttributeBase = 32;
constexpr int kFramesPerAnimationStep = 20;

// A remainder in 0..m-1, for map cells of a view scrolled far to the left
// or top (m > 0).
int32_t Wrap(int64_t v, int32_t m) {
  const int64_t r = v % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

void ReportSizeWarning(const std::string& message) {
  ReportError(true, message, LocalizeMessage("このままでは強制終了の可能性があります。"),
              LocalizeMessage("「タイルセット設定」で適切なタイル用ファイルを選択してください"));
}

// One axis of the visible block: cells that cover the screen side plus a
// margin for the scrolled part.
int32_t RangeEnd(int32_t side, int32_t tile) {
  int32_t end = side / tile + (side % tile > 0 ? 1 : 0) + 1;
  if (side - end * tile + 32 >= 1) ++end;
  return end;
}

// The four pattern digits of an autotile value: thousands (which keeps a
// stray ten-thousands digit), hundreds, tens, units.
std::array<int32_t, 4> PatternDigits(int32_t value) {
  const int32_t d = value - (value / kAutotileBase) * kAutotileBase;
  return {d / 1000, d / 100 % 10, d / 10 % 10, d % 10};
}

// The cache element of quarter q (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right) of pattern row `digit` in frame f of F.
int32_t QuarterElement(int q, int32_t digit, int32_t f, int32_t frames) {
  const int32_t row = 2 * digit + (q >= 2 ? 1 : 0);
  return 2 * (f + row * frames) + (q % 2 == 0 ? 1 : 2);
}

}  // namespace

TileLayerDrawer::TileLayerDrawer() : TileLayerDrawer(g_MapState) {}

TileLayerDrawer::TileLayerDrawer(MapState& map) : map_(&map) {
  autotileImageEntries.fill(-1);
  tilePriorities.assign(map.tileAttributes.size(), 0);
  Refresh();
  originX = originY = 0;
  animationCounter = 0;
}

TileLayerDrawer::~TileLayerDrawer() { Unpublish(); }

TileLayerDrawer::TileLayerDrawer(TileLayerDrawer&& other) noexcept = default;
TileLayerDrawer& TileLayerDrawer::operator=(TileLayerDrawer&& other) noexcept = default;

void TileLayerDrawer::Unpublish() {
  if (g_GameStateBlock.mapDraw.ActiveTileDrawer == this) g_GameStateBlock.mapDraw.ActiveTileDrawer = nullptr;
}

uint8_t TileLayerDrawer::PriorityOf(int32_t word) {
  if (word & kTileAbove) return 2;
  if (word & kTilePriority) return 1;
  return 0;
}

void TileLayerDrawer::Refresh() {
  LoadTilesetImages();
  const std::vector<int32_t>& words = map_->tileAttributes;
  if (tilePriorities.size() < words.size()) tilePriorities.resize(words.size(), 0);
  for (size_t i = 0; i < words.size(); ++i) tilePriorities[i] = PriorityOf(words[i]);
}

void TileLayerDrawer::LoadTilesetImages() {
  MapGraphics& graphics = CurrentMapGraphics();
  const int t = g_RunSettings.tileSize;
  baseImageName = map_->baseTileImageName;
  for (int i = 0; i < kAutotileImages; ++i) autotileImageNames[i] = map_->autotileImageNames[i];

  if (!baseImageName.empty()) {
    const int entry = graphics.Load(t, t, 1, baseImageName);
    const std::vector<int>* cells = entry < 0 ? nullptr : graphics.Elements(entry);
    if (!cells || cells->empty()) {
      baseImageEntry = -1;
    } else {
      baseImageEntry = entry;
      int w = 0, h = 0;
      DxGetImageSize((*cells)[0], &w, &h);
      if (w != 8 * t) {
        ReportSizeWarning(FormatMessageText(
            LocalizeMessage("基本タイルセットの横サイズが%dピクセルになっていません！ => 横%dピクセル"), 8 * t, w));
      }
      // Every tile the image holds has an attribute word, 0 when the tile
      // set lists fewer.
      const size_t needed = static_cast<size_t>(kPlainTileAttributeBase + 8 * (h / t));
      if (map_->tileAttributes.size() < needed) map_->tileAttributes.resize(needed, 0);
    }
  }

  for (int i = 0; i < kAutotileImages; ++i) {
    autotileLoaded[i] = 0;
    const std::string& name = autotileImageNames[i];
    if (name.empty()) continue;
    const int entry = graphics.Load(t / 2, t / 2, 1, name);
    const std::vector<int>* cells = entry < 0 ? nullptr : graphics.Elements(entry);
    if (!cells || cells->empty()) continue;
    autotileLoaded[i] = 1;
    autotileImageEntries[i] = entry;
    int w = 0, h = 0;
    DxGetImageSize((*cells)[0], &w, &h);
    autotileFrameCounts[i] = w / t;
    if (w < t || h < 5 * t) {
      ReportSizeWarning(FormatMessageText(
          LocalizeMessage("オートタイル「%s」が既定値より小さいサイズです！ => 横%d x 縦%dピクセル(既定 %d x %d)"),
          name.c_str(), w, h, t, 5 * t));
    }
  }
  LoadSettingImages();
}

void TileLayerDrawer::LoadSettingImages() {
  settingImageEntries.clear();
  const SystemState& s = g_SystemState;
  if (s.mapView.tileImageMode != 1) return;
  const MapView::MapSettingList& list = s.mapView.mapSettingList;
  MapGraphics& graphics = CurrentMapGraphics();
  settingImageEntries.assign(list.Size(), -1);
  for (size_t i = 0; i < list.Size(); ++i) {
    if (list.images[i].empty()) continue;
    // The frames lie side by side across the image.
    const int frames = std::max(1, i < list.frameCounts.size() ? list.frameCounts[i] : 1);
    settingImageEntries[i] = graphics.Load(frames, 1, 0, list.images[i]);
  }
}

bool TileLayerDrawer::HasSettingImage(int32_t index) const {
  const size_t slot = static_cast<size_t>(index) + 1;
  return index >= 0 && slot < settingCells_.size() && settingCells_[slot] && settingCells_[slot]->size() >= 2 &&
         slot < g_SystemState.mapView.mapSettingList.Size();
}

void TileLayerDrawer::DrawSettingImage(int32_t index, int x0, int y0) const {
  const size_t slot = static_cast<size_t>(index) + 1;
  const std::vector<int>& cells = *settingCells_[slot];
  const MapView::MapSettingList& list = g_SystemState.mapView.mapSettingList;
  const int32_t frames = std::max(1, list.frameCounts[slot]);
  const int32_t wait = std::max(1, list.frameWaits[slot]);
  // The frame counter may be any int32 (a game or a save may set it).
  const size_t frame = static_cast<size_t>(CycleCell(g_SystemState.frameCounter, wait, frames));
  // An image narrower than its frame count has fewer cells: the last shows.
  const int handle = cells[std::min(frame + 1, cells.size() - 1)];
  int w = 0, h = 0;
  DxGetImageSize(handle, &w, &h);
  DrawTile(handle, Saturate32(int64_t{x0} + list.offsetsX[slot]), Saturate32(int64_t{y0} + list.offsetsY[slot]), w, h);
}

void TileLayerDrawer::DrawLayers(int mode, int row) {
  MapState& m = *map_;
  GameStateBlock& b = g_GameStateBlock;
  const SystemState& s = g_SystemState;
  MapGraphics& graphics = CurrentMapGraphics();

  if (graphics.MaskLayerExists()) {
    if (s.mapView.mapMaskSwitch == -1 || s.mapView.mapMaskSwitch == 0) {
      DxSetUseMaskScreen(0);
    } else if (s.mapView.mapMaskSwitch == 1) {
      DxSetUseMaskScreen(1);
    }
  }
  if (m.baseTileImageName != baseImageName) Refresh();
  if (m.zoom <= 0) return;

  // The images are reached through their entries; their cells are looked
  // up once per pass, since a restore may have given them new handles.
  baseCells_ = baseImageEntry < 0 ? nullptr : graphics.Elements(baseImageEntry);
  baseCount_ = baseCells_ && !baseCells_->empty() ? static_cast<int32_t>(baseCells_->size()) - 1 : 0;
  for (int i = 0; i < kAutotileImages; ++i) {
    autotileCells_[i] = autotileLoaded[i] ? graphics.Elements(autotileImageEntries[i]) : nullptr;
  }
  settingCells_.assign(s.mapView.tileImageMode == 1 ? settingImageEntries.size() : 0, nullptr);
  for (size_t i = 0; i < settingCells_.size(); ++i) {
    if (settingImageEntries[i] >= 0) settingCells_[i] = graphics.Elements(settingImageEntries[i]);
  }
  b.mapDraw.ActiveTileDrawer = this;

  const int32_t t = g_RunSettings.tileSize;
  const int32_t w = m.Width(), h = m.Height();
  if (w <= 0 || h <= 0) return;
  const int32_t span = t * h;
  if (mode == 0) {
    if (originY < 0) originY += span;
    originY %= span;
    originX -= m.shakeOffsetX;
    originY -= m.shakeOffsetY;
  } else {
    originY %= span;
  }

  animationCounter = m.frameCounter / kFramesPerAnimationStep;
  DxSetDrawBlendMode(0, 255);

  std::array<int32_t, 6>& range = b.mapDraw.VisibleTileRange;
  scale_ = g_RunSettings.screenScale;
  if (range[0] == kVisibleRangeStale) {
    const int32_t screenW = g_RunSettings.screenWidth / scale_, screenH = g_RunSettings.screenHeight / scale_;
    range = {-1, -1, RangeEnd(screenW, t), RangeEnd(screenH, t), 1, 2};
  }
  // Only the grid rows this frame's passes can reach are used: up to the
  // row end, which a row pass may still draw. The grid grows to them when
  // first drawn rather than being made whole with the drawer, and the lower
  // pass resets them.
  const size_t reached =
      static_cast<size_t>(std::clamp<int64_t>(int64_t{range[3]} + range[5] + 1, 0, kGridSize)) * kGridSize;
  if (cellProgress.size() < reached) cellProgress.resize(reached, -1);
  if (mode == 0) std::fill_n(cellProgress.begin(), reached, -1);

  zoom_ = m.zoom;
  tile_ = t;
  plain_ = scale_ == 1 && zoom_ == 100;
  smooth_ = s.mapView.tileSampling == 1;
  centreX_ = m.zoomCenterX;
  centreY_ = m.zoomCenterY;
  SetPlainReach();

  const int32_t x = originX, y = originY;
  const auto rowOutside = [&](int32_t r) {
    const int32_t mapRow = y / t + r;
    return !m.loopY && (mapRow < 0 || mapRow > h - 1);
  };

  if (mode == 1) {
    int32_t yShown = y;
    if (y + m.shakeOffsetY < 0 && y < 0) yShown += span;
    const int32_t r = row - yShown / t;
    if (r > range[3] || rowOutside(r)) return;
    const int32_t gridRow = r + range[5];
    if (gridRow < 0 || gridRow >= kGridSize) return;
    DrawRow(mode, r, gridRow, x, y);
    return;
  }
  for (int32_t r = range[1]; r < range[3]; ++r) {
    if (rowOutside(r)) continue;
    const int32_t gridRow = r + range[5];
    if (gridRow < 0 || gridRow >= kGridSize) return;
    if (!DrawRow(mode, r, gridRow, x, y)) return;
  }
}

bool TileLayerDrawer::DrawRow(int mode, int32_t r, int32_t gridRow, int32_t x, int32_t y) {
  const MapState& m = *map_;
  const int32_t t = tile_, half = t / 2;
  const int32_t w = m.Width(), h = m.Height();
  const std::array<int32_t, 6>& range = g_GameStateBlock.mapDraw.VisibleTileRange;
  const int32_t baseCount = baseCount_;
  const int32_t priorityCount = static_cast<int32_t>(tilePriorities.size());
  const int32_t mapRow = y / t + r;
  const int32_t cellY = Wrap(int64_t{h} * 100 + mapRow, h);
  const int32_t y0 = r * t - y % t;
  // Every tile of the row, whole or a quarter, lies between the left edge
  // of the first column and the right edge of the last, and between the
  // row's top and bottom: inside the plain reach, its edges are drawn
  // without being held. Decided once for the row.
  const auto within = [](int64_t a, int64_t b, int64_t reach) {
    return a >= -reach && a <= reach && b >= -reach && b <= reach;
  };
  const bool edgesFit = within(int64_t{range[0]} * t - x % t, int64_t{range[2]} * t - x % t, plainReachX_) &&
                        within(y0, int64_t{y0} + t, plainReachY_);
  int32_t* progressRow = cellProgress.data() + static_cast<size_t>(gridRow) * kGridSize;

  for (int32_t c = range[0]; c < range[2]; ++c) {
    const int32_t gridColumn = c + range[4];
    if (gridColumn < 0 || gridColumn >= kGridSize) continue;
    const int32_t mapColumn = x / t + c;
    if (!m.loopX && (mapColumn < 0 || mapColumn > w - 1)) continue;
    const int32_t cellX = Wrap(int64_t{w} * 100 + mapColumn, w);
    const int32_t x0 = c * t - x % t;
    int32_t& progress = progressRow[gridColumn];
    for (int layer = progress + 1; layer <= 2; ++layer) {
      const auto& columns = m.map.layers[static_cast<size_t>(layer)];
      if (static_cast<size_t>(cellX) >= columns.size() ||
          static_cast<size_t>(cellY) >= columns[static_cast<size_t>(cellX)].size())
        continue;
      const int32_t v = columns[static_cast<size_t>(cellX)][static_cast<size_t>(cellY)];
      if (v < 0) {
        InvalidTile(v, layer, mapColumn, mapRow);
        return false;
      }
      if (v < kAutotileBase) {
        const int32_t index = v + kPlainTileAttributeBase;
        // In tile-image mode a slot's image stands in for the tile.
        const bool setting = !settingCells_.empty() && HasSettingImage(index);
        if (v >= baseCount && !setting) continue;
        if (index < priorityCount && tilePriorities[static_cast<size_t>(index)] > mode) break;
        progress = layer;
        if (setting) {
          DrawSettingImage(index, x0, y0);
          continue;
        }
        DrawTile((*baseCells_)[static_cast<size_t>(v) + 1], x0, y0, t, t, edgesFit);
        continue;
      }
      const int32_t n = v / kAutotileBase;
      if (n - 1 < priorityCount && tilePriorities[static_cast<size_t>(n - 1)] > mode) break;
      if (!settingCells_.empty() && HasSettingImage(n - 1)) {
        progress = layer;
        DrawSettingImage(n - 1, x0, y0);
        continue;
      }
      if (n == 1 || n > kAutotileCount) continue;
      const std::vector<int>* cells = autotileCells_[static_cast<size_t>(n - 2)];
      if (!cells) continue;
      progress = layer;
      const int32_t frames = std::max(1, autotileFrameCounts[static_cast<size_t>(n - 2)]);
      const int32_t f = animationCounter % frames;
      const std::array<int32_t, 4> digits = PatternDigits(v);
      for (int q = 0; q < 4; ++q) {
        const int32_t element = QuarterElement(q, digits[static_cast<size_t>(q)], f, frames);
        // A pattern row beyond the image's height has no quarter to draw.
        if (element >= static_cast<int32_t>(cells->size())) continue;
        DrawTile((*cells)[static_cast<size_t>(element)], x0 + (q % 2) * half, y0 + (q / 2) * half, half, half,
                 edgesFit);
      }
    }
  }
  return true;
}

int64_t PlainTileReach(int32_t centre, int scale, int zoom) {
  if (scale < 1 || scale > 64 || zoom < 1) return -1;
  // A tile edge at place p is drawn at p s (1 + k) - c s k for the zoom's
  // centre c, so it stays inside the int range for every place up to
  // (bound - |c s k|) / (s (1 + k)) in size. With a scale of at most 64,
  // every term of such an edge stays below 2^39, where the rounding of the
  // doubles is far below the margin of the bound; the reach is held to the
  // int range, so a tile's far edges sum without passing it either.
  const double s = scale;
  const double k = (zoom - 100) / 100.0;
  const double room = 2147483000.0 - std::abs(centre * s * k);
  if (!(room > 0)) return -1;
  return static_cast<int64_t>(std::min(room / (s * (1 + k)), 2147483647.0));
}

void TileLayerDrawer::SetPlainReach() {
  const bool stretched = !plain_ && !smooth_ && tile_ > 0;
  plainReachX_ = stretched ? PlainTileReach(static_cast<int32_t>(centreX_), scale_, zoom_) : -1;
  plainReachY_ = stretched ? PlainTileReach(static_cast<int32_t>(centreY_), scale_, zoom_) : -1;
}

void TileLayerDrawer::DrawTile(int handle, int x0, int y0, int w, int h, bool edgesFit) const {
  if (plain_) {
    DxDrawImage(x0, y0, handle, 1);
    return;
  }
  DrawZoomedTile(handle, x0, y0, w, h, edgesFit);
}

void TileLayerDrawer::DrawZoomedTile(int handle, int x0, int y0, int w, int h, bool edgesFit) const {
  const double s = scale_;
  const double k = (zoom_ - 100) / 100.0;
  const auto zx = [&](double p) { return p + (p - centreX_ * s) * k; };
  const auto zy = [&](double p) { return p + (p - centreY_ * s) * k; };
  if (edgesFit) {
    // The caller's box holds the tile, far edges included, inside the
    // plain reach.
    DxDrawImageStretched(static_cast<int>(zx(x0 * s)), static_cast<int>(zy(y0 * s)), static_cast<int>(zx((x0 + w) * s)),
                         static_cast<int>(zy((y0 + h) * s)), handle, 1);
    return;
  }
  // The far edges are summed as doubles: a tile-image offset from a save
  // may put a tile at the end of the int range.
  const double x1 = zx(x0 * s), y1 = zy(y0 * s), x2 = zx((static_cast<double>(x0) + w) * s),
               y2 = zy((static_cast<double>(y0) + h) * s);
  if (smooth_) {
    // The lowered bottom edge closes the seams bilinear sampling leaves
    // between rows.
    DxDrawImageStretchedF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                          static_cast<float>(y2 + 0.5 * s * zoom_ / 100.0), handle, 1);
  } else {
    // A zoom from a save may throw a tile past the int range.
    DxDrawImageStretched(SaturateDouble32(x1), SaturateDouble32(y1), SaturateDouble32(x2), SaturateDouble32(y2),
                         handle, 1);
  }
}

void TileLayerDrawer::InvalidTile(int32_t value, int layer, int32_t column, int32_t row) const {
  const std::string where =
      FormatMessageText(LocalizeMessage("　=>　タイルID %d 　座標(レイヤー%d X:%d Y:%d)"), value, layer + 1, column, row);
  ReportError(true, LocalizeMessage("【エラー】"),
              LocalizeMessage("存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください"),
              where);
  SvcExitProcess(1);
}

int32_t TileLayerDrawer::QueryTile(int kind, int32_t passValue, int32_t x, int32_t y, int layer,
                                   int quarterFlag) const {
  const MapState& m = *map_;
  if (layer < 0 || layer > 2 || x < 0 || y < 0) return -1;
  const auto& columns = m.map.layers[static_cast<size_t>(layer)];
  const size_t cx = static_cast<size_t>(x / 2), cy = static_cast<size_t>(y / 2);
  if (cx >= columns.size() || cy >= columns[cx].size()) return -1;
  const int32_t v = columns[cx][cy];
  const int q = x % 2 + 2 * (y % 2);
  const int32_t n = v / kAutotileBase;
  const int32_t frames = n >= 2 && n <= kAutotileCount ? autotileFrameCounts[static_cast<size_t>(n - 2)] : 0;
  const int32_t f = animationCounter % std::max(1, frames);
  switch (kind) {
    case 0: {
      const int32_t low = v % 10000;
      if (!quarterFlag) return low + 1111;
      static constexpr int32_t kPlace[4] = {1000, 100, 10, 1};
      return low / kPlace[q] % 10 + 1;
    }
    case 1:
      return f + 1;
    case 2:
      return frames;
    case 3:
      if (!quarterFlag) return -1;
      return QuarterElement(q, PatternDigits(v)[static_cast<size_t>(q)], f, std::max(1, frames));
    case 4:
      return frames * kFramesPerAnimationStep;
    case 5:
      return passValue;
    default:
      return -1;
  }
}

void MarkVisibleTilesStale() { g_GameStateBlock.mapDraw.VisibleTileRange[0] = kVisibleRangeStale; }

}  // namespace narv
