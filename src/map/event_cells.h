// The map's events filed by the half-tile cell they stand on, so that the
// step checks of a frame look at the few events near a cell instead of at
// every event of the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/map_data.h"

namespace narv {

class Game_Event;

// The index lives while the map's events take their frame: Begin files
// every event, each move of an event refiles it (Moved), and End lets it
// go. Outside that walk, and whenever the event list is no longer the one
// it was built for, callers read the event list itself. A copy holds no
// index: it is built again for the copy's own events.
class EventCellIndex {
 public:
  EventCellIndex() = default;
  EventCellIndex(const EventCellIndex&) {}
  EventCellIndex(EventCellIndex&&) noexcept {}
  EventCellIndex& operator=(const EventCellIndex&) {
    End();
    return *this;
  }
  EventCellIndex& operator=(EventCellIndex&&) noexcept {
    End();
    return *this;
  }

  // Files the events on a map of w2 x h2 half-tile cells; definitions are
  // the map's event definitions, which the id look-up answers from.
  void Begin(const std::vector<Game_Event>& events, const std::vector<MapEvent>& definitions, int64_t w2, int64_t h2);
  void End() { active_ = false; }

  // The index answers for exactly this event list and map size.
  bool Serves(const std::vector<Game_Event>& events, const std::vector<MapEvent>& definitions, int64_t w2,
              int64_t h2) const;

  // Event i stands at half tile (x, y) now.
  void Moved(size_t i, int32_t x, int32_t y);

  // Appends the indexes of the events filed under the wrapped cell (cx, cy)
  // (0 <= cx < w2, 0 <= cy < h2), in no particular order.
  void Collect(int64_t cx, int64_t cy, std::vector<int32_t>& out) const;

  // The index of the first definition with this id, -1 when there is none.
  int FindDefinition(int32_t id) const;

 private:
  int64_t Key(int32_t x, int32_t y) const;
  size_t Bucket(int64_t key) const;
  void Link(size_t i, int64_t key);
  void Unlink(size_t i);

  bool active_ = false;
  const Game_Event* events_ = nullptr;
  size_t count_ = 0;
  const MapEvent* definitions_ = nullptr;
  size_t definitionCount_ = 0;
  int64_t w2_ = 0, h2_ = 0;
  int bucketBits_ = 0;
  std::vector<int32_t> heads_;  // per bucket: the first event, -1 none
  std::vector<int32_t> next_, prev_;
  std::vector<int64_t> keys_;   // per event: the cell it is filed under
  // Definition ids in list order, and (id, index) pairs sorted for the look-up.
  std::vector<int32_t> definitionIds_;
  std::vector<std::pair<int32_t, int32_t>> idOrder_;
};

}  // namespace narv
