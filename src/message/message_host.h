// What the message text reads of the layers above it: the run settings (the
// screen, the tile size, the frame step, the drawing modes, the data folder)
// and the images that icons and inline images come from.
#pragma once

#include <string>

namespace narv {

// The run settings as the message text reads them.
int MessageScreenScale();  // at least 1
int MessageScreenWidth();
int MessageScreenHeight();
int MessageTileSize();
int MessageFrameStep();  // at least 1
int MessageSoftMode();
int MessageDrawModeSetting();
const std::string& MessageDataFolderPath();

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
MessageGraphics& GetMessageGraphics();
// Installs the graphics (null puts the base back); the caller keeps it
// alive while it is installed.
void SetMessageGraphics(MessageGraphics* graphics);
// The graphics a reset puts back: the empty default until the program
// installs the graphic cache's (null: the empty default).
void SetBaseMessageGraphics(MessageGraphics* graphics);

}  // namespace narv
