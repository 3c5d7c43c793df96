// Loading images by path, movies included, and the movie operations on
// image handles.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/shutdown_hooks.h"
#include "platform/dx.h"
#include "platform/files/stream_provider.h"
#include "platform/gfx/image_decoders.h"
#include "platform/gfx/images.h"
#include "platform/movies/movie.h"

using namespace narv::platform;

namespace {

// The first bytes of a game file, enough to tell a still image by.
std::vector<uint8_t> FileHead(const char* path) {
  // An empty result means the stream could not be opened or gave no bytes, and DxLoadImageFile
  // refuses both alike. A file shorter than 16 bytes gives only what it holds.
  std::vector<uint8_t> head(16);
  const DxStreamProvider& p = CurrentStreamProvider();
  int64_t size = 0;
  const uintptr_t f = p.open(path, &size);
  if (f == 0) return {};
  int64_t got = 0;
  // A read may hand over less than was asked: after 10 bytes the next call asks for the remaining
  // 6. Zero or a negative answer ends the loop with what has come so far.
  while (got < static_cast<int64_t>(head.size())) {
    const int64_t n = p.read(head.data() + got, static_cast<int64_t>(head.size()) - got, f);
    if (n <= 0) break;
    got += n;
  }
  p.close(f);
  head.resize(static_cast<size_t>(got));
  return head;
}

// TGA is not among these formats, so a TGA file answers false here and DxLoadImageFile goes by its
// name instead.
bool IsStillImage(const std::vector<uint8_t>& head) {
  switch (SniffImageFormat(head.data(), head.size())) {
    case ImageFormat::kPng:
    case ImageFormat::kJpeg:
    case ImageFormat::kTiff:
    case ImageFormat::kBmp: return true;
    default: return false;
  }
}

// Shut-down lets every decoder go; the images keep their last frames.
void CloseMovies() {
  Images().ForEach([](int, ImageRecord& r) { r.movie.reset(); });
}

// The movie and the image record share one buffer, so each frame the movie draws is at once the
// image's pixels. On a failure the local pointers let go of the movie and the buffer.
int LoadMovieImage(const char* path) {
  std::shared_ptr<Movie> movie = Movie::Open(path);
  if (!movie) return -1;
  auto buffer = PixelBuffer::Create(movie->Width(), movie->Height(), false);
  if (!buffer) return -1;
  // This draws the first frame, so the image has a picture before anyone calls DxPlayMovie.
  movie->SetTarget(buffer);
  const int img = AddWholeImage(std::move(buffer), path);
  if (img < 0) return -1;
  Images().Get(img)->movie = std::move(movie);
  AddShutdownHook(&CloseMovies);
  return img;
}

// Null stands for an unknown handle as well as for an image without a movie. The pointer is
// borrowed: it holds only while the record keeps its movie.
Movie* MovieOf(int img) {
  ImageRecord* r = Images().Get(img);
  return r ? r->movie.get() : nullptr;
}

// Runs f on the handle's movie and passes its answer on; no movie or an exception gives -1, which
// keeps the noexcept callers from ending the process.
template <class F>
int WithMovie(int img, F&& f) noexcept {
  try {
    Movie* m = MovieOf(img);
    return m ? f(*m) : -1;
  } catch (...) {
    return -1;
  }
}

}  // namespace

int DxLoadImageFile(const char* path, int) noexcept {
  try {
    if (!path || !*path) return -1;
    const std::vector<uint8_t> head = FileHead(path);
    if (head.empty()) return -1;
    const bool still = IsStillImage(head);
    // Bytes of no known still format go to the movie loader, unless the name claims a TGA, which
    // is decoded first.
    if (!still && !HasTgaName(path)) return LoadMovieImage(path);
    auto pixels = DecodeImageFile(path);
    if (pixels) return AddWholeImage(std::move(pixels), path);
    // A .tga name over bytes that are no TGA may still hold a movie.
    return still ? -1 : LoadMovieImage(path);
  } catch (...) {
    return -1;
  }
}

int DxPlayMovie(int img, int, int) noexcept {
  return WithMovie(img, [](Movie& m) {
    m.Play();
    return 0;
  });
}

int DxPauseMovie(int img, int) noexcept {
  return WithMovie(img, [](Movie& m) {
    m.Pause();
    return 0;
  });
}

int DxSeekMovie(int img, int ms) noexcept {
  return WithMovie(img, [&](Movie& m) {
    m.Seek(ms);
    return 0;
  });
}

int DxTellMovie(int img) noexcept {
  // A position past 2147483647 ms is held at that value instead of turning negative in the cast.
  return WithMovie(img, [](Movie& m) { return static_cast<int>(std::min<int64_t>(m.TellMs(), INT32_MAX)); });
}

int DxGetMovieState(int img) noexcept {
  return WithMovie(img, [](Movie& m) { return m.Playing() ? 1 : 0; });
}

int DxGetMovieFrameCount(int img) noexcept {
  return WithMovie(img, [](Movie& m) { return m.FrameCount(); });
}

int DxGetMovieFrameTime(int img) noexcept {
  return WithMovie(img, [](Movie& m) { return m.FrameTimeMicros(); });
}

// The volume comes first and the handle second, the reverse of the other movie calls.
int DxSetMovieVolume(int vol, int img) noexcept {
  return WithMovie(img, [&](Movie& m) {
    m.SetVolume(vol);
    return 0;
  });
}

int DxSetMovieSpeed(int img, double factor) noexcept {
  return WithMovie(img, [&](Movie& m) { return m.SetSpeed(factor) ? 0 : -1; });
}
