/*
 * Draws a page of running events and loaded resources over the frame, read from the global
 * interpreter, map, picture, sound and graphic cache state. DrawTestPlayDebugPage sets brightness,
 * blending and the default font first, since the helpers draw with whatever is set. The two event
 * helpers return the height of the line they ended on, which places the block below them. The
 * sprite list and the picture numbers stand at fixed positions instead, and the picture numbers
 * come last with a dark box of their own.
 */
#include "shell/debug_page.h"

#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "interpreter/event_interpreter.h"
#include "map/map_state.h"
#include "screen/graphic_cache.h"
#include "pictures/picture_images.h"
#include "pictures/picture_list.h"
#include "platform/dx.h"
#include "platform/dx_text.h"
#include "shell/shell_globals.h"
#include "sound/sound_manager.h"
#include "state/run_settings.h"

namespace narv {
namespace {

constexpr int kLine = 12;

unsigned White() { return DxGetColor(255, 255, 255); }
unsigned Heading() { return DxGetColor(255, 120, 120); }

// Sums the rows over all kinds in EntryHandles; the entries of SoundNameCache, which the page also
// lists, are not in this count.
int LoadedSoundRows() {
  int n = 0;
  for (const auto& rows : g_SoundManager.EntryHandles) n += static_cast<int>(rows.size());
  return n;
}

// "<Ev3 ｺﾓﾝ12 4行>": who an interpreter runs for and its line, the line before
// the call while a called event runs below it.
std::string ChainEntry(const EventInterpreter& in) {
  const std::string mapEvent = in.mapEventId != -1 ? std::to_string(in.mapEventId) : "";
  const std::string common = in.commonEventId != -1 ? std::to_string(in.commonEventId) : "";
  const int line = in.children.empty() ? in.line : in.line - 1;
  return FormatMessageText(LocalizeMessage("<%s%s%s%s %d行>"), in.mapEventId != -1 ? "Ev" : "", mapEvent.c_str(),
                           in.commonEventId != -1 ? LocalizeMessage(" ｺﾓﾝ") : "", common.c_str(), line);
}

// The running parallel common events, from x = 120 on the heading's line.
int DrawParallelCommons(int y) {
  DxDrawString(0, y, LocalizeMessage("[実行中並列コモン]"), Heading());
  int x = 120;
  for (const ParallelCommonEventSlot& slot : g_MapState.parallelCommonEvents) {
    // A slot without interpreters has nothing running, and the test also guards the access to
    // interpreters[0] below.
    if (slot.interpreters.empty()) continue;
    const std::string entry = std::to_string(slot.commonEventId) + "(" + std::to_string(slot.interpreters[0].line) + "),";
    DxDrawString(x, y, entry.c_str(), White());
    x += 60;
    // At a width of 640 the limit is 590: eight entries take x from 120 to 600 and wrap, and later
    // lines, starting at 0, hold ten.
    if (x > g_RunSettings.screenWidth - 50) {
      x = 0;
      y += kLine;
    }
  }
  return y;
}

// The main interpreter's chain of called events, four to a line.
int DrawEventChain(int y) {
  DxDrawString(0, y, LocalizeMessage("[実行中イベント]"), Heading());
  if (!g_MainInterpreter.Running()) return y;
  std::vector<std::string> entries;
  // Follows the first child at each level down to the interpreter that has none, so the entries
  // run from the outermost caller to the innermost event.
  for (const EventInterpreter* in = &g_MainInterpreter; in; in = in->children.empty() ? nullptr : in->children[0].get()) {
    entries.push_back(ChainEntry(*in));
  }
  std::string line;
  int x = 120;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) line += " -> ";
    line += entries[i];
    // Six entries give a line of four at x = 120 and a line of two at x = 10, the second opening
    // with the arrow. y moves on only while entries remain, so the returned height is that of the
    // last line drawn.
    if (i % 4 == 3 || i + 1 == entries.size()) {
      DxDrawString(x, y, line.c_str(), White());
      line.clear();
      if (i + 1 < entries.size()) {
        x = 10;
        y += kLine;
      }
    }
  }
  return y;
}

