// The picture command: shows, moves and erases over a range of pictures.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "catalogue/message_catalogue.h"
#include "commands/command_operands.h"
#include "commands/families.h"
#include "interpreter/debug_watch.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/event_location.h"
#include "interpreter/interpreter_host.h"
#include "map/map_state.h"
#include "message/control_escape.h"
#include "message/control_expansion.h"
#include "pictures/picture_free.h"
#include "pictures/picture_list.h"
#include "pictures/picture_move.h"
#include "pictures/picture_show.h"
#include "pictures/picture_steps.h"
#include "pictures/picture_watch.h"
#include "state/game_state.h"

namespace narv::commands {
namespace {
namespace Code = EventCommandCode;

// The option word of the picture command.
enum PictureOperation { kShow = 0, kMove = 1, kErase = 2, kDelayReset = 3 };
constexpr int32_t kRangeBit = 1 << 24;
constexpr int32_t kMapLinkedBit = 1 << 25;
constexpr int32_t kFreeCornersBit = 1 << 26;
constexpr int32_t kTiledEdgesBit = 1 << 27;
constexpr int32_t kColourChannelsBit = 1 << 25;

// The watch trace of the debug window: one line per watched picture of the
// range, in the order of the watch list.
void TracePictureOperation(int operation, int32_t delay, int32_t first, int32_t last) {
  if (g_WatchedPictures.empty() || !CurrentInterpreterShellHost().DebugWindowOpen()) return;
  static constexpr const char* kWords[] = {"New", "Move", "Delete", "Delay Reset"};
  std::string word = operation >= 0 && operation <= 3 ? LocalizeMessage(kWords[operation]) : "";
  if (operation <= kErase && delay >= 1) word += std::string("(") + LocalizeMessage("D") + std::to_string(delay) + ")";
  for (int32_t number : g_WatchedPictures) {
    if (number < first || number > last) continue;
    CurrentInterpreterShellHost().AppendDebugText((FormatPictureWatchLine(number, word) + "\r\n").c_str());
  }
}

// Every picture of the list whose number lies in first..last.
template <typename Visit>
void ForEachPicture(int32_t first, int32_t last, Visit visit) {
  std::vector<PictureRecord>& records = g_PictureList.Records;
  for (size_t i = static_cast<size_t>(FindPictureIndex(first)); i < records.size() && records[i].Number <= last; ++i) {
    visit(records[i]);
  }
}

std::string FileNameFromVariable(EventInterpreter& in, int32_t id, bool lineFeeds) {
  std::string name = EscapesToSourceCodes(in.ReadString(id));
  if (!lineFeeds) return name;
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    if (ch == '\n') {
      out += "\\n";
    } else {
      out += ch;
    }
  }
  return out;
}

bool OperatePicture(EventInterpreter& in) {
  const EventCommand* c = in.currentCommand;
  if (!c) return true;
  const size_t n = c->arguments.size();
  const int32_t word = Arg(*c, 1);
  const int operation = word & 15;
  auto read = [&](size_t i) { return in.ReadInt(Arg(*c, i)); };

  int32_t colour = kPictureNeutralColour, delay = 0, zoomX = 100, zoomY = 100;
  if (operation == kShow || operation == kMove) {
    if (n >= 14) {
      colour = Arg(*c, 13);
      if (colour & kColourChannelsBit) {
        const auto channel = [&](size_t i) { return std::clamp(read(i), 0, 200); };
        colour = channel(16) * 65536 + channel(17) * 256 + channel(18);
      }
    }
    if (n >= 15) delay = read(14);
    switch ((word >> 20) & 15) {
      case 0: zoomX = zoomY = read(10); break;
      case 1: zoomY = read(10); break;
      case 2: zoomX = read(10); break;
      case 3:
        zoomX = read(10);
        zoomY = read(19);
        break;
      case 4: zoomX = zoomY = kPictureKeep; break;
      default: break;
    }
  } else if (operation == kErase) {
    if (n >= 5) delay = read(4);
    colour = kPictureKeepColour;
  }

  int32_t first = read(2), last = first;
  if (word & kRangeBit) {
    if ((operation == kShow || operation == kMove) && n > 15) {
      last = read(15);
    } else if (operation == kErase && n > 6) {
      last = read(6);
    } else if (operation == kDelayReset && n > 3) {
      last = read(3);
    }
    if (first > last) std::swap(first, last);
  }

  TracePictureOperation(operation, delay, first, last);

  // Bits 8-11 go to the show as its blend-and-flags word (the blend index and
  // the map and window flags), bits 12-15 as its anchor.
  const int32_t blendAndFlags =
      ((word >> 8) & 15) + ((word & kTiledEdgesBit) ? kPictureTiledEdges : (word & kMapLinkedBit) ? kPictureMapLinked : 0);
  const int32_t anchor = (word >> 12) & 15;
  const uint8_t relative = ((word >> 16) & 15) == 1 ? 1 : 0;

  switch (operation) {
    case kShow: {
      const int source = (word >> 4) & 15;
      PictureShow show;
      show.blendAndFlags = blendAndFlags;
      show.zoomX = zoomX, show.zoomY = zoomY;
      show.anchor = anchor;
      show.colour = colour;
      show.delay = delay;
      show.relative = relative;
      const bool text = source == 2;
      if (text) {
        // The text is expanded for the running event now, so a delayed show
        // keeps the values of this moment.
        show.name =
            ExpandControlCodes(in.mapEventId, in.commonEventId, in.selfMapId, Text(*c, 0));
      } else if (source == 0 || source == 3) {
        show.name = Text(*c, 0);
      } else if (source == 1 || source == 4) {
        show.name = FileNameFromVariable(in, Arg(*c, 12), source == 1);
      } else {
        break;
      }
      // The operands are read from the last to the first, the order in which
      // random and reported operands have always been read.
      const bool free = (source == 0 || source == 1) && (word & kFreeCornersBit);
      PictureCorners corners;
      if (!free) show.angle = read(11);
      show.frames = read(3);
      show.opacity = read(7);
      show.pattern = read(6);
      if (free) {
        // Four corner points stand for the position, the zoom and the angle.
        for (size_t k = 3; k >= 1; --k) {
          corners.y[k] = read(19 + 2 * k);
          corners.x[k] = read(18 + 2 * k);
        }
        corners.y[0] = read(9);
        corners.x[0] = read(8);
      } else {
        show.y = read(9);
        show.x = read(8);
      }
      if (text) {
        ShowTextPictures(first, last, show);
        break;
      }
      show.splitY = read(5);
      show.splitX = read(4);
      if (free) {
        show.zoomX = show.zoomY = show.angle = kPictureKeep;
        ShowFreePictures(first, last, {corners, show});
        break;
      }
      show.form = source >= 3 ? 4 : 0;
      ShowPictures(first, last, show);
      break;
    }
    case kMove: {
      // The blend alone: the map-link and tiled-edge bits belong to a show.
      const int32_t blend = (word >> 8) & 15;
      const int32_t x = read(8), y = read(9), pattern = read(6), opacity = read(7), frames = read(3),
                    angle = read(11);
      const bool free = (word & kFreeCornersBit) != 0;
      const std::array<int32_t, 6> corners =
          free ? std::array<int32_t, 6>{read(20), read(21), read(22), read(23), read(24), read(25)}
               : std::array<int32_t, 6>{};
      ForEachPicture(first, last, [&](PictureRecord& r) {
        if (free) {
          // The corners stand for the position, the zoom and the angle,
          // which the move leaves at their keep values.
          MovePictureFree(r, {{{x, corners[0], corners[2], corners[4]}, {y, corners[1], corners[3], corners[5]}},
                              {.pattern = pattern,
                               .opacity = opacity,
                               .blend = blend,
                               .frames = frames,
                               .colour = colour,
                               .delay = delay,
                               .relative = relative}});
        } else {
          MovePicture(r, {.x = x,
                          .y = y,
                          .pattern = pattern,
                          .opacity = opacity,
                          .blend = blend,
                          .frames = frames,
                          .zoomX = zoomX,
                          .zoomY = zoomY,
                          .angle = angle,
                          .colour = colour,
                          .delay = delay,
                          .relative = relative});
        }
        r.MovedMapId = g_MapState.currentMapId;
        r.MovedMapEventId = g_RunningMapEventId;
        r.MovedCommonEventId = g_RunningCommonEventId;
        r.MovedLine = g_RunningLine;
      });
      break;
    }
    case kErase: {
      const int32_t frames = read(3);
      ForEachPicture(first, last, [&](PictureRecord& r) { ErasePicture(r, frames, delay, colour); });
      break;
    }
    case kDelayReset:
      ForEachPicture(first, last, [](PictureRecord& r) { r.DelayedCommands.clear(); });
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

void RegisterPictureCommands() {
  RegisterFamily({
      {Code::Picture, &OperatePicture, CommandExit::kNext},
  });
}

}  // namespace narv::commands
