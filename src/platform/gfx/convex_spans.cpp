#include "platform/gfx/convex_spans.h"

#if defined(__x86_64__)
#include "platform/gfx/x86_intrinsics.h"
#define NARV_X86 1
#endif

namespace narv::platform {
namespace {
// Far outside any target a span is pulled in, so it stays an int.
constexpr double kFar = 1 << 30;

void CrossRowsOneByOne(const ConvexEdge* e, int m, int y0, int count, ConvexRow* out) {
  for (int k = 0; k < count; ++k) {
    const int y = y0 + k;
    const double yc = y + 0.5;
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < m; ++i) {
      if (y < e[i].first || y >= e[i].end) continue;
      const double x = e[i].ax + (yc - e[i].ay) * e[i].dx / e[i].dy;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    lo = std::clamp(lo, -kFar, kFar);
    hi = std::clamp(hi, -kFar, kFar);
    // ceil of a value well inside the int range: the truncation, and one
    // more when that fell below it.
    const auto ceilInt = [](double v) {
      const int i = static_cast<int>(v);
      return i + (static_cast<double>(i) < v ? 1 : 0);
    };
    out[k] = {ceilInt(lo - 0.5), ceilInt(hi - 0.5), lo < hi};
  }
}

#ifdef NARV_X86
// The same operations in the same order for four rows a register; no fused
// multiply-add is enabled here, so every step rounds as the scalar one does.
__attribute__((target("avx"))) void CrossRowsAvx(const ConvexEdge* e, int m, int y0, int count, ConvexRow* out) {
  const __m256d half = _mm256_set1_pd(0.5), far = _mm256_set1_pd(kFar), nearFar = _mm256_set1_pd(-kFar);
  const __m256d offsets = _mm256_setr_pd(0, 1, 2, 3);
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d y = _mm256_add_pd(_mm256_set1_pd(y0 + k), offsets);
    const __m256d yc = _mm256_add_pd(y, half);
    __m256d lo = _mm256_set1_pd(INFINITY), hi = _mm256_set1_pd(-INFINITY);
    for (int i = 0; i < m; ++i) {
      const __m256d active = _mm256_and_pd(_mm256_cmp_pd(y, _mm256_set1_pd(e[i].first), _CMP_GE_OQ),
                                           _mm256_cmp_pd(y, _mm256_set1_pd(e[i].end), _CMP_LT_OQ));
      if (_mm256_movemask_pd(active) == 0) continue;
      const __m256d t = _mm256_mul_pd(_mm256_sub_pd(yc, _mm256_set1_pd(e[i].ay)), _mm256_set1_pd(e[i].dx));
      const __m256d x = _mm256_add_pd(_mm256_set1_pd(e[i].ax), _mm256_div_pd(t, _mm256_set1_pd(e[i].dy)));
      // min(x, lo) keeps lo unless x is below it, as the scalar min does.
      lo = _mm256_blendv_pd(lo, _mm256_min_pd(x, lo), active);
      hi = _mm256_blendv_pd(hi, _mm256_max_pd(x, hi), active);
    }
    lo = _mm256_min_pd(_mm256_max_pd(lo, nearFar), far);
    hi = _mm256_min_pd(_mm256_max_pd(hi, nearFar), far);
    const int ok = _mm256_movemask_pd(_mm256_cmp_pd(lo, hi, _CMP_LT_OQ));
    constexpr int kUp = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;
    alignas(16) int x1[4], x2[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x1), _mm256_cvttpd_epi32(_mm256_round_pd(_mm256_sub_pd(lo, half), kUp)));
    _mm_store_si128(reinterpret_cast<__m128i*>(x2), _mm256_cvttpd_epi32(_mm256_round_pd(_mm256_sub_pd(hi, half), kUp)));
    for (int j = 0; j < 4; ++j) out[k + j] = {x1[j], x2[j], ((ok >> j) & 1) != 0};
  }
  CrossRowsOneByOne(e, m, y0 + k, count - k, out + k);
}
#endif
}  // namespace

void CrossRows(const ConvexEdge* edges, int m, int y, int count, ConvexRow* out) {
#ifdef NARV_X86
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) return CrossRowsAvx(edges, m, y, count, out);
#endif
  CrossRowsOneByOne(edges, m, y, count, out);
}

}  // namespace narv::platform
