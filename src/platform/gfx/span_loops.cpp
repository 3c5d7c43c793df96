#include "platform/gfx/span_loops.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "platform/gfx/compositor.h"

#if defined(__x86_64__)  // SSE2 is part of the base instruction set
#include "platform/gfx/x86_intrinsics.h"
#define NARV_X86 1
#endif

namespace narv::platform {
namespace {
inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

inline uint32_t Fetch(const SpanSource& s, int i) {
  return (s.index ? s.pixels[s.index[i]] : s.pixels[static_cast<ptrdiff_t>(i) * s.step]) | s.alphaOr;
}

// One pixel of a premultiplied colour c over d, keep = 255 - c's alpha.
inline uint32_t OverSolidOne(uint32_t c, uint32_t keep, uint32_t d) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= std::min<uint32_t>(255, Ch(c, shift) + Div255(Ch(d, shift) * keep)) << shift;
  }
  return out;
}

#ifdef NARV_X86
// Four 16-bit channels a pixel, two pixels a register.
inline __m128i Lo(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// Div255 of each lane: (x + 128) * 257 >> 16 is the same rounding.
inline __m128i Div255x(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}
inline __m128i Mul(__m128i a, __m128i b) { return Div255x(_mm_mullo_epi16(a, b)); }
// Each pixel's alpha in all four of its lanes.
inline __m128i Alphas(__m128i v16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

enum class Walk { kForward, kBackward, kSolid, kIndexed };

template <Walk W>
inline __m128i Load4(const SpanSource& s, int i, __m128i solid) {
  if constexpr (W == Walk::kForward) {
    return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.pixels + i)), solid);
  } else if constexpr (W == Walk::kBackward) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.pixels - i - 3));
    return _mm_or_si128(_mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)), solid);
  } else if constexpr (W == Walk::kSolid) {
    return solid;
  } else {
    const int32_t* k = s.index + i;
    const __m128i v = _mm_setr_epi32(static_cast<int>(s.pixels[k[0]]), static_cast<int>(s.pixels[k[1]]),
                                     static_cast<int>(s.pixels[k[2]]), static_cast<int>(s.pixels[k[3]]));
    return _mm_or_si128(v, solid);
  }
}

// `solid` holds alphaOr in every pixel, or for a solid walk the colour.
template <int kMode, Walk W>
void SpanLoop(uint32_t p, const SpanSource& src, uint32_t* dst, int n, __m128i solid) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
  // The parameter in the colour lanes only, so alpha lanes multiply to 0.
  const __m128i pColour = _mm_set_epi16(0, int16_t(p), int16_t(p), int16_t(p), 0, int16_t(p), int16_t(p), int16_t(p));
  const __m128i pAll = _mm_set1_epi16(static_cast<int16_t>(p));
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = Load4<W>(src, i, solid);
    __m128i* out = reinterpret_cast<__m128i*>(dst + i);
    if constexpr (kMode == kBlendSubtract) {
      const __m128i colour = _mm_and_si128(s, colourMask);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(colour, zero)) == 0xFFFF) continue;
      __m128i v;
      if (p == 255) {
        v = colour;
      } else {
        v = _mm_packus_epi16(Mul(Lo(s), pColour), Mul(Hi(s), pColour));
      }
      _mm_storeu_si128(out, _mm_subs_epu8(_mm_loadu_si128(out), v));
    } else if constexpr (kMode == kBlendMultiply) {
      const __m128i d = _mm_loadu_si128(out);
      const __m128i m = _mm_packus_epi16(Mul(Lo(d), Lo(s)), Mul(Hi(d), Hi(s)));
      _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(m, colourMask), _mm_and_si128(d, alphaMask)));
    } else {
      const __m128i alpha = _mm_and_si128(s, alphaMask);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
      if (p == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
        // Opaque at full strength: the inverted colour replaces the target.
        _mm_storeu_si128(out, _mm_xor_si128(s, colourMask));
        continue;
      }
      const __m128i d = _mm_loadu_si128(out);
      auto half = [&](__m128i s16, __m128i d16) {
        const __m128i sa = Alphas(s16);
        // Inverted premultiplied colour: alpha - colour, 0 in the alpha lane.
        const __m128i inv = _mm_subs_epu16(sa, s16);
        const __m128i a = Mul(sa, pAll);
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return _mm_add_epi16(_mm_add_epi16(Mul(inv, pAll), Mul(d16, keep)), _mm_and_si128(a, alphaLanes));
      };
      _mm_storeu_si128(out, _mm_packus_epi16(half(Lo(s), Lo(d)), half(Hi(s), Hi(d))));
    }
  }
  for (; i < n; ++i) {
    const uint32_t s = W == Walk::kSolid ? static_cast<uint32_t>(_mm_cvtsi128_si32(solid)) : Fetch(src, i);
    dst[i] = CombineOne(kMode, p, s, dst[i]);
  }
}

