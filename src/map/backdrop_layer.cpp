#include "map/backdrop_layer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "data/database.h"
#include "map/map_host.h"
#include "map/map_state.h"
#include "platform/dx.h"
#include "platform/dx_images.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kBackdropType = 13;  // system database type of the backdrop list
enum BackdropField { kFieldFile = 0, kFieldScrollX = 1, kFieldScrollY = 2, kFieldParallax = 3 };
constexpr int32_t kNone = -1, kByName = -2;
constexpr int32_t kParallaxBound = 999;

// What differs between the panorama and the fog: their settings in the
// system state, their by-name flag and their texts.
struct Backdrop {
  int32_t& number;
  std::string& fileName;
  int32_t& scrollX;
  int32_t& scrollY;
  int32_t& parallax;
  uint8_t& byName;
  const char* missingRow;
  const char* missingFile;
  const char* tooSmall;
};

Backdrop Panorama() {
  MapView& v = g_SystemState.mapView;
  return {v.panoramaNumber,
          v.panoramaFileName,
          v.panoramaScrollX,
          v.panoramaScrollY,
          v.panoramaParallax,
          g_GameStateBlock.mapDraw.PanoramaByName,
          "遠景画像%d番に変更されましたが、画像がありません！",
          "遠景画像が変更されましたが、以下の画像はありません！",
          "変更された遠景画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
}

Backdrop Fog() {
  MapView& v = g_SystemState.mapView;
  return {v.fogNumber,
          v.fogFileName,
          v.fogScrollX,
          v.fogScrollY,
          v.fogParallax,
          g_GameStateBlock.mapDraw.FogByName,
          "フォグ画像%d番に変更されましたが、画像がありません！",
          "フォグ画像が変更されましたが、以下の画像はありません！",
          "変更されたフォグ画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
}

constexpr const char* kEnlarge = "このままでは正常に表示されません、画像のサイズを１画面分に増やしてください";

std::string SourceText(const std::string& text) { return CurrentMapHost().EscapesToSource(text); }

// Digits after an optional sign, up to the first other character; 0
// without digits.
int32_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
}

// The whole image of a cache entry, -1 none.
int WholeImage(int32_t entry) {
  const std::vector<int>* elements = entry < 0 ? nullptr : CurrentMapGraphics().Elements(entry);
  return elements && !elements->empty() ? (*elements)[0] : -1;
}

// Loads `name` as one cell; false when it fails (the cache reports why).
bool LoadImage(BackdropLayer& layer, const std::string& name) {
  const int entry = CurrentMapGraphics().Load(1, 1, 0, name);
  const int image = WholeImage(entry);
  if (image == -1) return false;
  int w = 0, h = 0;
  DxGetImageSize(image, &w, &h);
  layer.ImageEntry = entry;
  layer.Width = std::max(1, w);
  layer.Height = std::max(1, h);
  return true;
}

void ClearLayer(BackdropLayer& layer) {
  layer.ScrollSumX = layer.ScrollSumY = layer.OffsetX = layer.OffsetY = 0;
  layer.ImageEntry = -1;
  layer.Width = layer.Height = 2;
}

void Scroll(BackdropLayer& layer, const Backdrop& b, bool fog) {
  if (b.number == kNone || layer.ImageEntry < 0) return;
  const MapState& m = g_MapState;
  const int64_t wx = int64_t{8} * layer.Width, hx = int64_t{8} * layer.Height;
  const int64_t step = g_RunSettings.frameStep;
  // The fog's speed is given per drawn frame, the panorama's per game frame.
  const int64_t dx = fog ? b.scrollX / step : int64_t{b.scrollX} * step;
  const int64_t dy = fog ? b.scrollY / step : int64_t{b.scrollY} * step;
  int64_t sumX = layer.ScrollSumX + dx + wx, sumY = layer.ScrollSumY + dy + hx;
  const int64_t q = b.parallax;
  const int64_t px = q == 0 ? 0 : -2 * int64_t{m.displayX} / q;
  const int64_t py = q == 0 ? 0 : -2 * int64_t{m.displayY} / q;
  const int64_t vx = sumX + px + m.shakeOffsetX + wx, vy = sumY + py + m.shakeOffsetY + hx;
  if (vx > wx) {
    sumX -= vx - vx % wx;
    layer.OffsetX = static_cast<int32_t>(vx % wx);
  }
  if (vy > hx) {
    sumY -= vy - vy % hx;
    layer.OffsetY = static_cast<int32_t>(vy % hx);
  }
  layer.ScrollSumX = static_cast<int32_t>(std::clamp<int64_t>(sumX, INT32_MIN, INT32_MAX));
  layer.ScrollSumY = static_cast<int32_t>(std::clamp<int64_t>(sumY, INT32_MIN, INT32_MAX));
}

void Select(BackdropLayer& layer, const Backdrop& b, bool fog) {
  const int32_t n = b.number;
  ClearLayer(layer);
  if (n == kNone) {
    b.fileName.clear();
    layer.Number = kNone;
    return;
  }
  std::string name;
  if (n == kByName) {
    name = SourceText(b.fileName);
  } else {
    name = g_SystemDb.GetString(kBackdropType, n, kFieldFile);
    b.scrollX = g_SystemDb.GetInt(kBackdropType, n, kFieldScrollX);
    b.scrollY = g_SystemDb.GetInt(kBackdropType, n, kFieldScrollY);
    if (g_SystemDb.GetFieldCount(kBackdropType) >= 4) b.parallax = g_SystemDb.GetInt(kBackdropType, n, kFieldParallax);
  }
  if (!name.empty()) {
    if (!LoadImage(layer, name)) {
      ReportError(true, FormatMessageText(LocalizeMessage(b.missingRow), static_cast<int>(n)), name, "");
      b.fileName.clear();
      layer.Number = n;
      return;
    }
    b.fileName = name;
  }
  layer.Number = n;
  if (layer.ImageEntry >= 0) Scroll(layer, b, fog);
}

// The by-name text: line 1 the file, then the scroll speeds and the
// divisor; a missing line leaves the settings after it as they were.
void LoadByName(BackdropLayer& layer, const Backdrop& b) {
  b.byName = 0;
  std::string text = b.fileName;
  std::string name;
  if (text.find('\n') != std::string::npos) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::string> lines;
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
      const size_t end = text.find('\n', start);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    lines.push_back(text.substr(start));  // the last present line runs to the end
    name = SourceText(lines[0]);
    b.fileName = name;
    if (lines.size() > 1) b.scrollX = LeadingNumber(lines[1]);
    if (lines.size() > 2) b.scrollY = LeadingNumber(lines[2]);
    if (lines.size() > 3) b.parallax = std::clamp(LeadingNumber(lines[3]), -kParallaxBound, kParallaxBound);
  } else {
    name = SourceText(text);
  }
  if (name.empty()) {
    b.number = kNone;
    return;
  }
  if (!LoadImage(layer, name)) {
    ReportError(true, LocalizeMessage(b.missingFile), name, "");
    layer.ImageEntry = -1;
    return;
  }
  const int screenW = g_RunSettings.screenWidth / g_RunSettings.screenScale,
            screenH = g_RunSettings.screenHeight / g_RunSettings.screenScale;
  if (screenW > layer.Width || screenH > layer.Height) {
    ReportError(true, FormatMessageText(LocalizeMessage(b.tooSmall), layer.Width, layer.Height, screenW, screenH), name,
                LocalizeMessage(kEnlarge));
  }
  layer.ScrollSumX = layer.ScrollSumY = layer.OffsetX = layer.OffsetY = 0;
  b.number = kByName;
  layer.Number = kByName;
}

