// The fonts and icons the message text draws with: platform font handles
// made on demand per (slot, edge width, glyph index, size) and kept until
// the next clear, the default faces chosen by the game's language, and the
// icon images of the basic-data folder.
#pragma once

#include <string>
#include <vector>

namespace narv {

inline constexpr int kFontSlots = 5;        // 0..3 message slots, 4 the system font
inline constexpr int kMaxEdgeWidth = 9;
inline constexpr int kFontHandleLists = kFontSlots * 20;
inline constexpr int kMaxLiveFontHandles = 100;
inline constexpr int kIconSlots = 10000;
inline constexpr int kUtf8CodePage = 65001;
inline constexpr int kUtf8Charset = 7;

class MessageResources {
 public:
  // The handle for the key, made when missing. Glyph mode 0 plain, 1
  // antialiased, anything else the game's configured setting. Slot and edge
  // width are held to 0..4 and 0..9, sizes below 0 to 0.
  int GetFontHandle(int slot, int size, int thickness, int edge, int glyphMode);
  // Deletes every platform font and empties the cache.
  void ClearFontHandles();
  // The default face, the one read of DefaultFontName. Which faces exist is
  // asked of the platform's font list, whose first reading costs more than
  // the rest of a start, so SelectDefaultFonts leaves the choice for the
  // first font made, slot set or read of the default face; until then the
  // default face and the faces that take it (the system font, slots without
  // a face of the game's) hold the language's last resort, and the choice
  // puts into them what SelectDefaultFonts would have put at once.
  const std::string& DefaultFace();

  // List number = slot x 20 + edge width x 2 + glyph index; each list is
  // indexed by size, 0 = not made yet.
  std::vector<std::vector<int>> FontHandles = std::vector<std::vector<int>>(kFontHandleLists);
  int ConfiguredFontTypes[2] = {0, 0};
  int LiveHandleCount = 0;
  int SlotCharsets[4] = {0, 0, 0, 0};
  int ConfiguredGlyphIndex = 0;
  std::string DefaultFontName;
  std::vector<std::string> SlotFaces;
  std::vector<int> IconHandles;
  std::vector<int> IconWidths, IconHeights;
  int TextZoom = 100;
  int TextCodePage = 0;
  // Platform fonts made since start; tests read it to see a cache hit.
  int FontsMade = 0;

 private:
  friend void SelectDefaultFonts();
  int MakeFont(int slot, int size, int thickness, int type, int edge);

  bool choicePending_ = false;
  std::vector<std::string> choiceFaces_;  // the faces to try, best first
  bool systemTakesChoice_ = false;
  bool slotTakesChoice_[4] = {false, false, false, false};
};

extern MessageResources g_MessageResources;

// Picks the default face and the slot faces for the game's language and
// glyph setting; empties the font cache.
void SelectDefaultFonts();
// Sets one slot's face (slot 4: the system font), falling back to the
// game's face of the slot or the default face; empties the font cache.
bool SetFontSlot(int slot, const std::string& name);
// Loads the icon images from the icon list, else from the icon files of the
// basic-data folder; empties the font cache.
void LoadMessageIcons();

// The fonts and icons of a game begun afresh: the default faces chosen
// again and the icons loaded. Whether the fonts the last game made are
// deleted first is the caller's choice.
enum class MadeFonts {
  kKept,     // a title reload
  kDeleted,  // a live load
};
void RenewMessageFonts(MadeFonts made);

// Back to the start state (no handles are deleted).
void ResetMessageResources();

}  // namespace narv
