// The image table: whole images, sub-images (views sharing their parent's
// pixels), screen and blank images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/state/pixel_buffer.h"

namespace narv::platform {

class Movie;  // the decoder of a movie image (movies/)

struct ImageRecord {
  std::shared_ptr<PixelBuffer> buffer;
  int x = 0, y = 0, w = 0, h = 0;  // the view inside the buffer
  bool drawable = false;           // screen and blank images may be draw targets
  int parent = 0;                  // the handle a sub-image was cut from
  std::string sourcePath;          // where the pixels were loaded from, if a file
  std::shared_ptr<Movie> movie;    // a movie image's decoder: its frames land in buffer
  bool sizeNoted = false;          // its deletion moves DxGetImageSizesVersion on
};

constexpr int kImageCapacity = 65536;

HandleTable<ImageRecord>& Images();
int DeleteImageHandle(int handle);
// Called by everything that may change the size a noted handle answers
// (DxGetImageSizeNoted).
void NoteImageSizesChanged();

// A drawing surface: a rectangle of a pixel buffer.
struct Surface {
  PixelBuffer* buffer = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  explicit operator bool() const { return buffer != nullptr; }
};

// The current draw target (-2 is the back buffer); empty when the platform
// has not started or the target is gone.
Surface CurrentTarget();
// Hands out the back buffer for drawing (a read counts as one).
Surface BackBufferSurface();
// Draws go to the back buffer: it is the target, or the target is gone.
bool TargetIsBackBuffer();
// The current target for a draw that reports every rectangle it writes to
// MarkDrawn (in buffer coordinates), so a clear after it touches only those.
Surface CurrentTargetMarkedByDraw();
void MarkDrawn(const PixelBuffer* buffer, int x1, int y1, int x2, int y2);
// A draw to the back buffer is to be left out (DxSetBackBufferDrawsLeftOut).
// Asked before the target is handed out, which would settle the presented
// frame first.
bool BackBufferDrawLeftOut();

// A simulated hard device reset: images loaded from files or memory get a
// magenta pattern until they are loaded again.
void SpoilLoadedImagesForReset();

// Adds a drawable image of its own buffer; -1 on failure.
int AddScreenImage(int w, int h, bool alpha);

// Adds a whole image over the buffer; -1 when the table is full.
int AddWholeImage(std::shared_ptr<PixelBuffer> buffer, std::string sourcePath);

// Puts new pixels under an image handle. Same size and format: copied in
// place; otherwise the image and every view of its old buffer move to the
// new one (views clipped to it). false when img is a view of another image
// and the size differs.
bool ReplaceImagePixels(int img, std::shared_ptr<PixelBuffer> pixels);

// Copies the rectangle [x1, x2) x [y1, y2) of a surface to (dx, dy) of
// another, both clipped; alpha becomes 255 when the source has none.
void CopyRect(const Surface& from, int x1, int y1, int x2, int y2, const Surface& to, int dx, int dy);

// The bytes of a game file; empty when it cannot be read.
std::vector<uint8_t> ReadImageFileBytes(const char* path);
// A game file's still image, premultiplied: the sniffed formats, then TGA
// for a .tga name; nullptr when nothing can be made.
std::shared_ptr<PixelBuffer> DecodeImageFile(const char* path);

}  // namespace narv::platform