// The wide over-operator: eight pixels a register, in 16-bit lanes per
// 128-bit half as the unpack instructions leave them.
__attribute__((target("avx2"))) inline __m256i Div255w(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(0x80)), _mm256_set1_epi16(0x101));
}

// The same span loops eight pixels a register; the last few go through
// the four-pixel loop.
template <Walk W>
__attribute__((target("avx2"))) inline __m256i Load8(const SpanSource& s, int i, __m256i solid) {
  if constexpr (W == Walk::kForward) {
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.pixels + i)), solid);
  } else if constexpr (W == Walk::kBackward) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.pixels - i - 7));
    return _mm256_or_si256(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)), solid);
  } else if constexpr (W == Walk::kSolid) {
    return solid;
  } else {
    const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.index + i));
    return _mm256_or_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(s.pixels), k, 4), solid);
  }
}

__attribute__((target("avx2"))) inline __m256i Mul8(__m256i a, __m256i b) {
  return Div255w(_mm256_mullo_epi16(a, b));
}

__attribute__((target("avx2"))) inline __m256i Lo8(__m256i v) {
  return _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
}
__attribute__((target("avx2"))) inline __m256i Hi8(__m256i v) {
  return _mm256_unpackhi_epi8(v, _mm256_setzero_si256());
}

// Inverted source over two pixels a 128-bit half, 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i InvertHalf(__m256i s16, __m256i d16, __m256i pAll,
                                                          __m256i alphaLanes) {
  const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
  const __m256i inv = _mm256_subs_epu16(sa, s16);
  const __m256i a = Mul8(sa, pAll);
  const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return _mm256_add_epi16(_mm256_add_epi16(Mul8(inv, pAll), Mul8(d16, keep)), _mm256_and_si256(a, alphaLanes));
}

template <int kMode, Walk W>
__attribute__((target("avx2"))) void SpanLoop8(uint32_t p, const SpanSource& src, uint32_t* dst, int n,
                                               uint32_t solidPixel) {
  const __m256i solid = _mm256_set1_epi32(static_cast<int>(solidPixel));
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
  const int16_t q = static_cast<int16_t>(p);
  const __m256i pColour = _mm256_setr_epi16(q, q, q, 0, q, q, q, 0, q, q, q, 0, q, q, q, 0);
  const __m256i pAll = _mm256_set1_epi16(q);
  const __m256i alphaLanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = Load8<W>(src, i, solid);
    __m256i* out = reinterpret_cast<__m256i*>(dst + i);
    if constexpr (kMode == kBlendSubtract) {
      const __m256i colour = _mm256_and_si256(s, colourMask);
      if (_mm256_testz_si256(colour, colour)) continue;
      const __m256i v = p == 255 ? colour : _mm256_packus_epi16(Mul8(Lo8(s), pColour), Mul8(Hi8(s), pColour));
      _mm256_storeu_si256(out, _mm256_subs_epu8(_mm256_loadu_si256(out), v));
    } else if constexpr (kMode == kBlendMultiply) {
      const __m256i d = _mm256_loadu_si256(out);
      const __m256i m = _mm256_packus_epi16(Mul8(Lo8(d), Lo8(s)), Mul8(Hi8(d), Hi8(s)));
      _mm256_storeu_si256(out, _mm256_blendv_epi8(m, d, alphaMask));
    } else {
      const __m256i alpha = _mm256_and_si256(s, alphaMask);
      if (_mm256_testz_si256(alpha, alpha)) continue;
      if (p == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
        _mm256_storeu_si256(out, _mm256_xor_si256(s, colourMask));
        continue;
      }
      const __m256i d = _mm256_loadu_si256(out);
      _mm256_storeu_si256(out, _mm256_packus_epi16(InvertHalf(Lo8(s), Lo8(d), pAll, alphaLanes),
                                                   InvertHalf(Hi8(s), Hi8(d), pAll, alphaLanes)));
    }
  }
  if (i < n) {
    SpanSource rest = src;
    if (rest.index) {
      rest.index += i;
    } else {
      rest.pixels += static_cast<ptrdiff_t>(i) * rest.step;
    }
    SpanLoop<kMode, W>(p, rest, dst + i, n - i, W == Walk::kSolid ? _mm_set1_epi32(static_cast<int>(solidPixel))
                                                                  : _mm_set1_epi32(static_cast<int>(src.alphaOr)));
  }
}

