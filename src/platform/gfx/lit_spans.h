// The alpha blit under a brightness, read in place: each colour channel of
// the source is multiplied by its brightness (0..510, 255 unchanged) and
// the result laid over the target, saturating. Up to 255 it gives the bits
// of a brightened copy laid over; above, it gives in one pass what a draw
// under the brightness limited to 255 followed by an additive draw of the
// light above it gives, within a pixel.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gfx/span_loops.h"

namespace narv::platform {

// True when this processor runs the lit blit.
bool HaveLitOver();
// dst = (src x param / 255) x bright OVER dst for a w x h rectangle of
// premultiplied pixels (rows srcPitch and dstPitch pixels apart, alphaOr
// ORed into each source pixel); bright is red, green, blue, each 0..510.
// Only when HaveLitOver().
void LitOverRect(const uint32_t* src, int srcPitch, uint32_t alphaOr, uint32_t* dst, int dstPitch, int w, int h,
                 uint32_t param, const std::array<uint16_t, 3>& bright);

}  // namespace narv::platform