// The four parts of the wrapped image: the one whose corner sits at the
// offset and the three that wrap around to the screen's top and left.
void DrawWrapped(BackdropLayer& layer, int transparent) {
  const int image = WholeImage(layer.ImageEntry);
  if (image == -1) return;
  const MapState& m = g_MapState;
  const int s = g_RunSettings.screenScale;
  const int w = layer.Width, h = layer.Height;
  if (int64_t{m.zoom} * s == 100) {
    const int ox = layer.OffsetX / 8, oy = layer.OffsetY / 8;
    DxDrawImagePart(ox, oy, 0, 0, w - ox, h - oy, image, transparent);
    DxDrawImagePart(0, 0, w - ox, h - oy, ox, oy, image, transparent);
    DxDrawImagePart(0, oy, w - ox, 0, ox, h - oy, image, transparent);
    DxDrawImagePart(ox, 0, 0, h - oy, w - ox, oy, image, transparent);
    return;
  }
  // Zoomed, a part one pixel wide is drawn rather than none.
  if (layer.OffsetX >= 4 && layer.OffsetX <= 7) layer.OffsetX = 8;
  if (layer.OffsetY >= 4 && layer.OffsetY <= 7) layer.OffsetY = 8;
  const int ox = layer.OffsetX / 8, oy = layer.OffsetY / 8;
  const int64_t z = m.zoom;
  const auto mapX = [&](int64_t p) { return static_cast<int>(p * s + (p - m.zoomCenterX) * (z - 100) * s / 100); };
  const auto mapY = [&](int64_t p) { return static_cast<int>(p * s + (p - m.zoomCenterY) * (z - 100) * s / 100); };
  const auto part = [&](int sx, int sy, int pw, int ph, int x0, int y0, int x1, int y1) {
    if (pw <= 0 || ph <= 0) return;
    const int sub = DxCreateSubImage(sx, sy, pw, ph, image);
    if (sub == -1) return;
    DxDrawImageStretched(mapX(x0), mapY(y0), mapX(x1), mapY(y1), sub, transparent);
    DxDeleteHandle(sub);
  };
  part(0, 0, w - ox, h - oy, ox, oy, w, h);
  part(w - ox, h - oy, ox, oy, 0, 0, ox, oy);
  part(w - ox, 0, ox, h - oy, 0, oy, ox, h);
  part(0, h - oy, w - ox, oy, ox, 0, w, oy);
}

