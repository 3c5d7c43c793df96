// The entries of the delayed-command queue, laid out number by number:
//   show       [delay, 0 or 4, splitX, splitY, x, y, pattern, opacity,
//               placement, frames, zoomX, zoomY, angle, anchor, colour,
//               relative]
//   text show  [delay, 1, x, y, pattern, opacity, placement, frames, zoomX,
//               zoomY, angle, anchor, colour, relative]
//   move       [delay, 2, x, y, pattern, opacity, blend, frames, zoomX,
//               zoomY, angle, colour, relative]
//   erase      [delay, 3, frames, colour]
//   free show  [delay, 5, splitX, splitY, x0, y0, x1, y1, x2, y2, x3, y3,
//               pattern, opacity, placement, frames, zoomX, zoomY, angle,
//               anchor, colour, relative]
//   free move  [delay, 6, x0, y0, x1, y1, x2, y2, x3, y3, pattern, opacity,
//               blend, frames, zoomX, zoomY, angle, colour, relative]
// and beside each its strings: the name or text (empty for a move or an
// erase), then the watch line when the debug window watches the picture.
#include "pictures/picture_queue.h"

#include <string>
#include <utility>
#include <vector>

#include "interpreter/interpreter_host.h"
#include "pictures/picture_record.h"
#include "screen/screen_host.h"

