// The picture watch of test play: the line it writes for a show, move or
// erase of a watched picture.
#include "pictures/picture_watch.h"

#include <cstdint>
#include <string>

#include "catalogue/message_catalogue.h"
#include "interpreter/debug_watch.h"
#include "interpreter/event_location.h"
#include "interpreter/interpreter_host.h"
#include "pictures/picture_record.h"

namespace narv {

std::string FormatPictureWatchLine(int32_t number, const std::string& word) {
  return FormatMessageText(LocalizeMessage("# PictureWatch=> %d <%s>"), number, word.c_str()) + "\r\n    " +
         RunningEventTag();
}

std::string DescribePictureForWatch(const PictureRecord& r, int kind) {
  if (!CurrentInterpreterShellHost().DebugWindowOpen()) return {};
  if (g_WatchedPictures.empty() || g_WatchedPictures.count(r.Number) == 0) return {};
  static constexpr const char* kWords[] = {"New", "Move", "Delete"};
  std::string word = kind >= 0 && kind <= 2 ? LocalizeMessage(kWords[kind]) : std::string();
  word += "/";
  word += LocalizeMessage("D");
  return FormatPictureWatchLine(r.Number, word);
}

}  // namespace narv