// The loaded pictures' files and the loaded sounds, one per line.
void DrawLoadedFiles(int y) {
  DxDrawString(0, y, LocalizeMessage("[読込ピクチャ]"), Heading());
  for (const std::string& name : g_PictureImageCache.Names) {
    y += kLine;
    DxDrawString(0, y, name.c_str(), White());
  }
  y += kLine + 12;
  DxDrawString(0, y, LocalizeMessage("[読込サウンド]"), Heading());
  SoundLists& lists = CurrentSoundLists();
  for (int kind = 0; kind < 3; ++kind) {
    for (const auto& [row, handle] : g_SoundManager.EntryHandles[kind]) {
      y += kLine;
      DxDrawString(0, y, lists.Name(kind, row).c_str(), White());
    }
  }
  const std::string& folder = g_RunSettings.dataFolder;
  for (const auto& cache : SoundNameCache()) {
    for (const auto& [key, handle] : cache) {
      // Keys carry the data folder before the file name.
      const bool inFolder = !folder.empty() && key.compare(0, folder.size(), folder) == 0;
      y += kLine;
      DxDrawString(0, y, (inFolder ? key.substr(folder.size()) : key).c_str(), White());
    }
  }
}

void DrawGraphicCacheFiles() {
  DxDrawString(320, 62, LocalizeMessage("[読込スプライト]"), Heading());
  // Turns the name-to-entry index round so that names are listed by entry number, whatever order
  // Index is walked in. The pointers refer to the keys inside Index, which must not change until
  // the list is drawn.
  std::vector<const std::string*> byEntry(g_GraphicCache.Handles.size(), nullptr);
  for (const auto& [name, entry] : g_GraphicCache.Index) {
    if (entry >= 0 && static_cast<size_t>(entry) < byEntry.size()) byEntry[entry] = &name;
  }
  int y = 76;
  for (const std::string* name : byEntry) {
    // Entries that no name refers to take up no line.
    if (!name) continue;
    DxDrawString(320, y, name->c_str(), White());
    y += kLine;
  }
}

void DrawPictureNumbers() {
  // The box is blended over what the earlier lists drew below y = 300, dimming it so that the
  // numbers stay readable; blending is then switched off for the text.
  DxSetDrawBlendMode(1, 120);
  DxDrawBox(0, 300, g_RunSettings.screenWidth, g_RunSettings.screenHeight, DxGetColor(0, 0, 0), 1);
  DxSetDrawBlendMode(0, 255);
  int x = 0, y = 322;
  const auto& records = g_PictureList.Records;
  for (size_t i = 0; i < records.size(); ++i) {
    DxDrawString(x, y, (std::to_string(records[i].Number) + ",").c_str(), White());
    x += 60;
    // The first line takes eleven numbers, indexes 0 to 10, and later ones ten, such as 11 to 20;
    // the i > 0 test prevents a break right after the first.
    if (i > 0 && i % 10 == 0) {
      x = 0;
      y += kLine;
    }
  }
}

}  // namespace

void DrawTestPlayDebugPage() {
  DxSetDrawBright(255, 255, 255);
  DxSetDrawBlendMode(1, 180);
  DxDrawBox(0, 0, g_RunSettings.screenWidth, g_RunSettings.screenHeight, DxGetColor(0, 0, 0), 1);
  DxSetDrawBlendMode(0, 255);
  DxChangeDefaultFont(LocalizeMessage("Meiryo"), -1);
  DxSetDefaultFontSize(11);
  DxSetDefaultFontType(2);
  DxSetDefaultFontThickness(5);

  const std::string summary = FormatMessageText(
      LocalizeMessage("[デバッグデータ]　　[ピクチャ %d(画像数%d)] ｽﾌﾟﾗｲﾄ数 %d / [音声数 %d]/ 現在マップ %d"),
      static_cast<int>(g_PictureList.Records.size()), static_cast<int>(g_PictureImageCache.Names.size()),
      DxGetImageHandleCount(), LoadedSoundRows(), g_MapState.currentMapId);
  DxDrawString(0, 0, summary.c_str(), White());

  // When neither event list wraps, the parallel commons stand at 22, the event chain at 22 + 15 =
  // 37 and the loaded files at 37 + 22 = 59; each extra line pushes what follows down by 12.
  int y = DrawParallelCommons(22);
  y = DrawEventChain(y + 15);
  DrawLoadedFiles(y + 22);
  DrawGraphicCacheFiles();
  DrawPictureNumbers();
}

}  // namespace narv
