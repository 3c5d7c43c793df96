// TGA pictures through SDL2_image's decoder. The library (with the decoders
// it pulls in) is opened at the first TGA, since few games have one.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/core/loaded_library.h"
#include "platform/gfx/image_decoders.h"

// X(LIBRARY, NAME).
#define NARV_SDL_IMAGE_ENTRY_POINTS(X) X(sdlImage, IMG_LoadTGA_RW)

namespace narv::platform {
namespace {

// The entry point list above both declares these members and resolves them, so the two cannot
// drift apart.
struct SdlImageApi {
  NARV_SDL_IMAGE_ENTRY_POINTS(NARV_ENTRY_POINT_MEMBER)
};

const SdlImageApi* LoadSdlImage() {
  // The static's initialiser runs once, even when first calls come from several threads. A failure
  // is kept as well: after a null, later calls do not try the library again.
  static const SdlImageApi* const loaded = []() -> const SdlImageApi* {
    static SdlImageApi table;
    const LoadedLibrary sdlImage(NARV_SONAME_SDL_IMAGE);
    bool ok = true;
    NARV_SDL_IMAGE_ENTRY_POINTS(NARV_ENTRY_POINT_RESOLVE)
    return ok ? &table : nullptr;
  }();
  return loaded;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

// Judges by the last four characters alone, without looking at the content. Setting bit 0x20 turns
// an upper-case ASCII letter into its lower-case one, so ".TGA" and ".Tga" match too.
bool HasTgaName(const char* path) {
  if (!path) return false;
  const std::string_view p(path);
  if (p.size() < 4) return false;
  const std::string_view ext = p.substr(p.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'g' && (ext[3] | 0x20) == 'a';
}

std::shared_ptr<PixelBuffer> DecodeTga(const uint8_t* p, size_t n) {
  // SDL takes the length as an int, so anything longer is refused before the cast.
  if (!p || n == 0 || n > INT_MAX) return nullptr;
  const SdlImageApi* api = LoadSdlImage();
  if (!api) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(p, static_cast<int>(n));
  if (!rw) return nullptr;
  SurfacePtr decoded(api->IMG_LoadTGA_RW(rw));
  // The decoder leaves the stream open, so it is closed here, before the result is looked at, and
  // both outcomes release it.
  SDL_RWclose(rw);
  if (!decoded || decoded->w <= 0 || decoded->h <= 0 || decoded->w > kMaxImageSide || decoded->h > kMaxImageSide) {
    return nullptr;
  }
  // Alpha as the file declares it: a 32-bit image (or a colour map with
  // alpha) carries it, a 24-bit one does not.
  const bool alpha = SDL_ISPIXELFORMAT_ALPHA(decoded->format->format) ||
                     (decoded->format->palette && decoded->format->BitsPerPixel == 8 &&
                      std::any_of(decoded->format->palette->colors,
                                  decoded->format->palette->colors + decoded->format->palette->ncolors,
                                  [](const SDL_Color& c) { return c.a != 255; }));
  // Brings every layout, colour maps included, to one 32-bit word per pixel. The alpha question is
  // settled before this, because the converted format has an alpha channel in any case.
  SurfacePtr argb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) return nullptr;
  std::shared_ptr<PixelBuffer> out = PixelBuffer::Create(argb->w, argb->h, alpha);
  if (!out) return nullptr;
  for (int y = 0; y < argb->h; ++y) {
    // The pitch counts bytes and may exceed four times the width, so rows are stepped in bytes
    // before the cast to words.
    const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                         static_cast<ptrdiff_t>(y) * argb->pitch);
    uint32_t* to = out->Row(y);
    if (alpha) {
      std::memcpy(to, from, static_cast<size_t>(argb->w) * 4);
    } else {
      // Without declared alpha the top byte is forced to 255, whatever the conversion left there.
      for (int x = 0; x < argb->w; ++x) to[x] = from[x] | 0xFF000000u;
    }
  }
  return out;
}

}  // namespace narv::platform