// Each channel of p times f / 255, rounded as Div255, with f in every
// 16-bit lane: red and blue multiply in the low bytes of the 16-bit halves,
// alpha and green after a shift down, so no unpacking is needed.
__attribute__((target("avx2"))) inline __m256i Scale8(__m256i p, __m256i f) {
  const __m256i rb = Div255w(_mm256_mullo_epi16(_mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF)), f));
  const __m256i ag = Div255w(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), f));
  return _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
}

// A solid colour over rows, eight pixels a register: one read and one
// write a pixel.
__attribute__((target("avx2"))) void OverSolidAvx2(uint32_t c, uint32_t* dst, ptrdiff_t stride, int n, int h) {
  const uint32_t keep = 255 - (c >> 24);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(c));
  const __m256i k = _mm256_set1_epi16(static_cast<int16_t>(keep));
  for (int y = 0; y < h; ++y, dst += stride) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      auto* out = reinterpret_cast<__m256i*>(dst + i);
      _mm256_storeu_si256(out, _mm256_adds_epu8(colour, Scale8(_mm256_loadu_si256(out), k)));
    }
    for (; i < n; ++i) dst[i] = OverSolidOne(c, keep, dst[i]);
  }
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// dst = (src x param / 255) OVER dst for eight pixels, as pixman's over
// operator computes it. Red and blue multiply in the low bytes of the
// 16-bit halves of each pixel, alpha and green after a shift down, the
// inverse alpha spread into both halves by one byte shuffle.
__attribute__((target("avx2"))) inline __m256i OverPacked8(__m256i s, __m256i d, __m256i param, bool scaled) {
  if (scaled) s = Scale8(s, param);
  const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
                                          -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
  const __m256i inverse = _mm256_xor_si256(_mm256_shuffle_epi8(s, spread), _mm256_set1_epi32(0x00FF00FF));
  return _mm256_adds_epu8(s, Scale8(d, inverse));
}

// The lanes of a register that hold the first `n` pixels (n < 8).
__attribute__((target("avx2"))) inline __m256i FirstLanes(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight source pixels over the target at `out`: clear ones leave it, and
// at full strength opaque ones replace it, so a register of nothing else
// needs no arithmetic.
__attribute__((target("avx2"))) inline void Put8(__m256i s, uint32_t* out, __m256i param, bool scaled) {
  if (_mm256_testz_si256(s, s)) return;
  auto* at = reinterpret_cast<__m256i*>(out);
  if (!scaled) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask);
    const int opaqueBytes = _mm256_movemask_epi8(opaque);
    if (opaqueBytes == -1) return _mm256_storeu_si256(at, s);
    const __m256i clear = _mm256_cmpeq_epi32(s, _mm256_setzero_si256());
    if (_mm256_movemask_epi8(_mm256_or_si256(opaque, clear)) == -1) {
      return _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), s, opaque));
    }
  }
  _mm256_storeu_si256(at, OverPacked8(s, _mm256_loadu_si256(at), param, scaled));
}

// The first `live` lanes of Put8, the others neither read nor written.
__attribute__((target("avx2"))) inline void PutSome8(__m256i s, uint32_t* out, __m256i live, __m256i param,
                                                    bool scaled) {
  s = _mm256_and_si256(s, live);
  if (_mm256_testz_si256(s, s)) return;
  int* at = reinterpret_cast<int*>(out);
  _mm256_maskstore_epi32(at, live, OverPacked8(s, _mm256_maskload_epi32(at, live), param, scaled));
}

// A mirrored source, eight pixels a register read backwards; the last
// ones through a lane mask, read one by one.
__attribute__((target("avx2"))) void OverBackward8(const SpanSource& src, uint32_t* dst, int n, uint32_t param) {
  const bool scaled = param < 255;
  const __m256i p16 = _mm256_set1_epi16(static_cast<int16_t>(param));
  const __m256i none = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) Put8(Load8<Walk::kBackward>(src, i, none), dst + i, p16, scaled);
  if (i < n) {
    alignas(32) uint32_t s8[8] = {};
    for (int k = 0; k < n - i; ++k) s8[k] = Fetch(src, i + k);
    PutSome8(_mm256_load_si256(reinterpret_cast<const __m256i*>(s8)), dst + i, FirstLanes(n - i), p16, scaled);
  }
}