// A by-name text waiting to be loaded decides the image: choosing by the
// number first would take the whole text, scroll lines and all, for a file
// name, report it missing and drop the text. Whatever the load gives, the
// layer then counts as chosen for the number it leaves.
void ChooseImage(BackdropLayer& layer, const Backdrop& b, void (*select)(BackdropLayer&),
                 void (BackdropLayer::*load)()) {
  if (b.byName) {
    (layer.*load)();
    layer.Number = b.number;
  } else if (layer.Number != b.number) {
    select(layer);
  }
}

}  // namespace

void SelectPanorama(BackdropLayer& layer) { Select(layer, Panorama(), false); }
void SelectFog(BackdropLayer& layer) { Select(layer, Fog(), true); }

void BackdropLayer::LoadPanorama() { LoadByName(*this, Panorama()); }
void BackdropLayer::LoadFog() { LoadByName(*this, Fog()); }

void BackdropLayer::UpdatePanoramaScroll() {
  Scroll(*this, Panorama(), false);
}
void BackdropLayer::UpdateFogScroll() {
  Scroll(*this, Fog(), true);
}

void DrawPanorama(BackdropLayer& layer) {
  const Backdrop b = Panorama();
  ChooseImage(layer, b, &SelectPanorama, &BackdropLayer::LoadPanorama);
  if (b.number == kNone || layer.ImageEntry < 0) return;
  if (g_RunSettings.softMode == 1) {
    DxSetDrawBlendMode(1, 254);
  } else {
    DxSetDrawBlendMode(0, 255);
  }
  DrawWrapped(layer, 0);
}

void DrawFog(BackdropLayer& layer) {
  const Backdrop b = Fog();
  ChooseImage(layer, b, &SelectFog, &BackdropLayer::LoadFog);
  if (b.number == kNone || layer.ImageEntry < 0) return;
  const MapView& v = g_SystemState.mapView;
  const int o = std::max(0, std::min(v.fogOpacity, 255 - g_RunSettings.softMode));
  const int mode = v.fogBlendMode <= 0 ? 1 : v.fogBlendMode == 1 ? 2 : v.fogBlendMode == 2 ? 3 : 4;
  DxSetDrawBlendMode(mode, o);
  DrawWrapped(layer, 1);
}

}  // namespace narv
