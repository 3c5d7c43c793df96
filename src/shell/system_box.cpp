#include "shell/system_box.h"

#include <string>

#include "catalogue/message_catalogue.h"

namespace narv {

int ShowSystemBox(const char* textKey, const char* captionKey, int buttons) {
  // Copied at once: the catalogue's answers are not kept for long.
  const std::string text = LocalizeMessage(textKey);
  const std::string caption = LocalizeMessage(captionKey);
  return SvcMessageBox(nullptr, text.c_str(), caption.c_str(), buttons);
}

}  // namespace narv