// One register of samples of the affine walk at lanes u, v.
__attribute__((target("avx2"))) inline __m256i SampleAffine8(const AffineWalk& w, __m256i u, __m256i v,
                                                             __m256i lastU, __m256i lastV, __m256i stride,
                                                             __m256i alphaOr) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i su = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(u, 16), zero), lastU);
  const __m256i sv = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), zero), lastV);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(sv, stride), su);
  return _mm256_or_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(w.base), at, 4), alphaOr);
}

bool HaveAvx512() {
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return have;
}

// Over8 sixteen pixels a register.
__attribute__((target("avx512f,avx512bw"))) inline __m512i Div255z(__m512i x) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(0x80)), _mm512_set1_epi16(0x101));
}
// Each channel of p times f / 255, rounded as Div255, with f in both 16-bit
// halves of every pixel: red and blue multiply in the low bytes of the
// halves, alpha and green after a shift down, so no unpacking is needed.
__attribute__((target("avx512f,avx512bw"))) inline __m512i Scale16(__m512i p, __m512i f) {
  const __m512i rb = _mm512_and_si512(p, _mm512_set1_epi32(0x00FF00FF));
  const __m512i ag = _mm512_srli_epi16(p, 8);
  const __m512i rbScaled = Div255z(_mm512_mullo_epi16(rb, f));
  const __m512i agScaled = Div255z(_mm512_mullo_epi16(ag, f));
  return _mm512_or_si512(rbScaled, _mm512_slli_epi16(agScaled, 8));
}
// param is the parameter in every 16-bit lane, used when scaled.
__attribute__((target("avx512f,avx512bw"))) inline __m512i Over16(__m512i s, __m512i d, __m512i param,
                                                                  bool scaled) {
  if (scaled) s = Scale16(s, param);
  // 255 - alpha of each (scaled) source pixel in both halves of the pixel.
  const __m512i spread = _mm512_set4_epi32(static_cast<int>(0x800F800Fu), static_cast<int>(0x800B800Bu),
                                           static_cast<int>(0x80078007u), static_cast<int>(0x80038003u));
  const __m512i inverse = _mm512_xor_si512(_mm512_shuffle_epi8(s, spread), _mm512_set1_epi32(0x00FF00FF));
  return _mm512_adds_epu8(s, Scale16(d, inverse));
}

// A solid colour over rows, sixteen pixels a register, the last register
// of each row masked to it.
__attribute__((target("avx512f,avx512bw"))) void OverSolid16(uint32_t c, uint32_t* dst, ptrdiff_t stride, int n,
                                                             int h) {
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(c));
  const __m512i keep = _mm512_set1_epi16(static_cast<int16_t>(255 - (c >> 24)));
  const int whole = n & ~15;
  const __mmask16 lastLive = static_cast<__mmask16>((1u << (n % 16)) - 1);
  for (int y = 0; y < h; ++y, dst += stride) {
    for (int i = 0; i < whole; i += 16) {
      _mm512_storeu_si512(dst + i, _mm512_adds_epu8(colour, Scale16(_mm512_loadu_si512(dst + i), keep)));
    }
    if (lastLive) {
      uint32_t* out = dst + whole;
      _mm512_mask_storeu_epi32(out, lastLive,
                               _mm512_adds_epu8(colour, Scale16(_mm512_maskz_loadu_epi32(lastLive, out), keep)));
    }
  }
}

// The affine walk sixteen pixels a register, the last register of each
// span masked to it. The constants are set once for all the spans of a draw.
__attribute__((target("avx512f,avx512bw"))) void OverAffine16(const AffineWalk& w, const AffineSpan* spans,
                                                              int count, uint32_t param) {
  const bool scaled = param < 255;
  const __m512i p16 = _mm512_set1_epi16(static_cast<int16_t>(param));
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i du = _mm512_set1_epi32(static_cast<int>(w.du)), dv = _mm512_set1_epi32(static_cast<int>(w.dv));
  const __m512i duLanes = _mm512_mullo_epi32(lanes, du), dvLanes = _mm512_mullo_epi32(lanes, dv);
  const __m512i du16 = _mm512_slli_epi32(du, 4), dv16 = _mm512_slli_epi32(dv, 4);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i lastU = _mm512_set1_epi32(w.lastU), lastV = _mm512_set1_epi32(w.lastV);
  const __m512i stride = _mm512_set1_epi32(w.stride), alphaOr = _mm512_set1_epi32(static_cast<int>(w.alphaOr));
  const int* base = reinterpret_cast<const int*>(w.base);
  for (const AffineSpan* sp = spans; sp != spans + count; ++sp) {
    __m512i u = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(sp->u)), duLanes);
    __m512i v = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(sp->v)), dvLanes);
    uint32_t* out = sp->dst;
    for (int left = sp->n; left > 0; left -= 16, out += 16, u = _mm512_add_epi32(u, du16), v = _mm512_add_epi32(v, dv16)) {
      const __mmask16 live = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
      const __m512i su = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(u, 16), zero), lastU);
      const __m512i sv = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(v, 16), zero), lastV);
      // Every lane is clamped inside the image, so the whole register may
      // be read.
      const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(sv, stride), su);
      const __m512i s = _mm512_or_si512(_mm512_i32gather_epi32(at, base, 4), alphaOr);
      // No branch on the samples: over a clear pixel the target comes back
      // unchanged, and an opaque pixel replaces it, so one blend serves all.
      if (left >= 16) {
        _mm512_storeu_si512(out, Over16(s, _mm512_loadu_si512(out), p16, scaled));
      } else {
        _mm512_mask_storeu_epi32(out, live, Over16(s, _mm512_maskz_loadu_epi32(live, out), p16, scaled));
      }
    }
  }
}

