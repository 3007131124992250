// Eight guest halfwords side by side in a host vector, one a lane (GCC's and clang's vector
// types, so the same source builds for every target): their little-endian loads and stores from
// host bytes of a RAM, and the sum of their lanes.
#pragma once

#include <bit>
#include <cstring>

#include "gen/guest.h"

namespace vt::gen {

using Halfwords = u16 __attribute__((vector_size(16)));
using SignedHalfwords = s16 __attribute__((vector_size(16)));

// The eight halfwords at `at`, as the guest's loads read them.
VT_INLINE Halfwords load_halfwords(const u8* at) {
  Halfwords v;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = static_cast<Halfwords>(v << 8 | v >> 8);
  return v;
}
// The eight halfwords stored at `at`, as the guest's stores leave them.
VT_INLINE void store_halfwords(u8* at, Halfwords v) {
  if constexpr (std::endian::native == std::endian::big) v = static_cast<Halfwords>(v << 8 | v >> 8);
  std::memcpy(at, &v, sizeof v);
}

// The sum of the eight lanes, kept to 16 bits.
VT_INLINE u32 sum_of_lanes(Halfwords v) {
  v += __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
  v += __builtin_shufflevector(v, v, 2, 3, 0, 1, 4, 5, 6, 7);
  v += __builtin_shufflevector(v, v, 1, 0, 2, 3, 4, 5, 6, 7);
  return v[0];
}

}  // namespace vt::gen
