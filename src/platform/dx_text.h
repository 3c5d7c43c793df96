// Fonts and text. Faces are found by name: the game's private fonts first,
// then the installed families, then the alias table that maps the face names
// games ask for to installed fonts. (x, y) of a draw is the top-left corner
// of the text cell, which spans the face's ascender to its descender. Text
// runs left to right only: the `vertical` arguments are accepted and ignored.
#pragma once

#include <string>

// The default font serves the system screens, status texts and the text
// input. It lives outside the font table and is rebuilt when next used.
int DxChangeDefaultFont(const char* face, int charset) noexcept;
// Makes the first of the faces that would be found by name (DxFontExists)
// the default face, else `otherwise`. Which faces exist is asked of the
// system's font list, whose first reading costs more than the rest of a
// start: the choice waits until the default face is first needed or asked
// for, or the private fonts change, and is what it would have been at once.
int DxChangeDefaultFontToFirstFound(const char* const* faces, int count, const char* otherwise,
                                    int charset) noexcept;
// The default face's name.
std::string DxDefaultFontName() noexcept;
int DxSetDefaultFontSize(int size) noexcept;
int DxSetDefaultFontType(int type) noexcept;
int DxSetDefaultFontThickness(int thickness) noexcept;

// Every font keeps at least this many glyph rasters (least recently used
// ones go first).
int DxSetFontCacheCharCount(int n) noexcept;
// 1 when the face would be found by name (private, installed or aliased).
int DxFontExists(const char* face, int charset) noexcept;

// Font types: 0 plain, 1 edged, 2 antialiased, 3 antialiased and edged,
// 34 antialiased (8 x 8), 35 the same with an edge. Odd types draw an edge of
// `edge` pixels (0..9). Thickness 0..10; 7 and more is bold. A null or empty
// face, or -1 for a number, takes the default font's setting. The handle is
// -1 on failure.
constexpr int kDxFontTypeNormal = 0;
constexpr int kDxFontTypeEdge = 1;
constexpr int kDxFontTypeAntialiasing = 2;
constexpr int kDxFontTypeAntialiasingEdge = 3;
constexpr int kDxFontTypeAntialiasing8x8 = 34;
constexpr int kDxFontTypeAntialiasing8x8Edge = 35;
int CreateFontToHandle(const char* face, int size, int thick, int type, int charset, int edge, int italic,
                       int reuse = -1) noexcept;
// 1 for a live font handle, 0 otherwise (not -1: callers test non-zero).
int DxIsFontHandleValid(int font) noexcept;
int DxFontUsesGlyphCache(int font) noexcept;
// Deletes every font handle; the default font is kept.
int DxDeleteAllFonts() noexcept;

// Draws with the default font; `edge` is the edge colour.
int DxDrawString(int x, int y, const char* s, unsigned col, unsigned edge = 0) noexcept;
int DxDrawFormatString(int x, int y, unsigned col, const char* fmt, ...) noexcept
    __attribute__((format(printf, 4, 5)));
// The advance of the first `bytes` bytes of s (the whole string when
// negative) with the default font.
int DxGetStringWidth(const char* s, int bytes) noexcept;

int DxDrawStringWithFont(int x, int y, const char* s, unsigned col, int font, unsigned edge,
                         int vertical) noexcept;
// Glyphs scaled by (sx, sy) from (x, y), sampled with the current draw mode.
int DxDrawStringScaledF(float x, float y, double sx, double sy, const char* s, unsigned col, int font, unsigned edge,
                        int vertical) noexcept;
// Scaled, then turned by `angle` radians clockwise about string point
// (cx, cy) of the unscaled cell, which lands on (x, y).
int DxDrawStringRotated(int x, int y, double sx, double sy, int cx, int cy, double angle, unsigned col, int font,
                        unsigned edge, int vertical, const char* s) noexcept;
// The advance drawing uses: the sum of the rounded glyph advances.
int DxGetStringWidthWithFont(const char* s, int bytes, int font, int vertical) noexcept;

// Bytes of the character that starts at p in code page cp; negative when the
// byte cannot start a character.
int DxGetCharBytes(int cp, const char* p) noexcept;
