#include "pictures/picture_record.h"

#include <utility>

namespace narv {

void PictureRecord::Reset() {
  PictureRecord fresh;
  // What a reset keeps: the text, the names, the handle lists, the filters,
  // the corner start values, the movie's volume and speed, the drawn corners
  // and the number.
  std::swap(fresh.Text, Text);
  std::swap(fresh.Name, Name);
  std::swap(fresh.HeldImageName, HeldImageName);
  std::swap(fresh.Patterns, Patterns);
  std::swap(fresh.SharedPatterns, SharedPatterns);
  std::swap(fresh.Filters, Filters);
  fresh.CornerXStart = CornerXStart;
  fresh.CornerYStart = CornerYStart;
  fresh.MovieVolume = MovieVolume;
  fresh.MovieSpeed = MovieSpeed;
  fresh.DrawnCornerX = DrawnCornerX;
  fresh.DrawnCornerY = DrawnCornerY;
  fresh.Number = Number;
  // The queue goes: its commands were given to what the picture was.
  *this = std::move(fresh);
}

}  // namespace narv
