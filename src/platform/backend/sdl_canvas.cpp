/*
 * Paints boxes and smooth-edged text into a plain pixel array, then copies that array to an SDL
 * window's surface. StartFor has to come first: it sets the size and the background that the
 * drawing calls clip to and that Show compares with the surface. EventWindowId stands apart and
 * lets window code sort events by window.
 */
#include "platform/backend/sdl_canvas.h"

#include <SDL.h>

#include <algorithm>

#include "platform/text/fonts.h"

namespace narv::platform {

// Cut to the canvas: x = -3 with bw = 10 fills columns 0 to 6 if the canvas is that wide.
void Canvas::Fill(int x, int y, int bw, int bh, uint32_t c) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(w, x + bw), y1 = std::min(h, y + bh);
  for (int yy = y0; yy < y1; ++yy) std::fill(px.begin() + yy * w + x0, px.begin() + yy * w + x1, c);
}

void Canvas::Frame(int x, int y, int bw, int bh, uint32_t c) {
  Fill(x, y, bw, 1, c);
  Fill(x, y + bh - 1, bw, 1, c);
  Fill(x, y, 1, bh, c);
  Fill(x + bw - 1, y, 1, bh, c);
}

int Canvas::Text(Font& font, const std::string& s, int x, int y, int clipX0, int clipX1, int clipY0, int clipY1,
                 uint32_t ink) {
  clipX0 = std::max(clipX0, 0);
  clipY0 = std::max(clipY0, 0);
  clipX1 = std::min(clipX1, w);
  clipY1 = std::min(clipY1, h);
  int pen = x;
  const int baseline = y + font.Ascent();
  ForEachShownChar(s, [&](char32_t c, size_t, size_t) {
    const Glyph& g = font.Get(c);
    const Coverage& cov = g.fill;
    for (int r = 0; r < cov.h; ++r) {
      // Glyph rows hang from the baseline, so characters of different heights line up.
      const int py = baseline - cov.top + r;
      if (py < clipY0 || py >= clipY1) continue;
      const uint8_t* row = cov.Row(r);
      for (int k = 0; k < cov.w; ++k) {
        const int pxx = pen + cov.left + k;
        if (pxx < clipX0 || pxx >= clipX1 || row[k] == 0) continue;
        uint32_t& d = px[static_cast<size_t>(py) * w + pxx];
        const uint32_t a = row[k];
        // Blends one colour channel by coverage, 127 rounding to nearest: ink 0 over 255 at a =
        // 128 gives 32512 / 255 = 127.
        auto mix = [&](int shift) {
          const uint32_t dc = (d >> shift) & 0xFF, ic = (ink >> shift) & 0xFF;
          return ((dc * (255 - a) + ic * a + 127) / 255) << shift;
        };
        d = mix(16) | mix(8) | mix(0);
      }
    }
    // Clipped characters advance the pen too, so the result is the whole line's width.
    pen += g.advance;
  });
  return pen - x;
}

int Canvas::Width(Font& font, const std::string& s) {
  int pen = 0;
  ForEachShownChar(s, [&](char32_t c, size_t, size_t) { pen += font.Get(c).advance; });
  return pen;
}

bool Canvas::StartFor(SDL_Window* window, uint32_t c) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return false;
  w = surface->w;
  h = surface->h;
  px.assign(static_cast<size_t>(w) * h, c);
  return true;
}

void Canvas::Show(SDL_Window* window) const {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  // After a resize the old pixels no longer fit; the frame is dropped until a redraw calls
  // StartFor again.
  if (!surface || surface->w != w || surface->h != h) return;
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4, surface->format->format, surface->pixels,
                    surface->pitch);
  SDL_UpdateWindowSurface(window);
}

uint32_t EventWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

}  // namespace narv::platform
