// Image filters on a 640 x 480 picture with alpha: a blur at each of the
// three kernel widths (strength arguments 5, 10 and 20) on a picture that
// has its own copy already, the first filter of a picture, which makes the
// copy too, and the other filters for comparison. The goal for the blur is
// at most 5 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_images.h"
#include "pictures/picture_filters.h"
#include "pictures/picture_images.h"
#include "pictures/picture_record.h"
#include "platform/dx.h"
#include "state/run_settings.h"

namespace {

using namespace narv;

constexpr int kWidth = 640, kHeight = 480;

PictureRecord PictureOf(int image) {
  g_RunSettings = RunSettings();
  PictureRecord p;
  p.Number = 1;
  p.NoImage = 0;
  p.Image = image;
  p.Patterns = {DxCreateSubImage(0, 0, kWidth, kHeight, image)};
  p.ImageWidth = p.CellWidth = kWidth;
  p.ImageHeight = p.CellHeight = kHeight;
  return p;
}

void Filter(benchmark::State& state, std::vector<int32_t> entry, bool alpha = true) {
  PictureRecord p = PictureOf(narv::bench::StartWithImage(kWidth, kHeight, alpha));
  MakePictureImagePrivate(p);
  for (auto _ : state) ApplyPictureImageFilter(p, entry);
  RestorePictureSharedImage(p);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_BlurPicture(benchmark::State& state) { Filter(state, {2, static_cast<int32_t>(state.range(0)), 0, 0, 0}); }
BENCHMARK(BM_BlurPicture)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_BlurOpaquePicture(benchmark::State& state) {
  Filter(state, {2, static_cast<int32_t>(state.range(0)), 0, 0, 0}, false);
}
BENCHMARK(BM_BlurOpaquePicture)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_HueShiftPicture(benchmark::State& state) { Filter(state, {0, 120, 10, -10, 0}); }
BENCHMARK(BM_HueShiftPicture)->Unit(benchmark::kMillisecond);

void BM_InvertPicture(benchmark::State& state) { Filter(state, {3, 0, 0, 0, 0}); }
BENCHMARK(BM_InvertPicture)->Unit(benchmark::kMillisecond);

void BM_LevelsPicture(benchmark::State& state) { Filter(state, {5, 16, 240, 0, 255}); }
BENCHMARK(BM_LevelsPicture)->Unit(benchmark::kMillisecond);

// The first filter: the private copy is drawn and cut, then blurred; the
// copy is dropped again after each round.
void BM_FirstBlurOfASharedPicture(benchmark::State& state) {
  PictureRecord p = PictureOf(narv::bench::StartWithImage(kWidth, kHeight, true));
  const std::vector<int32_t> blur{2, 20, 0, 0, 0};
  for (auto _ : state) {
    ApplyPictureImageFilter(p, blur);
    RestorePictureSharedImage(p);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FirstBlurOfASharedPicture)->Unit(benchmark::kMillisecond);

}  // namespace
