#include "platform/gfx/lit_spans.h"

#include <algorithm>

#if defined(__x86_64__)
#include "platform/gfx/x86_intrinsics.h"
#define NARV_X86 1
#endif

namespace narv::platform {
namespace {

#ifdef NARV_X86
// Two ways to brighten a channel s. Up to full brightness b (255 at most):
// s x b / 255 rounded, as the brightened copy of other draws rounds it,
// then the parameter, so such draws give the same bits as that copy laid
// over. Above full: the parameter first, then (257 s x f) >> 16 with
// f = 256 b / 255 rounded, which stays within a pixel of s x b / 255 and
// within 16 bits up to b = 510. The alpha lanes take 255 or 256 and keep
// the alpha as it is.
struct Lighting {
  bool above = false;        // some brightness above 255
  int16_t factor[3] = {};    // red, green, blue: b, or f when above
};

Lighting LightingOf(const std::array<uint16_t, 3>& bright) {
  Lighting l;
  for (int c = 0; c < 3; ++c) l.above = l.above || bright[static_cast<size_t>(c)] > 255;
  for (int c = 0; c < 3; ++c) {
    const int b = std::min<int>(bright[static_cast<size_t>(c)], 510);
    l.factor[c] = static_cast<int16_t>(l.above ? (b * 256 + 127) / 255 : b);
  }
  return l;
}

__attribute__((target("avx2"))) inline __m256i Div255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(0x80)), _mm256_set1_epi16(0x101));
}

// Eight pixels in 16-bit lanes, brightened and scaled by the parameter.
__attribute__((target("avx2"))) inline __m256i Brighten8(__m256i s16, __m256i param, bool scaled, __m256i factor,
                                                         bool above) {
  if (above) {
    if (scaled) s16 = Div255(_mm256_mullo_epi16(s16, param));
    return _mm256_mulhi_epu16(_mm256_or_si256(s16, _mm256_slli_epi16(s16, 8)), factor);
  }
  s16 = Div255(_mm256_mullo_epi16(s16, factor));
  return scaled ? Div255(_mm256_mullo_epi16(s16, param)) : s16;
}

__attribute__((target("avx2"))) inline __m256i LitOver8(__m256i s, __m256i d, __m256i param, bool scaled,
                                                        __m256i factor, bool above, bool opaque) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cLo = Brighten8(_mm256_unpacklo_epi8(s, zero), param, scaled, factor, above);
  const __m256i cHi = Brighten8(_mm256_unpackhi_epi8(s, zero), param, scaled, factor, above);
  // An opaque source hides the target: the pack saturates the lit colours.
  if (opaque) return _mm256_packus_epi16(cLo, cHi);
  const __m256i ff = _mm256_set1_epi16(0xFF);
  const __m256i iaLo = _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(cLo, 0xFF), 0xFF), ff);
  const __m256i iaHi = _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(cHi, 0xFF), 0xFF), ff);
  const __m256i dLo = Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), iaLo));
  const __m256i dHi = Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), iaHi));
  // At most 511 + 255 a lane: the pack saturates to 255.
  return _mm256_packus_epi16(_mm256_add_epi16(cLo, dLo), _mm256_add_epi16(cHi, dHi));
}

__attribute__((target("avx2"))) void LitOverAvx2(const SpanSource& src, uint32_t* dst, int n, uint32_t param,
                                                 const Lighting& l) {
  const bool scaled = param < 255;
  const __m256i p16 = _mm256_set1_epi16(static_cast<int16_t>(param));
  const int16_t* f = l.factor;
  const int16_t a = l.above ? 256 : 255;
  // Lanes of one pixel: blue, green, red, alpha.
  const __m256i factor = _mm256_setr_epi16(f[2], f[1], f[0], a, f[2], f[1], f[0], a, f[2], f[1], f[0], a, f[2], f[1],
                                           f[0], a);
  const __m256i alphaOr = _mm256_set1_epi32(static_cast<int>(src.alphaOr));
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src.pixels + i)), alphaOr);
    // Transparent pixels leave the target as it is.
    if (_mm256_testz_si256(s, s)) continue;
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    const bool opaque =
        !scaled && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1;
    _mm256_storeu_si256(out,
                        LitOver8(s, opaque ? s : _mm256_loadu_si256(out), p16, scaled, factor, l.above, opaque));
  }
  if (i < n) {
    alignas(32) uint32_t s8[8] = {}, d8[8] = {};
    const int rest = n - i;
    for (int k = 0; k < rest; ++k) s8[k] = src.pixels[i + k] | src.alphaOr;
    std::copy_n(dst + i, rest, d8);
    const __m256i r = LitOver8(_mm256_load_si256(reinterpret_cast<const __m256i*>(s8)),
                               _mm256_load_si256(reinterpret_cast<const __m256i*>(d8)), p16, scaled, factor,
                               l.above, false);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d8), r);
    std::copy_n(d8, rest, dst + i);
  }
}