// h rows of n pixels of a forward source, sixteen a register, the last
// register of each row masked to it.
__attribute__((target("avx512f,avx512bw"))) void OverForward16(const uint32_t* src, ptrdiff_t srcStride,
                                                               uint32_t* dst, ptrdiff_t dstStride, int n, int h,
                                                               uint32_t param) {
  const bool scaled = param < 255;
  const __m512i p16 = _mm512_set1_epi16(static_cast<int16_t>(param));
  const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const int whole = n & ~15;
  const __mmask16 lastLive = static_cast<__mmask16>((1u << (n % 16)) - 1);
  for (int y = 0; y < h; ++y, src += srcStride, dst += dstStride) {
    for (int i = 0; i < whole; i += 16) {
      const __m512i s = _mm512_loadu_si512(src + i);
      // Transparent pixels leave the target, opaque ones replace it.
      if (_mm512_test_epi32_mask(s, s) == 0) continue;
      uint32_t* out = dst + i;
      if (!scaled && _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alphaMask), alphaMask) == 0xFFFF) {
        _mm512_storeu_si512(out, s);
        continue;
      }
      _mm512_storeu_si512(out, Over16(s, _mm512_loadu_si512(out), p16, scaled));
    }
    if (lastLive) {
      // Masked loads and stores never touch the pixels past the span.
      const __m512i s = _mm512_maskz_loadu_epi32(lastLive, src + whole);
      uint32_t* out = dst + whole;
      _mm512_mask_storeu_epi32(out, lastLive, Over16(s, _mm512_maskz_loadu_epi32(lastLive, out), p16, scaled));
    }
  }
}

// A scaled source sixteen pixels a register: each lane gathers the source
// column its index names, the last register masked to the span. `last` is
// the largest column the index names.
__attribute__((target("avx512f,avx512bw"))) void OverIndexed16(const SpanSource& src, uint32_t* dst, int n,
                                                               uint32_t param, int32_t last) {
  const bool scaled = param < 255;
  const __m512i p16 = _mm512_set1_epi16(static_cast<int16_t>(param));
  const __m512i alphaMask = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i alphaOr = _mm512_set1_epi32(static_cast<int>(src.alphaOr));
  const int* base = reinterpret_cast<const int*>(src.pixels);
  const int whole = n & ~15;
  const __m512i fifteen = _mm512_set1_epi32(15);
  for (int i = 0; i < whole; i += 16) {
    const __m512i k = _mm512_loadu_si512(src.index + i);
    // A draw scaled up reads at most sixteen neighbouring source pixels a
    // register: one load of those pixels, spread by a permute, stands for
    // the gather. No pixel past the last one named is loaded, so no read
    // passes the source.
    const int32_t lo = src.index[i];
    const __m512i rel = _mm512_sub_epi32(k, _mm512_set1_epi32(lo));
    __m512i s;
    if (_mm512_cmple_epu32_mask(rel, fifteen) == 0xFFFF) {
      const int32_t room = last - lo;
      const __mmask16 named = room >= 15 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((2u << room) - 1);
      const __m512i near = _mm512_maskz_loadu_epi32(named, base + lo);
      s = _mm512_or_si512(_mm512_permutexvar_epi32(rel, near), alphaOr);
    } else {
      s = _mm512_or_si512(_mm512_i32gather_epi32(k, base, 4), alphaOr);
    }
    if (_mm512_test_epi32_mask(s, s) == 0) continue;
    uint32_t* out = dst + i;
    if (!scaled && _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alphaMask), alphaMask) == 0xFFFF) {
      _mm512_storeu_si512(out, s);
      continue;
    }
    _mm512_storeu_si512(out, Over16(s, _mm512_loadu_si512(out), p16, scaled));
  }
  if (whole < n) {
    const __mmask16 live = static_cast<__mmask16>((1u << (n - whole)) - 1);
    // Lanes past the span gather nothing and are never written.
    const __m512i k = _mm512_maskz_loadu_epi32(live, src.index + whole);
    const __m512i s = _mm512_or_si512(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, k, base, 4), alphaOr);
    uint32_t* out = dst + whole;
    _mm512_mask_storeu_epi32(out, live, Over16(s, _mm512_maskz_loadu_epi32(live, out), p16, scaled));
  }
}

