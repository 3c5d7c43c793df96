/*
 * Picks the font faces for the game's language, makes platform fonts on demand behind a handle
 * cache, and loads the numbered icon images. SelectDefaultFonts only notes which faces to try;
 * DefaultFace settles the choice later, and MakeFont and SetFontSlot call it before they use a
 * face name. The state lives in g_MessageResources, with the system font's name in g_SystemState.
 * SelectDefaultFonts and SetFontSlot empty the handle cache after changing faces, because its key
 * holds the slot but not the face.
 */
#include "message/message_resources.h"

#include <algorithm>
#include <cstdint>

#include "data/basic_data.h"
#include "data/data_report.h"
#include "data/file_layer.h"
#include "message/message_host.h"
#include "state/game_state.h"
#include "platform/dx.h"
#include "platform/dx_files.h"
#include "platform/dx_text.h"
#include "state/run_settings.h"

namespace narv {

MessageResources g_MessageResources;

namespace {

constexpr int kFirstFaceString = 3;  // strings 3..6: faces of slots 0..3

// Faces in order of preference, and the last resort taken when none of them exists.
struct FaceRow {
  std::vector<const char*> tried;
  const char* otherwise;
};

// Faces by the remainder of the locale byte; null for rows that keep the face.
const FaceRow* FaceRowOf(int remainder) {
  // The rows are static, so the pointer handed back stays valid after the return.
  static const FaceRow japanese{{"Yu Gothic UI", "Meiryo"}, "MS Gothic"};
  static const FaceRow korean{{"Malgun Gothic", "Batang", "Gulim"}, "Malgun Gothic"};
  static const FaceRow traditional{{"Microsoft JhengHei", "微軟正黑體", "PMingLiu", "新細明體"}, "Microsoft JhengHei"};
  static const FaceRow simplified{
      {"Microsoft YaHei", "黑体", "SimHei", "KaiTi", "楷体", "SimSun", "宋体", "SimSun-ExtB", "中易宋体"},
      "Microsoft YaHei"};
  static const FaceRow western{{"Arial", "Segoe UI", "Times New Roman", "MS Serif", "System"}, "Arial"};
  static const FaceRow latin{{"Segoe UI", "Times New Roman", "MS Serif"}, "Arial"};
  // The remainder may be negative: an option of 200 is -56 as a signed byte, stays -56 after % 100
  // and lands in the Japanese row.
  if (remainder <= 1) return &japanese;
  switch (remainder) {
    case 2: return &korean;
    case 3: return &traditional;
    case 4: return &simplified;
    case 5: return &western;
    case 6:
    case 7: return &latin;
    default: return nullptr;
  }
}

const std::string& GameFace(int slot) { return g_BasicData.String(kFirstFaceString + slot); }

// Digits of s from index 4, at most `count`, as a decimal number; -1 when
// there is none.
int IconNumber(const std::string& s, size_t count) {
  int v = -1;
  for (size_t i = 4; i < s.size() && i < 4 + count; ++i) {
    if (s[i] < '0' || s[i] > '9') break;
    // The first digit replaces the -1, later ones shift in: "icon012.png" goes 0, 1, 12 and stops
    // at the dot or at the count.
    v = (v < 0 ? 0 : v * 10) + (s[i] - '0');
  }
  return v;
}

}  // namespace

// The platform fonts go all at once, so the cache and its count must be reset with them. A handle
// a caller still holds from before is dead afterwards.
void MessageResources::ClearFontHandles() {
  DxDeleteAllFonts();
  LiveHandleCount = 0;
  FontHandles.assign(kFontHandleLists, std::vector<int>(200, 0));
}

const std::string& MessageResources::DefaultFace() {
  if (!choicePending_) return DefaultFontName;
  // Dropped before the search, so the choice runs once for each SelectDefaultFonts and later calls
  // return at once.
  choicePending_ = false;
  // Every writer of these names comes here first, the state record's
  // replacement aside: a name still as SelectDefaultFonts left it takes
  // the choice, a replaced one keeps what it holds.
  const std::string lastResort = DefaultFontName;
  // The loop overwrites DefaultFontName, which is why the last resort was copied first. If no face
  // exists the last resort stays.
  for (const std::string& face : choiceFaces_) {
    if (DxFontExists(face.c_str(), -1)) {
      DefaultFontName = face;
      break;
    }
  }
  choiceFaces_.clear();
  if (systemTakesChoice_ && g_SystemState.message.SystemFontName == lastResort) {
    g_SystemState.message.SystemFontName = DefaultFontName;
  }
  systemTakesChoice_ = false;
  // With "MS Gothic" as last resort and "Meiryo" the first face found, a flagged slot still
  // holding "MS Gothic" becomes "Meiryo"; a slot with a face of the game's own was never flagged.
  for (int slot = 0; slot < 4; ++slot) {
    if (slotTakesChoice_[slot] && static_cast<size_t>(slot) < SlotFaces.size() && SlotFaces[slot] == lastResort) {
      SlotFaces[slot] = DefaultFontName;
    }
    slotTakesChoice_[slot] = false;
  }
  return DefaultFontName;
}

int MessageResources::MakeFont(int slot, int size, int thickness, int type, int edge) {
  DefaultFace();
  const std::string& face =
      slot < 4 ? (static_cast<size_t>(slot) < SlotFaces.size() ? SlotFaces[slot] : DefaultFontName)
               : g_SystemState.message.SystemFontName;
  const int charset = slot < 4 ? SlotCharsets[slot] : kUtf8Charset;
  // Counts requests to the platform, failed ones included.
  ++FontsMade;
  return CreateFontToHandle(face.c_str(), size, thickness, type, charset, edge, 0, -1);
}

// Looks the key up and makes the font only on a miss. Thickness is not part of the key: a cached
// handle comes back whatever thickness is asked, so callers should keep to one thickness between
// clears.
int MessageResources::GetFontHandle(int slot, int size, int thickness, int edge, int glyphMode) {
  slot = std::clamp(slot, 0, kFontSlots - 1);
  edge = std::clamp(edge, 0, kMaxEdgeWidth);
  size = std::max(0, size);
  DxSetFontCacheCharCount(170);
  int types[2];
  int glyph;
  if (glyphMode == 0) {
    types[0] = kDxFontTypeNormal, types[1] = kDxFontTypeEdge, glyph = 0;
  } else if (glyphMode == 1) {
    types[0] = kDxFontTypeAntialiasing8x8, types[1] = kDxFontTypeAntialiasing8x8Edge, glyph = 1;
  } else {
    // Reduced to 0 or 1, since a larger index would reach into the lists of the next edge width.
    types[0] = ConfiguredFontTypes[0], types[1] = ConfiguredFontTypes[1], glyph = ConfiguredGlyphIndex ? 1 : 0;
  }
  // Checked before the lookup, so with 101 live handles even a request for a cached font empties
  // the cache and makes its font again.
  if (LiveHandleCount > kMaxLiveFontHandles) ClearFontHandles();
  if (FontHandles.size() != kFontHandleLists) FontHandles.resize(kFontHandleLists);
  // Slot 2, edge 3, glyph 1 gives 40 + 6 + 1 = 47; the largest key, 80 + 18 + 1 = 99, is the last
  // list.
  auto& list = FontHandles[slot * 20 + edge * 2 + glyph];
  // Lists start with 200 entries after a clear; size 250 grows its list to 251.
  if (list.size() < static_cast<size_t>(size) + 1) list.resize(size + 1, 0);
  if (list[size] != 0) return list[size];
  const int type = edge == 0 ? types[0] : types[1];
  int handle = MakeFont(slot, size, thickness, type, edge);
  if (handle <= 0) {
    // The first remedy is to free every font and ask again; only a second failure blames the face.
    ClearFontHandles();
    handle = MakeFont(slot, size, thickness, type, edge);
    if (handle <= 0) {
      const std::string face = slot < 4 && static_cast<size_t>(slot) < SlotFaces.size()
                                   ? SlotFaces[slot]
                                   : g_SystemState.message.SystemFontName;
      ReportError(true, face, "This font was not generable.", "");
      // The default face replaces the failing one in the stored state, so other sizes of this slot
      // use it from now on too.
      if (slot < 4) {
        if (SlotFaces.size() < 4) SlotFaces.resize(4);
        SlotFaces[slot] = DefaultFontName;
      } else {
        g_SystemState.message.SystemFontName = DefaultFontName;
      }
      handle = MakeFont(slot, size, thickness, type, edge);
    }
  }
  // The clear above emptied every list: take this one again.
  auto& stored = FontHandles[slot * 20 + edge * 2 + glyph];
  if (stored.size() < static_cast<size_t>(size) + 1) stored.resize(size + 1, 0);
  stored[size] = handle;
  ++LiveHandleCount;
  return handle;
}

void SelectDefaultFonts() {
  MessageResources& r = g_MessageResources;
  // A row that keeps the face keeps the one chosen before.
  r.DefaultFace();
  r.SlotFaces.clear();
  for (int slot = 0; slot < 4; ++slot) r.SlotFaces.push_back(GameFace(slot));
  DxSetDefaultFontSize(10);
  DxSetDefaultFontThickness(5);
  // Only the last two decimal digits choose the row: 104 gives 4, simplified Chinese.
  const int remainder = static_cast<int8_t>(g_BasicData.Option(kOptionLocaleRow)) % 100;
  const FaceRow* row = FaceRowOf(remainder);
  r.choicePending_ = row && !row->tried.empty();
  r.choiceFaces_.clear();
  if (row) {
    // The first face of the row that exists, chosen when first needed.
    r.DefaultFontName = row->otherwise;
    r.choiceFaces_.assign(row->tried.begin(), row->tried.end());
  }
  r.TextCodePage = kUtf8CodePage;
  g_SystemState.message.SystemFontName = r.DefaultFontName;
  r.systemTakesChoice_ = r.choicePending_;
  if (r.choicePending_) {
    DxChangeDefaultFontToFirstFound(row->tried.data(), static_cast<int>(row->tried.size()), row->otherwise,
                                    kUtf8Charset);
  } else {
    DxChangeDefaultFont(r.DefaultFontName.c_str(), kUtf8Charset);
  }
  for (int slot = 0; slot < 4; ++slot) {
    r.SlotCharsets[slot] = kUtf8Charset;
    // Must be read before the next line fills the empty face, or no slot would ever take the later
    // choice.
    r.slotTakesChoice_[slot] = r.choicePending_ && r.SlotFaces[slot].empty();
    if (r.SlotFaces[slot].empty()) r.SlotFaces[slot] = r.DefaultFontName;
  }
  r.ClearFontHandles();
  r.TextZoom = 100;
  switch (g_BasicData.Option(kOptionGlyphSetting)) {
    case 0:
      r.ConfiguredFontTypes[0] = kDxFontTypeAntialiasing8x8, r.ConfiguredFontTypes[1] = kDxFontTypeAntialiasing8x8Edge;
      r.ConfiguredGlyphIndex = 1;
      break;
    case 1:
      r.ConfiguredFontTypes[0] = kDxFontTypeNormal, r.ConfiguredFontTypes[1] = kDxFontTypeEdge;
      r.ConfiguredGlyphIndex = 0;
      break;
    case 2:
      r.TextZoom = 200;
      r.ConfiguredFontTypes[0] = kDxFontTypeNormal, r.ConfiguredFontTypes[1] = kDxFontTypeEdge;
      break;
    // Other settings keep the font types and glyph index already held.
    default:
      break;
  }
}

// False means only a slot out of range. A face that does not exist still returns true and shows in
// the status: 1 taken, 0 empty name, -1 not found.
bool SetFontSlot(int slot, const std::string& name) {
  if (slot < 0 || slot >= kFontSlots) return false;
  MessageResources& r = g_MessageResources;
  // Settles a pending choice first, so the fallback below copies the chosen default and not the
  // last resort.
  r.DefaultFace();
  if (r.SlotFaces.size() < 4) r.SlotFaces.resize(4);
  g_SystemState.message.FontRequests[slot] = name;
  int status;
  if (!name.empty() && DxFontExists(name.c_str(), kUtf8Charset)) {
    status = 1;
    if (slot < 4) r.SlotFaces[slot] = name;
    else g_SystemState.message.SystemFontName = name;
  } else {
    status = name.empty() ? 0 : -1;
    if (slot < 4) r.SlotFaces[slot] = GameFace(slot).empty() ? r.DefaultFontName : GameFace(slot);
    else g_SystemState.message.SystemFontName = r.DefaultFontName;
  }
  g_SystemState.message.FontSlotStatus[slot] = status;
  r.ClearFontHandles();
  return true;
}

// Both sources, the list file and the folder search, only collect pairs of file and number; one
// loop at the end loads them. A list that opens rules out the folder search, even when it is
// empty.
void LoadMessageIcons() {
  MessageResources& r = g_MessageResources;
  r.ClearFontHandles();
  for (int h : r.IconHandles)
    if (h > 0) DxDeleteHandle(h);
  r.IconHandles.clear();
  // Sizes cover every icon number from the start, while IconHandles grows only as far as the
  // highest number loaded.
  r.IconWidths.assign(kIconSlots, 0);
  r.IconHeights.assign(kIconSlots, 0);

  std::vector<std::pair<std::string, int>> pairs;
  const std::string folder = g_RunSettings.dataFolderPath + "BasicData\\";
  const std::string listPath = folder + "EncodedIconList.xxxxx";
  if (const int file = FileLayer::OpenFile(listPath.c_str()); file > 0) {
    const int64_t size = std::max<int64_t>(0, FileLayer::GetFileSize(listPath.c_str()));
    std::string bytes(static_cast<size_t>(size), '\0');
    const int64_t got = size > 0 ? FileLayer::ReadFile(bytes.data(), size, file) : 0;
    DxDeleteHandle(file);
    bytes.resize(static_cast<size_t>(std::max<int64_t>(0, got)));
    // The text ends at the first zero byte; without one, find gives npos and the full length
    // stays.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    std::erase(bytes, '\r');
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(start, end - start);
      // A line too short for a number carries no icon and is passed over.
      pairs.emplace_back("BasicData\\" + line, IconNumber(line, 4));
      start = end + 1;
    }
  } else {
    // The folder is searched by its full path: loose files only, and the
    // program's current folder never changes.
    for (const int digits : {3, 4}) {
      const std::string pattern = folder + (digits == 3 ? "icon???.png" : "icon????.png");
      DxFileInfo info;
      intptr_t search = DxFileFindFirst(pattern.c_str(), &info);
      if (search == -1) continue;
      do {
        // In a do-while, continue jumps to the condition, so the search still moves to the next
        // file.
        if (info.directory) continue;
        const int v = IconNumber(info.name, digits);
        // "icon0012.png" also reads as 12; skipping it leaves number 12 to the three-digit name.
        if (digits == 4 && v < 1000) continue;
        pairs.emplace_back("BasicData\\" + info.name, v);
      } while (DxFileFindNext(search, &info) != -1);
      DxFileFindClose(search);
    }
  }

  MessageGraphics& graphics = CurrentMessageGraphics();
  for (const auto& [file, number] : pairs) {
    // Drops names without a number (-1) and keeps the index inside the size lists.
    if (number < 0 || number >= kIconSlots) continue;
    const int handle = graphics.LoadIcon(file);
    if (handle == -1) continue;
    if (r.IconHandles.size() < static_cast<size_t>(number) + 1) r.IconHandles.resize(number + 1, 0);
    r.IconHandles[number] = handle;
    int w = 0, h = 0;
    DxGetImageSize(handle, &w, &h);
    r.IconWidths[number] = w;
    r.IconHeights[number] = h;
  }
}

// A pending face choice and its list of faces are dropped as well.
void ResetMessageResources() { g_MessageResources = MessageResources{}; }

// Reads the basic data and the data folder path, so both must already be those of the new game.
void RenewMessageFonts(MadeFonts made) {
  SelectDefaultFonts();
  if (made == MadeFonts::kDeleted) g_MessageResources.ClearFontHandles();
  LoadMessageIcons();
}

}  // namespace narv