bool HaveAvx512() {
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return have;
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Div255z(__m512i x) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(0x80)), _mm512_set1_epi16(0x101));
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Brighten16(__m512i s16, __m512i param, bool scaled,
                                                                      __m512i factor, bool above) {
  if (above) {
    if (scaled) s16 = Div255z(_mm512_mullo_epi16(s16, param));
    return _mm512_mulhi_epu16(_mm512_or_si512(s16, _mm512_slli_epi16(s16, 8)), factor);
  }
  s16 = Div255z(_mm512_mullo_epi16(s16, factor));
  return scaled ? Div255z(_mm512_mullo_epi16(s16, param)) : s16;
}

// The same sixteen pixels a register; returns how many pixels it combined,
// a multiple of 16.
__attribute__((target("avx512f,avx512bw"))) int LitOver16(const SpanSource& src, uint32_t* dst, int n,
                                                          uint32_t param, const Lighting& l) {
  const bool scaled = param < 255;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i p16 = _mm512_set1_epi16(static_cast<int16_t>(param));
  const uint64_t a = l.above ? 256 : 255;
  const __m512i factor =
      _mm512_set1_epi64(static_cast<long long>(a << 48 | uint64_t(uint16_t(l.factor[0])) << 32 |
                                               uint64_t(uint16_t(l.factor[1])) << 16 | uint16_t(l.factor[2])));
  const __m512i alphaOr = _mm512_set1_epi32(static_cast<int>(src.alphaOr));
  const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i ff = _mm512_set1_epi16(0xFF);
  const bool fast = l.above && !scaled;
  // Byte 3 (or 7) of each 128-bit lane into every 16-bit lane of its pixel
  // pair, high bytes zero: the layout of the low (high) unpack.
  const __m512i spreadLo = _mm512_broadcast_i32x4(
      _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1));
  const __m512i spreadHi = _mm512_broadcast_i32x4(
      _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i s = _mm512_or_si512(_mm512_loadu_si512(src.pixels + i), alphaOr);
    if (_mm512_test_epi32_mask(s, s) == 0) continue;
    uint32_t* out = dst + i;
    __m512i cLo, cHi;
    if (fast) {
      // Each byte unpacked against itself is that byte times 257, which is
      // what the brightening above full multiplies.
      cLo = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(s, s), factor);
      cHi = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(s, s), factor);
    } else {
      cLo = Brighten16(_mm512_unpacklo_epi8(s, zero), p16, scaled, factor, l.above);
      cHi = Brighten16(_mm512_unpackhi_epi8(s, zero), p16, scaled, factor, l.above);
    }
    if (scaled || _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alphaMask), alphaMask) != 0xFFFF) {
      const __m512i d = _mm512_loadu_si512(out);
      __m512i iaLo, iaHi;
      if (fast) {
        // Unscaled, the lit alpha is the source's own: its complement is
        // spread straight from the source bytes.
        const __m512i inv = _mm512_xor_si512(s, alphaMask);
        iaLo = _mm512_shuffle_epi8(inv, spreadLo);
        iaHi = _mm512_shuffle_epi8(inv, spreadHi);
      } else {
        iaLo = _mm512_xor_si512(_mm512_shufflehi_epi16(_mm512_shufflelo_epi16(cLo, 0xFF), 0xFF), ff);
        iaHi = _mm512_xor_si512(_mm512_shufflehi_epi16(_mm512_shufflelo_epi16(cHi, 0xFF), 0xFF), ff);
      }
      cLo = _mm512_add_epi16(cLo, Div255z(_mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), iaLo)));
      cHi = _mm512_add_epi16(cHi, Div255z(_mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), iaHi)));
    }
    _mm512_storeu_si512(out, _mm512_packus_epi16(cLo, cHi));
  }
  return i;
}
#endif

}  // namespace

bool HaveLitOver() {
#ifdef NARV_X86
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
#else
  return false;
#endif
}

void LitOverRect(const uint32_t* src, int srcPitch, uint32_t alphaOr, uint32_t* dst, int dstPitch, int w, int h,
                 uint32_t param, const std::array<uint16_t, 3>& bright) {
#ifdef NARV_X86
  const Lighting l = LightingOf(bright);
  const bool wide = w >= 16 && HaveAvx512();
  for (int y = 0; y < h; ++y) {
    SpanSource row;
    row.pixels = src + static_cast<ptrdiff_t>(y) * srcPitch;
    row.alphaOr = alphaOr;
    uint32_t* out = dst + static_cast<ptrdiff_t>(y) * dstPitch;
    const int done = wide ? LitOver16(row, out, w, param, l) : 0;
    if (done == w) continue;
    row.pixels += done;
    LitOverAvx2(row, out + done, w - done, param, l);
  }
#else
  (void)src, (void)srcPitch, (void)alphaOr, (void)dst, (void)dstPitch, (void)w, (void)h, (void)param, (void)bright;
#endif
}

}  // namespace narv::platform