// Asks for the cache lines of n target pixels ahead of their turn: small
// draws spread over a screen larger than the core's own cache find their
// rows there only when asked early, and waiting for each row in turn
// costs more than the blend.
inline void PrefetchRow(const uint32_t* p, int n) {
  const char* const first = reinterpret_cast<const char*>(p);
  const char* const last = reinterpret_cast<const char*>(p + n - 1);
  for (const char* c = first; c <= last; c += 64) _mm_prefetch(c, _MM_HINT_T0);
  _mm_prefetch(last, _MM_HINT_T0);
}
constexpr int kRowsAhead = 4;
// Rows wider than this the processor fetches ahead by itself.
constexpr int kPrefetchedWidth = 64;

// h rows of n pixels of a forward source, eight a register; the last
// register of a row is loaded and stored through a lane mask, so every
// pixel takes the same arithmetic and no pixel past the span is touched.
__attribute__((target("avx2"))) void OverForward8(const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst,
                                                  ptrdiff_t dstStride, int n, int h, uint32_t param) {
  const bool scaled = param < 255;
  const __m256i p16 = _mm256_set1_epi16(static_cast<int16_t>(param));
  const int whole = n & ~7;
  const __m256i lastLive = FirstLanes(n - whole);
  for (int y = 0; y < h; ++y, src += srcStride, dst += dstStride) {
    if (n <= kPrefetchedWidth && y + kRowsAhead < h) PrefetchRow(dst + kRowsAhead * dstStride, n);
    for (int i = 0; i < whole; i += 8) {
      Put8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), dst + i, p16, scaled);
    }
    if (whole < n) {
      PutSome8(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + whole), lastLive), dst + whole, lastLive, p16,
               scaled);
    }
  }
}

// Eight pixels of a source read through the column index k, in the lanes
// `live` (the others 0). Where the columns lie within eight neighbouring
// pixels, as they do in a draw scaled up, one load of those pixels spread
// by a permute stands for the gather; no pixel past `last`, the last column
// the span names, is read, and every pixel from a named column up to it
// lies in the same source row.
__attribute__((target("avx2"))) inline __m256i SampleIndexed8(const int* base, __m256i k, __m256i live,
                                                              int32_t last) {
  const int32_t lo = _mm256_cvtsi256_si32(k);
  const __m256i rel = _mm256_sub_epi32(k, _mm256_set1_epi32(lo));
  const __m256i beyond = _mm256_or_si256(_mm256_cmpgt_epi32(rel, _mm256_set1_epi32(7)),
                                         _mm256_cmpgt_epi32(_mm256_setzero_si256(), rel));
  if (_mm256_testz_si256(beyond, live)) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i room = _mm256_cmpgt_epi32(_mm256_set1_epi32(last - lo + 1), lanes);
    return _mm256_and_si256(_mm256_permutevar8x32_epi32(_mm256_maskload_epi32(base + lo, room), rel), live);
  }
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, k, live, 4);
}

// A source read through a column index, eight pixels a register, the last
// register through a lane mask.
// `last` is the largest column the index names.
__attribute__((target("avx2"))) void OverIndexed8(const SpanSource& src, uint32_t* dst, int n, uint32_t param,
                                                  int32_t last) {
  const bool scaled = param < 255;
  const __m256i p16 = _mm256_set1_epi16(static_cast<int16_t>(param));
  const int* base = reinterpret_cast<const int*>(src.pixels);
  const int32_t* index = src.index;
  const __m256i all = _mm256_set1_epi32(-1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Put8(SampleIndexed8(base, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + i)), all, last), dst + i,
         p16, scaled);
  }
  if (i < n) {
    const __m256i live = FirstLanes(n - i);
    // Lanes past the span name the first column of this register.
    const __m256i k = _mm256_blendv_epi8(_mm256_set1_epi32(index[i]),
                                         _mm256_maskload_epi32(reinterpret_cast<const int*>(index + i), live), live);
    PutSome8(SampleIndexed8(base, k, live, last), dst + i, live, p16, scaled);
  }
}

