// The additive tint of four RGB555 pixels, shared by the screen flash and the panorama backdrop.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen::raster {

// p plus the colour pattern on the whole 64-bit word: the carry out of each 5-bit channel (the
// bit above it) is taken back and the channel filled with 31. Where a channel that sums to 31
// also takes a carry from below, that carry is taken off once more and borrows from the channel
// above (out of red into bit 15 and the next pixel up): the guest's result, kept.
inline u64 add_rgb555x4(u64 p, u64 pattern) {
  constexpr u64 kCarryBits = 0x8420842084208420u;
  const u64 sum = p + pattern;
  const u64 carries = (p ^ pattern ^ sum) & kCarryBits;
  const u64 fill = carries - (carries >> 5);
  return (sum - carries) | fill;
}

// Four copies of the colour c as the guest builds them from its sign-extended halfword:
// w = c | (c << 16), then w | (w << 32), all in 64 bits.
inline u64 colour_pattern(u64 c) {
  const u64 w = c | (c << 16);
  return w | (w << 32);
}

}  // namespace vt::gen::raster
