// The per-frame update of a thousand pictures in motion: tweens counting
// down, pattern animations and blinks running, and the list's sweep behind
// them; once with the tweens alone and once with a move command given to
// every picture each frame, as games that steer pictures by hand do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "pictures/picture_list.h"
#include "pictures/picture_move.h"
#include "pictures/picture_record.h"
#include "pictures/picture_show.h"
#include "platform/testing.h"
#include "state/game_state.h"
#include "state/run_settings.h"

namespace {

using namespace narv;

constexpr int kPictures = 1000;

void FillMovingPictures() {
  setenv("NARV_BACKEND", "headless", 1);
  PlatformTest_Reset();
  ResetGameStateGlobals();
  ResetPictureListGlobals();
  g_RunSettings.frameStep = 1;
  std::vector<PictureRecord>& records = g_PictureList.Records;
  records.resize(kPictures);
  for (int i = 0; i < kPictures; ++i) {
    PictureRecord& r = records[static_cast<size_t>(i)];
    r.Number = i + 1;
    r.Image = 1;
    r.NoImage = 0;
    r.Opacity = r.OpacityStart = 255;
    r.MoveFramesLeft = -1;
    // A tween long enough never to end while the benchmark runs.
    MovePicture(r, {.x = i % 640,
                    .y = i % 480,
                    .opacity = 128,
                    .frames = 1 << 30,
                    .zoomX = 150,
                    .zoomY = 150,
                    .angle = 900,
                    .colour = 150 * 65536 + 100 * 256 + 50});
    if (i % 4 == 0) {
      r.AnimFirst = 1, r.AnimLast = 4, r.AnimInterval = 3, r.AnimCounter = 3, r.AnimMode = 2, r.AnimPattern = 1;
    }
    if (i % 8 == 0) r.BlinkPeriod = 10;
  }
  g_PictureList.RebuildIndex();
}

void BM_UpdateMovingPictures(benchmark::State& state) {
  FillMovingPictures();
  for (auto _ : state) {
    UpdatePictures();
    benchmark::DoNotOptimize(g_PictureList.Records.data());
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  ResetPictureListGlobals();
}
BENCHMARK(BM_UpdateMovingPictures);

void BM_MoveAndUpdatePictures(benchmark::State& state) {
  FillMovingPictures();
  int x = 0;
  for (auto _ : state) {
    for (PictureRecord& r : g_PictureList.Records) {
      MovePicture(
          r, {.x = x, .y = r.Number % 480, .opacity = 200, .frames = 30, .zoomX = 120, .zoomY = 120, .angle = x * 7});
    }
    UpdatePictures();
    x = (x + 1) & 511;
    benchmark::DoNotOptimize(g_PictureList.Records.data());
  }
  state.SetItemsProcessed(state.iterations() * kPictures);
  ResetPictureListGlobals();
}
BENCHMARK(BM_MoveAndUpdatePictures);

}  // namespace