// Every span of an affine draw, eight samples a register, the constants set
// once for the draw; the last register of each span is stored through a
// lane mask, and the target of a span a few ahead is asked for early.
__attribute__((target("avx2"))) void OverAffine8(const AffineWalk& w, const AffineSpan* spans, int count,
                                                 uint32_t param) {
  const bool scaled = param < 255;
  const __m256i p16 = _mm256_set1_epi16(static_cast<int16_t>(param));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i du = _mm256_set1_epi32(static_cast<int>(w.du)), dv = _mm256_set1_epi32(static_cast<int>(w.dv));
  const __m256i duLanes = _mm256_mullo_epi32(lanes, du), dvLanes = _mm256_mullo_epi32(lanes, dv);
  const __m256i du8 = _mm256_slli_epi32(du, 3), dv8 = _mm256_slli_epi32(dv, 3);
  const __m256i lastU = _mm256_set1_epi32(w.lastU), lastV = _mm256_set1_epi32(w.lastV);
  const __m256i stride = _mm256_set1_epi32(w.stride), alphaOr = _mm256_set1_epi32(static_cast<int>(w.alphaOr));
  for (int k = 0; k < count; ++k) {
    const AffineSpan& sp = spans[k];
    if (k + kRowsAhead < count && spans[k + kRowsAhead].n > 0) {
      PrefetchRow(spans[k + kRowsAhead].dst, spans[k + kRowsAhead].n);
    }
    if (sp.n <= 0) continue;
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(sp.u)), duLanes);
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(sp.v)), dvLanes);
    uint32_t* dst = sp.dst;
    int i = 0;
    for (; i + 8 <= sp.n; i += 8, u = _mm256_add_epi32(u, du8), v = _mm256_add_epi32(v, dv8)) {
      Put8(SampleAffine8(w, u, v, lastU, lastV, stride, alphaOr), dst + i, p16, scaled);
    }
    if (i < sp.n) {
      // Every lane is clamped inside the image, so the whole register may
      // be read; only the pixels of the span are written back.
      PutSome8(SampleAffine8(w, u, v, lastU, lastV, stride, alphaOr), dst + i, FirstLanes(sp.n - i), p16, scaled);
    }
  }
}

template <int kMode>
void SpanByWalk(uint32_t p, const SpanSource& src, uint32_t* dst, int n) {
  const __m128i alphaOr = _mm_set1_epi32(static_cast<int>(src.alphaOr));
  const uint32_t solid = src.step == 0 ? *src.pixels | src.alphaOr : src.alphaOr;
  const bool wide = HaveAvx2() && n >= 8;
  if (src.index) {
    if (wide) return SpanLoop8<kMode, Walk::kIndexed>(p, src, dst, n, solid);
    SpanLoop<kMode, Walk::kIndexed>(p, src, dst, n, alphaOr);
  } else if (src.step == 1) {
    if (wide) return SpanLoop8<kMode, Walk::kForward>(p, src, dst, n, solid);
    SpanLoop<kMode, Walk::kForward>(p, src, dst, n, alphaOr);
  } else if (src.step == -1) {
    if (wide) return SpanLoop8<kMode, Walk::kBackward>(p, src, dst, n, solid);
    SpanLoop<kMode, Walk::kBackward>(p, src, dst, n, alphaOr);
  } else if (src.step == 0) {
    if (wide) return SpanLoop8<kMode, Walk::kSolid>(p, src, dst, n, solid);
    SpanLoop<kMode, Walk::kSolid>(p, src, dst, n, _mm_set1_epi32(static_cast<int>(solid)));
  } else {
    for (int i = 0; i < n; ++i) dst[i] = CombineOne(kMode, p, Fetch(src, i), dst[i]);
  }
}

#endif
}  // namespace

uint32_t CombineOne(int mode, uint32_t p, uint32_t s, uint32_t d) {
  const uint32_t sa = Ch(s, 24), sr = Ch(s, 16), sg = Ch(s, 8), sb = Ch(s, 0);
  const uint32_t da = Ch(d, 24), dr = Ch(d, 16), dg = Ch(d, 8), db = Ch(d, 0);
  switch (mode) {
    case kBlendSubtract: {
      auto sub = [p](uint32_t dc, uint32_t sc) {
        const uint32_t v = Div255(sc * p);
        return dc > v ? dc - v : 0u;
      };
      return Pack(da, sub(dr, sr), sub(dg, sg), sub(db, sb));
    }
    case kBlendMultiply:
      // The fog multiply: destination times source colour, parameter and
      // alpha ignored.
      return Pack(da, Div255(dr * sr), Div255(dg * sg), Div255(db * sb));
    case kBlendInvert: {
      // Inverted premultiplied colour is alpha - colour; then alpha-blended.
      const uint32_t a = Div255(sa * p);
      const uint32_t keep = 255 - a;
      auto mix = [&](uint32_t sc, uint32_t dc) { return Div255((sa - std::min(sa, sc)) * p) + Div255(dc * keep); };
      return Pack(std::min<uint32_t>(255, a + Div255(da * keep)), mix(sr, dr), mix(sg, dg), mix(sb, db));
    }
    default:
      return d;
  }
}