namespace narv {
namespace {

constexpr size_t kShowEntrySize = 16;
constexpr size_t kShowTextEntrySize = 14;
constexpr size_t kMoveEntrySize = 13;
constexpr size_t kShowFreeEntrySize = 22;
constexpr size_t kMoveFreeEntrySize = 19;

// `watch` names the watch line's word: 0 a show, 1 a move, 2 an erase.
void Queue(PictureRecord& r, std::vector<int32_t> entry, std::string text, int watch) {
  r.DelayedCommands.push_back(std::move(entry));
  std::vector<std::string> strings{std::move(text)};
  if (PictureTestPlay() && g_InterpreterHost.debugWindowOpen()) strings.push_back(r.DescribeForWatch(watch));
  r.DelayedStrings.push_back(std::move(strings));
}

void AppendCorners(std::vector<int32_t>& entry, const PictureCorners& c) {
  for (size_t k = 0; k < 4; ++k) {
    entry.push_back(c.x[k]);
    entry.push_back(c.y[k]);
  }
}

PictureCorners ReadCorners(const std::vector<int32_t>& e, size_t at) {
  PictureCorners c;
  for (size_t k = 0; k < 4; ++k) {
    c.x[k] = e[at + 2 * k];
    c.y[k] = e[at + 2 * k + 1];
  }
  return c;
}

// The fields from the pattern on, as a show and a free show share them.
void AppendShowTail(std::vector<int32_t>& entry, const PictureShow& s) {
  entry.insert(entry.end(), {s.pattern, s.opacity, s.placement, s.frames, s.zoomX, s.zoomY, s.angle, s.anchor, s.colour,
                             s.relative ? 1 : 0});
}
void ReadShowTail(const std::vector<int32_t>& e, size_t at, PictureShow& s) {
  s.pattern = e[at], s.opacity = e[at + 1], s.placement = e[at + 2], s.frames = e[at + 3];
  s.zoomX = e[at + 4], s.zoomY = e[at + 5], s.angle = e[at + 6], s.anchor = e[at + 7], s.colour = e[at + 8];
  s.relative = static_cast<uint8_t>(e[at + 9] != 0);
  s.delay = 0;
}

void AppendMoveTail(std::vector<int32_t>& entry, const PictureMove& m) {
  entry.insert(entry.end(),
               {m.pattern, m.opacity, m.blend, m.frames, m.zoomX, m.zoomY, m.angle, m.colour, m.relative ? 1 : 0});
}
void ReadMoveTail(const std::vector<int32_t>& e, size_t at, PictureMove& m) {
  m.pattern = e[at], m.opacity = e[at + 1], m.blend = e[at + 2], m.frames = e[at + 3];
  m.zoomX = e[at + 4], m.zoomY = e[at + 5], m.angle = e[at + 6], m.colour = e[at + 7];
  m.relative = static_cast<uint8_t>(e[at + 8] != 0);
  m.delay = 0;
}

}  // namespace

void QueuePictureShow(PictureRecord& r, const PictureShow& s) {
  std::vector<int32_t> entry{s.delay, s.form, s.splitX, s.splitY, s.x, s.y};
  AppendShowTail(entry, s);
  Queue(r, std::move(entry), s.name, 0);
}

void QueuePictureText(PictureRecord& r, const PictureShow& s) {
  std::vector<int32_t> entry{s.delay, kQueuedShowText, s.x, s.y};
  AppendShowTail(entry, s);
  Queue(r, std::move(entry), s.name, 0);
}

void QueuePictureMove(PictureRecord& r, const PictureMove& m) {
  std::vector<int32_t> entry{m.delay, kQueuedMove, m.x, m.y};
  AppendMoveTail(entry, m);
  Queue(r, std::move(entry), std::string(), 1);
}

void QueuePictureFreeShow(PictureRecord& r, const PictureFreeShow& f) {
  std::vector<int32_t> entry{f.show.delay, kQueuedShowFree, f.show.splitX, f.show.splitY};
  AppendCorners(entry, f.corners);
  AppendShowTail(entry, f.show);
  Queue(r, std::move(entry), f.show.name, 0);
}

void QueuePictureFreeMove(PictureRecord& r, const PictureFreeMove& f) {
  std::vector<int32_t> entry{f.move.delay, kQueuedMoveFree};
  AppendCorners(entry, f.corners);
  AppendMoveTail(entry, f.move);
  Queue(r, std::move(entry), std::string(), 1);
}

void QueuePictureErase(PictureRecord& r, int32_t frames, int32_t delay, int32_t colour) {
  Queue(r, {delay, kQueuedErase, frames, colour}, std::string(), 2);
}

bool ReadQueuedShow(const std::vector<int32_t>& e, std::string text, PictureShow* s) {
  const int32_t kind = e.size() > 1 ? e[1] : -1;
  if (kind == kQueuedShowText) {
    if (e.size() < kShowTextEntrySize) return false;
    s->x = e[2], s->y = e[3];
    ReadShowTail(e, 4, *s);
  } else if (kind == kQueuedShow || kind == kQueuedShowSecondForm) {
    if (e.size() < kShowEntrySize) return false;
    s->form = kind;
    s->splitX = e[2], s->splitY = e[3], s->x = e[4], s->y = e[5];
    ReadShowTail(e, 6, *s);
  } else {
    return false;
  }
  s->name = std::move(text);
  return true;
}

bool ReadQueuedMove(const std::vector<int32_t>& e, PictureMove* m) {
  if (e.size() < kMoveEntrySize || e[1] != kQueuedMove) return false;
  m->x = e[2], m->y = e[3];
  ReadMoveTail(e, 4, *m);
  return true;
}

bool ReadQueuedFreeShow(const std::vector<int32_t>& e, std::string text, PictureFreeShow* f) {
  if (e.size() < kShowFreeEntrySize || e[1] != kQueuedShowFree) return false;
  f->show.splitX = e[2], f->show.splitY = e[3];
  f->corners = ReadCorners(e, 4);
  ReadShowTail(e, 12, f->show);
  f->show.name = std::move(text);
  return true;
}

bool ReadQueuedFreeMove(const std::vector<int32_t>& e, PictureFreeMove* f) {
  if (e.size() < kMoveFreeEntrySize || e[1] != kQueuedMoveFree) return false;
  f->corners = ReadCorners(e, 2);
  ReadMoveTail(e, 10, f->move);
  return true;
}

}  // namespace narv
