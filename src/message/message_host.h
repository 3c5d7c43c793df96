// What the message text reads of the layers above it: the images that icons
// and inline images come from (the run settings sit below it and are read
// directly).
#pragma once

#include <string>

namespace narv {

// The images icons and inline images are drawn from. The default answers
// nothing: no icon image loads and no inline image is found.
class MessageGraphics {
 public:
  virtual ~MessageGraphics() = default;
  // An icon image loaded quietly from a path under the data folder (as
  // "BasicData\icon001.png"); -1 when it does not load.
  virtual int LoadIcon(const std::string& file);
  // The image handle of an inline image named by file, loaded through the
  // graphic cache; below 1 when there is none. The text does not ask again
  // for a name that failed until the next reset.
  virtual int InlineImage(const std::string& file);
};
MessageGraphics& CurrentMessageGraphics();
// Installs the graphics (null puts the base back); the caller keeps it
// alive while it is installed.
void SetMessageGraphics(MessageGraphics* graphics);
// The graphics a reset puts back: the empty default until the program
// installs the graphic cache's (null: the empty default).
void SetBaseMessageGraphics(MessageGraphics* graphics);

}  // namespace narv
