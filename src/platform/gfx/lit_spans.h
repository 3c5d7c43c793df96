// The alpha blit with a brightness above full: each colour channel of the
// source is multiplied by its brightness (0..510, 255 unchanged) and the
// result laid over the target, saturating. It gives in one pass what a
// draw under the brightness limited to 255 followed by an additive draw of
// the light above it gives.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gfx/span_loops.h"

namespace narv::platform {

// True when this processor runs the lit blit.
bool HaveLitOver();
// dst = (src x param / 255) x bright OVER dst for n premultiplied pixels of
// a source that walks forward (alphaOr ORed into each); bright is red,
// green, blue, each 0..510. Only when HaveLitOver().
void LitOverSpan(const SpanSource& src, uint32_t* dst, int n, uint32_t param, const std::array<uint16_t, 3>& bright);

}  // namespace narv::platform
