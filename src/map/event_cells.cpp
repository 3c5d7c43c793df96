/*
 * Keeps a hash table from half-tile cells to the events on them, chained through index arrays
 * instead of allocated nodes. Begin files the events or refiles those that moved, Moved keeps one
 * event current, and Collect reads a cell's chain. A separate sorted list of ids answers
 * FindDefinition. Serves should be asked before a look-up, since Collect does not test whether the
 * index is active.
 */
#include "map/event_cells.h"

#include <algorithm>
#include <utility>

#include "map/game_event.h"

namespace narv {

bool EventCellIndex::Serves(const std::vector<Game_Event>& events, const std::vector<MapEvent>& definitions,
                            int64_t w2, int64_t h2) const {
  // Addresses and sizes are compared, not contents, so a reallocated or resized list is refused.
  return active_ && events.data() == events_ && events.size() == count_ && definitions.data() == definitions_ &&
         definitions.size() == definitionCount_ && w2 == w2_ && h2 == h2_;
}

namespace {
// The remainder of a negative number is negative in C++; the second step lifts it, so -1 modulo 40
// gives 39.
int64_t Mod(int64_t v, int64_t m) { return ((v % m) + m) % m; }
}  // namespace

// Collect builds the same row-times-width key. With w2 = 40 and h2 = 30, (-1, 2) gives 2 * 40 + 39
// = 119.
int64_t EventCellIndex::Key(int32_t x, int32_t y) const { return Mod(y, h2_) * w2_ + Mod(x, w2_); }

size_t EventCellIndex::Bucket(int64_t key) const {
  const uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> (64 - bucketBits_));
}

void EventCellIndex::Link(size_t i, int64_t key) {
  const size_t b = Bucket(key);
  keys_[i] = key;
  prev_[i] = -1;
  next_[i] = heads_[b];
  if (heads_[b] >= 0) prev_[static_cast<size_t>(heads_[b])] = static_cast<int32_t>(i);
  heads_[b] = static_cast<int32_t>(i);
}

void EventCellIndex::Unlink(size_t i) {
  const int32_t p = prev_[i], n = next_[i];
  if (p >= 0) {
    next_[static_cast<size_t>(p)] = n;
  } else {
    // No predecessor means the event heads its bucket. The bucket comes from the old key, so
    // Unlink must run before Link overwrites it.
    heads_[Bucket(keys_[i])] = n;
  }
  if (n >= 0) prev_[static_cast<size_t>(n)] = p;
}

void EventCellIndex::Begin(const std::vector<Game_Event>& events, const std::vector<MapEvent>& definitions,
                           int64_t w2, int64_t h2) {
  active_ = false;
  if (w2 <= 0 || h2 <= 0) return;
  // A walk on the same list and map refiles only the events that moved since.
  const bool same = events.data() == events_ && events.size() == count_ && w2 == w2_ && h2 == h2_ &&
                    keys_.size() == events.size();
  events_ = events.data();
  count_ = events.size();
  w2_ = w2;
  h2_ = h2;
  if (same) {
    for (size_t i = 0; i < count_; ++i) {
      const int64_t key = Key(events[i].X, events[i].Y);
      if (key != keys_[i]) {
        Unlink(i);
        Link(i, key);
      }
    }
  } else {
    // At least twice as many buckets as events keep the chains short: 20 events get 64.
    bucketBits_ = 4;
    while ((size_t{1} << bucketBits_) < 2 * count_) ++bucketBits_;
    heads_.assign(size_t{1} << bucketBits_, -1);
    next_.assign(count_, -1);
    prev_.assign(count_, -1);
    keys_.assign(count_, 0);
    // Filed back to front, so each bucket lists its events in list order.
    for (size_t i = count_; i-- > 0;) Link(i, Key(events[i].X, events[i].Y));
  }

  definitions_ = definitions.data();
  definitionCount_ = definitions.size();
  // The sort is repeated only when an id or the number of definitions has changed.
  bool idsSame = definitionIds_.size() == definitions.size();
  for (size_t i = 0; idsSame && i < definitions.size(); ++i) idsSame = definitionIds_[i] == definitions[i].id;
  if (!idsSame) {
    definitionIds_.resize(definitions.size());
    idOrder_.resize(definitions.size());
    for (size_t i = 0; i < definitions.size(); ++i) {
      definitionIds_[i] = definitions[i].id;
      idOrder_[i] = {definitions[i].id, static_cast<int32_t>(i)};
    }
    std::sort(idOrder_.begin(), idOrder_.end());
  }
  active_ = true;
}

void EventCellIndex::Moved(size_t i, int32_t x, int32_t y) {
  if (!active_ || i >= count_) return;
  const int64_t key = Key(x, y);
  if (key == keys_[i]) return;
  Unlink(i);
  Link(i, key);
}

void EventCellIndex::Collect(int64_t cx, int64_t cy, std::vector<int32_t>& out) const {
  const int64_t key = cy * w2_ + cx;
  for (int32_t i = heads_[Bucket(key)]; i >= 0; i = next_[static_cast<size_t>(i)]) {
    // Different cells can share a bucket, so the full key decides.
    if (keys_[static_cast<size_t>(i)] == key) out.push_back(i);
  }
}

int EventCellIndex::FindDefinition(int32_t id) const {
  // Pairs sort by id, then index, so searching with the smallest index finds the first definition
  // among duplicates.
  const auto it = std::lower_bound(idOrder_.begin(), idOrder_.end(), std::pair<int32_t, int32_t>{id, INT32_MIN});
  return it != idOrder_.end() && it->first == id ? it->second : -1;
}

}  // namespace narv
