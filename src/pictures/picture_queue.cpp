#include "pictures/picture_queue.h"

#include <string>
#include <utility>

#include "interpreter/interpreter_host.h"
#include "pictures/picture_record.h"
#include "pictures/picture_watch.h"
#include "state/run_settings.h"

namespace narv {
namespace {

// `watch` names the watch line's word: 0 a show, 1 a move, 2 an erase.
template <typename Command>
void Queue(PictureRecord& r, int32_t delay, Command command, int watch) {
  QueuedPictureCommand entry{delay, std::move(command), std::string()};
  if (g_RunSettings.testPlay && CurrentInterpreterShellHost().DebugWindowOpen()) {
    entry.watchLine = DescribePictureForWatch(r, watch);
  }
  r.DelayedCommands.push_back(std::move(entry));
}

// The command as it runs once due: with no delay, so that it never queues
// again.
template <typename Command>
Command Due(Command command) {
  command.delay = 0;
  return command;
}

}  // namespace

void QueuePictureShow(PictureRecord& r, const PictureShow& s) { Queue(r, s.delay, Due(s), 0); }

void QueuePictureText(PictureRecord& r, const PictureShow& s) { Queue(r, s.delay, PictureTextShow{Due(s)}, 0); }

void QueuePictureMove(PictureRecord& r, const PictureMove& m) { Queue(r, m.delay, Due(m), 1); }

void QueuePictureFreeShow(PictureRecord& r, const PictureFreeShow& f) {
  PictureFreeShow due = f;
  due.show.delay = 0;
  Queue(r, f.show.delay, std::move(due), 0);
}

void QueuePictureFreeMove(PictureRecord& r, const PictureFreeMove& f) {
  PictureFreeMove due = f;
  due.move.delay = 0;
  Queue(r, f.move.delay, std::move(due), 1);
}

void QueuePictureErase(PictureRecord& r, int32_t frames, int32_t delay, int32_t colour) {
  Queue(r, delay, PictureErase{frames, colour}, 2);
}

}  // namespace narv
