// What the picture command asks of a picture: a show, a move, their forms
// placed by four corner points, an erase and an effect. The command fills
// one of these once; the list, the record and a delayed entry take it
// whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace narv {

// A pattern, opacity, zoom or angle argument that leaves its target as it is.
inline constexpr int32_t kPictureKeep = -1'000'000;
// A colour argument with this bit leaves the colour as it is.
inline constexpr int32_t kPictureKeepColour = 0x1000000;
// A show's blend-and-flags word: the blend index in bits 0-3 (15 keeps it),
// then these.
inline constexpr int32_t kPictureMapLinked = 256;
inline constexpr int32_t kPictureTiledEdges = 512;
// The colour of a command that gives none: every channel at 100.
inline constexpr int32_t kPictureNeutralColour = 0x646464;

struct PictureShow {
  // The cells of an image file across and down; the size of a window
  // picture or figure.
  int32_t splitX = 1, splitY = 1;
  int32_t x = 0, y = 0;
  int32_t pattern = 1, opacity = 255;
  // The blend index in bits 0-3 (15 keeps it), the map link and the tiled
  // edges above.
  int32_t blendAndFlags = 0;
  int32_t frames = 0;
  int32_t zoomX = 100, zoomY = 100, angle = 0;
  int32_t anchor = 0;
  int32_t colour = kPictureNeutralColour;
  // 1 or more only queues the show.
  int32_t delay = 0;
  uint8_t relative = 0;
  // 0 the first show form (image files, movies, captures, cut-outs), 4 the
  // second (window images and figures); a string picture has none.
  int32_t form = 0;
  // The file, figure or window name; the text of a string picture.
  std::string name;
};

struct PictureMove {
  int32_t x = 0, y = 0;
  int32_t pattern = kPictureKeep, opacity = kPictureKeep;
  int32_t blend = 15;  // 15 keeps it
  int32_t frames = 0;
  int32_t zoomX = kPictureKeep, zoomY = kPictureKeep, angle = kPictureKeep;
  int32_t colour = kPictureKeepColour;
  // 1 or more only queues the move.
  int32_t delay = 0;
  uint8_t relative = 0;
};

// Four points in the order top-left, top-right, bottom-left, bottom-right.
struct PictureCorners {
  std::array<int32_t, 4> x{}, y{};
};

// A show of an image file placed by its corners: the show's position and
// form go unused.
struct PictureFreeShow {
  PictureCorners corners;
  PictureShow show;
};

// A move to four corners: the move's position goes unused, but for a
// string, window or figure picture, which moves its position to the first
// point instead.
struct PictureFreeMove {
  PictureCorners corners;
  PictureMove move;
};

// The effect command: effect `code` with its arguments over `frames`
// counted at 60 a second.
struct PictureEffect {
  int32_t code = 0;
  int32_t arg1 = 0, arg2 = 0, arg3 = 0;
  int32_t frames = 0;
};

// The show of a string picture: its name holds the text as it was expanded
// when the show was given, so variables that change during the delay do not
// change it.
struct PictureTextShow {
  PictureShow show;
};

// An erase over `frames` (0 at once), fading the colour to `colour` unless
// it carries the keep bit.
struct PictureErase {
  int32_t frames = 0;
  int32_t colour = 0;
};

// One command waiting in a picture's queue (picture_queue.h). An image show
// keeps its form (the first or the second show form) in the show itself.
struct QueuedPictureCommand {
  int32_t delay = 0;
  std::variant<PictureShow, PictureTextShow, PictureMove, PictureFreeShow, PictureFreeMove, PictureErase> command;
  // The debug-log line written when the command runs; empty for none.
  std::string watchLine;
};

}  // namespace narv
