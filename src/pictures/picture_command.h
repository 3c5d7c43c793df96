// What the picture command asks of a picture: a show, a move, their forms
// placed by four corner points, and an effect. The command fills one of
// these once; the list, the record and a delayed entry take it whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pictures/picture_show.h"

namespace narv {

struct PictureShow {
  // The cells of an image file across and down; the size of a window
  // picture or figure.
  int32_t splitX = 1, splitY = 1;
  int32_t x = 0, y = 0;
  int32_t pattern = 1, opacity = 255;
  // The blend index in bits 0-3 (15 keeps it), the map link and the tiled
  // edges above.
  int32_t placement = 0;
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

}  // namespace narv
