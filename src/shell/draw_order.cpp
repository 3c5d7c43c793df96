/*
 * Sorts the characters of one frame by their ground line into shallow buckets and hands out draw
 * codes one at a time. Reset copies the view, sizes and fills the three passes and rewinds the
 * cursors, so it has to run before each draw. Next moves those cursors along and, in the middle
 * pass, slips in codes for upper tile rows, until it answers kDrawCodeEnd.
 */
#include "shell/draw_order.h"

#include <algorithm>

namespace narv {

int DrawOrderQueue::BucketHeightFor(int t) {
  switch (t) {
    case 16: return 2;
    case 40: return 5;
    default: return 4;  // 32, 48 and bytes outside the model
  }
}

void DrawOrderQueue::SetTileSizeByte(int t) {
  bucketHeight = BucketHeightFor(t);
  view_.tileSizeByte = t;
}

int DrawOrderQueue::BucketsPerTile() const {
  const int t = view_.tileSizeByte > 0 ? view_.tileSizeByte : 32;
  return std::max(1, t / bucketHeight);
}

void DrawOrderQueue::Reset(DrawOrderView& view, const DrawOrderCast& cast) {
  view_ = view;
  bucketHeight = BucketHeightFor(view.tileSizeByte);
  const int bh = bucketHeight;
  const int s = std::max(1, view.tileSize);
  const int t = std::max(1, view.tileSizeByte);
  const int T = BucketsPerTile();
  const int H = view.screenHeight / std::max(1, view.screenScale);
  bucketIndex = itemIndex = passIndex = 0;
  rowShift = 0;
  int rows = H / s + 2;
  int n = T * (view.mapHeight + 1);
  const int z = std::max(1, view.zoomPercent);
  if (view.zoomed) {
    view.rowMargin = std::min(view.rowMargin, -1);
    // A margin of -1 with 32-pixel tiles and 4-pixel buckets gives a shift of 8: one tile of spare
    // buckets at the front, where events slightly above the screen still get a valid index.
    rowShift = std::max(0, -(view.rowMargin * s / bh));
    rows = std::max(rows, H * 100 / z / s + 200 / z);
  }
  if (view.tileImageMode == 1) {
    view.rowMargin = std::min(view.rowMargin, -1);
    rowShift = -(view.rowMargin * s / bh);
    rows = H * 100 / z / s + 200 / z;
  }
  if (view.mapHeight <= H / s) n += 2 * (s / bh);
  n = std::max(1, n);
  for (auto& pass : passes) {
    pass.clear();
    pass.resize(static_cast<size_t>(n + 1 + rowShift));
  }
  rowsToDraw = rows + 1;

  auto place = [&](int pass, const DrawOrderCharacter& c, bool always) {
    int y = c.groundScreenY / bh;
    // The hero and the codes below his are pulled to row 0 when above the screen. With 4-pixel
    // buckets an event at -16 keeps row -4: it lands in bucket 4 when the shift is 8 and is
    // dropped when the shift is 0.
    if (always || c.code <= kDrawCodeHero) y = std::max(0, y);
    const int r = y % n;
    const int bucket = r + rowShift;
    if (!always && !(bucket >= 0 && r <= (c.cellHeight / t + rows) * T)) return;
    if (bucket < 0 || bucket >= static_cast<int>(passes[pass].size())) return;
    passes[pass][static_cast<size_t>(bucket)].push_back(c.code);
  };
  for (const auto& e : cast.events)
    if (e.through && !e.topmost) place(0, e, false);
  for (const auto& e : cast.events)
    if (!e.through && !e.topmost) place(1, e, false);
  const int heroPass = !cast.hero ? 1 : cast.hero->topmost ? 2 : cast.hero->through ? 0 : 1;
  // Within a bucket a later entry is drawn over an earlier one, so the last follower goes in first
  // and the hero last.
  for (int k = static_cast<int>(cast.followers.size()) - 1; k >= 0; --k) place(heroPass, cast.followers[k], false);
  if (cast.hero) place(heroPass, *cast.hero, true);
  for (const auto& e : cast.events)
    if (e.topmost) place(2, e, false);
}

int DrawOrderQueue::Next(int y) {
  const int bh = bucketHeight;
  const int s = std::max(1, view_.tileSize);
  const int T = BucketsPerTile();
  const int H = view_.screenHeight / std::max(1, view_.screenScale);
  int rows = H / s + 30;
  if (view_.zoomed) {
    const int z = std::max(1, view_.zoomPercent);
    rows = std::max(rows, H * 100 / z / s + 3000 / z);
  }
  const int last = rows * s / bh;
  // An offset of 10 with 4-pixel buckets and 8 of them per tile gives 8 - 2 = 6, so tile rows
  // follow buckets 6, 14, 22 and so on.
  const int phase = (T - ((y / bh) % T)) % T;
  for (;;) {
    const auto& pass = passes[static_cast<size_t>(passIndex)];
    const int limit = std::min(static_cast<int>(pass.size()), last);
    if (bucketIndex >= limit) {
      if (passIndex == 2) return kDrawCodeEnd;
      ++passIndex;
      bucketIndex = itemIndex = 0;
      continue;
    }
    const auto& bucket = pass[static_cast<size_t>(bucketIndex)];
    if (itemIndex < static_cast<int>(bucket.size())) return bucket[static_cast<size_t>(itemIndex++)];
    const int finished = bucketIndex++;
    itemIndex = 0;
    if (bucketIndex > limit || passIndex != 1) continue;
    if (finished % T != phase) continue;
    const int k = (finished - rowShift) / T;
    int row;
    if (y >= 0 && y < bh) row = k + (y - bh) / s - 1;
    else if (finished < rowShift) row = k + y / s - 1;
    else row = k + (y - bh) / s;
    if (view_.loopsVertically && view_.mapHeight > 0) {
      while (row < 0) row += view_.mapHeight;
    }
    // On a map that does not loop, rows above the top all become code -998, clear of the hero and
    // end codes.
    if (row <= -1) row = -2;
    return kDrawCodeRowBase - row;
  }
}

}  // namespace narv
