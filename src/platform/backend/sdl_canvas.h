// The pixels of a window of our own beside the game's (the debug dialog, the
// message box): drawn in software with the platform's fonts, then put on the
// window's surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/utf8.h"

struct SDL_Window;
union SDL_Event;

namespace narv::platform {

class Font;

struct Canvas {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB

  void Fill(int x, int y, int bw, int bh, uint32_t c);
  void Frame(int x, int y, int bw, int bh, uint32_t c);
  // Draws a line of text in `ink` with its cell's top-left at (x, y),
  // clipped to the box; answers its advance.
  int Text(Font& font, const std::string& s, int x, int y, int clipX0, int clipX1, int clipY0, int clipY1,
           uint32_t ink = 0x000000);
  // The advance of a line, as Text would draw it.
  static int Width(Font& font, const std::string& s);
  // A canvas the size of the window's surface, filled with `c`; false
  // without a surface.
  bool StartFor(SDL_Window* window, uint32_t c);
  // Puts the pixels on the window.
  void Show(SDL_Window* window) const;
};

// The characters of a line of text: UTF-8 decoded, a malformed run as one
// replacement character, tabs as blanks; other control characters take no
// room and draw nothing. Calls f(character, its first byte, its length).
template <class F>
void ForEachShownChar(const std::string& s, F&& f) {
  size_t i = 0;
  while (i < s.size()) {
    uint32_t c = 0;
    const int used = DecodeUtf8(s, i, &c);
    if (used < 0) c = 0xFFFD;
    const size_t start = i;
    i += static_cast<size_t>(used < 0 ? -used : used);
    if (c < 0x20 && c != '\t') continue;
    if (c == '\t') c = ' ';
    f(static_cast<char32_t>(c), start, i - start);
  }
}

// The window an event is for; 0 for events of no window.
uint32_t EventWindowId(const SDL_Event& e);

}  // namespace narv::platform