void CombineSpanFast(int mode, uint32_t p, const SpanSource& src, uint32_t* dst, int n) {
  if (n <= 0) return;
  // At parameter 0 subtract and inverted source draw nothing.
  if (p == 0 && mode != kBlendMultiply) return;
#ifdef NARV_X86
  switch (mode) {
    case kBlendSubtract: return SpanByWalk<kBlendSubtract>(p, src, dst, n);
    case kBlendMultiply: return SpanByWalk<kBlendMultiply>(p, src, dst, n);
    case kBlendInvert: return SpanByWalk<kBlendInvert>(p, src, dst, n);
    default: return;
  }
#else
  for (int i = 0; i < n; ++i) dst[i] = CombineOne(mode, p, Fetch(src, i), dst[i]);
#endif
}

void FillSpan(uint32_t* dst, int n, uint32_t c) {
  static_assert(sizeof(wchar_t) == sizeof(uint32_t));
  // The C library's wide fill is tuned for each processor.
  if (n > 0) std::wmemset(reinterpret_cast<wchar_t*>(dst), static_cast<wchar_t>(c), static_cast<size_t>(n));
}

bool HaveWideOver() {
#ifdef NARV_X86
  return HaveAvx2();
#else
  return false;
#endif
}

void OverRowsWide(ptrdiff_t rowPixels, const int32_t* rowIndex, const SpanSource& span, uint32_t* dst,
                  ptrdiff_t dstStride, int n, int h, uint32_t param) {
#ifdef NARV_X86
  if (n <= 0) return;
  const bool wide = n >= 16 && HaveAvx512();
  // The last column the index names, the same for every row: every pixel
  // from a named column up to it lies in the same source row.
  const int32_t last = span.index ? *std::max_element(span.index, span.index + n) : 0;
  SpanSource row = span;
  for (int y = 0; y < h; ++y, dst += dstStride) {
    if (n <= kPrefetchedWidth && y + kRowsAhead < h) PrefetchRow(dst + kRowsAhead * dstStride, n);
    row.pixels = span.pixels + (rowIndex ? rowIndex[y] : y) * rowPixels;
    if (span.index) {
      if (wide) {
        OverIndexed16(row, dst, n, param, last);
      } else {
        OverIndexed8(row, dst, n, param, last);
      }
    } else if (span.step == -1) {
      OverBackward8(row, dst, n, param);
    } else if (wide) {
      OverForward16(row.pixels, 0, dst, 0, n, 1, param);
    } else {
      OverForward8(row.pixels, 0, dst, 0, n, 1, param);
    }
  }
#endif
}

void OverRectWide(const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst, ptrdiff_t dstStride, int n, int h,
                  uint32_t param) {
#ifdef NARV_X86
  if (n <= 0) return;
  if (n >= 16 && HaveAvx512()) return OverForward16(src, srcStride, dst, dstStride, n, h, param);
  OverForward8(src, srcStride, dst, dstStride, n, h, param);
#endif
}

void OverSolidRect(uint32_t c, uint32_t* dst, ptrdiff_t stride, int n, int h) {
  if (n <= 0) return;
#ifdef NARV_X86
  if (n >= 16 && HaveAvx512()) return OverSolid16(c, dst, stride, n, h);
  if (HaveAvx2()) return OverSolidAvx2(c, dst, stride, n, h);
#endif
  const uint32_t keep = 255 - (c >> 24);
  for (int y = 0; y < h; ++y, dst += stride) {
    for (int i = 0; i < n; ++i) dst[i] = OverSolidOne(c, keep, dst[i]);
  }
}

void OverSpansAffine(const AffineWalk& walk, const AffineSpan* spans, int count, uint32_t param) {
#ifdef NARV_X86
  if (HaveAvx512()) return OverAffine16(walk, spans, count, param);
  OverAffine8(walk, spans, count, param);
#endif
}

}  // namespace narv::platform
