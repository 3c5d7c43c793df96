#include <algorithm>

#include "catalogue/message_catalogue.h"
#include "data/data_report.h"
#include "screen/mask_layer.h"
#include "platform/dx.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// The handle of a mask file, loading it on first use; a file that cannot
// be loaded is reported once and keeps -1.
int32_t MaskImageFor(MaskLayer& layer, const std::string& fileName) {
  const auto found = layer.images.find(fileName);
  if (found != layer.images.end()) return found->second;
  const int32_t handle = DxLoadMaskFile((g_RunSettings.dataFolderPath + fileName).c_str());
  layer.images.emplace(fileName, handle);
  if (handle == -1) {
    ReportError(true, LocalizeMessage("■LoadGraphic error:以下のファイルが見つかりません"), fileName,
                LocalizeMessage("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
  }
  return handle;
}

void CreateWithEmptyFill(MaskLayer& layer) {
  DxCreateMaskScreen();
  // Made even when the platform cannot mask: the commands go on as if it
  // could.
  layer.created = 1;
  layer.RecordOperation(MaskOperation{MaskOperation::kFill, 0, 0, 0, ""});
}

}  // namespace

void MaskLayer::RecordOperation(const MaskOperation& op) {
  if (recording <= 0) return;
  if (op.kind == MaskOperation::kImage) {
    operations.push_back({op.x, op.y, op.mode});
    operationNames.push_back(op.fileName);
  } else if (op.kind == MaskOperation::kFill) {
    // A fill covers everything before it.
    operations.clear();
    operationNames.clear();
    operations.push_back({kFillMark, -1, op.mode});
    operationNames.emplace_back();
  }
}

void MaskLayer::DrawMaskImage(int32_t x, int32_t y, int32_t mode, int32_t centred, const std::string& fileName) {
  if (created == 0) CreateWithEmptyFill(*this);
  const int32_t handle = MaskImageFor(*this, fileName);
  const int32_t scale = g_RunSettings.screenScale;
  int64_t px = int64_t{x} * scale, py = int64_t{y} * scale;
  if (centred == 1) {
    int w = 0, h = 0;
    DxGetMaskSize(handle, &w, &h);
    px -= w / 2;
    py -= h / 2;
  }
  // Far left stays right of the fill mark, so a replay never takes the
  // image for a fill.
  px = std::max<int64_t>(px, kFillMark + 1);
  const auto clamp32 = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  if (mode != 0 && mode != 1) return;
  DxDrawMask(clamp32(px), clamp32(py), handle, mode);
  RecordOperation(MaskOperation{MaskOperation::kImage, clamp32(px), clamp32(py), mode, fileName});
}

void ClearMasks() {
  MaskLayer& layer = g_MaskLayer;
  for (const auto& [name, handle] : layer.images) DxDeleteHandle(handle);
  layer.images.clear();
  if (layer.created == 1) {
    DxFillMaskScreen(0);
    layer.RecordOperation(MaskOperation{MaskOperation::kFill, 0, 0, 0, ""});
  }
}

void FillMaskLayer(int32_t value) {
  MaskLayer& layer = g_MaskLayer;
  if (layer.created == 0) CreateWithEmptyFill(layer);
  DxFillMaskScreen(value);
  layer.RecordOperation(MaskOperation{MaskOperation::kFill, 0, 0, value, ""});
}

void RebuildMaskLayer() {
  MaskLayer& layer = g_MaskLayer;
  layer.recording = 0;
  // The reset took the platform's mask images with it: the handles are
  // forgotten, not deleted.
  layer.images.clear();
  DxDeleteMaskScreen();
  DxDeleteAllMasks();
  layer.created = 0;
  DxCreateMaskScreen();
  layer.created = 1;
  for (size_t i = 0; i < layer.operations.size(); ++i) {
    const std::array<int32_t, 3>& op = layer.operations[i];
    if (op[0] == MaskLayer::kFillMark) {
      if (layer.created == 0) {
        DxCreateMaskScreen();
        layer.created = 1;
      }
      DxFillMaskScreen(op[2]);
    } else {
      // Already in drawn pixels and centred.
      DxDrawMask(op[0], op[1], MaskImageFor(layer, layer.operationNames[i]), op[2]);
    }
  }
  layer.recording = 1;
}

}  // namespace narv
