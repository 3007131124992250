// The model of the picture decoder's 8-point inverse transform, for the tests of the transform
// itself and of the block decode that runs it over columns and rows: output k of inputs x is the
// sum of x[n] weighted by kWeights[k][n] (the cosine basis in 1/64, 23 the DC's), shifted right by 6.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/context.h"

namespace vt::harness::picture {

inline constexpr std::array<std::array<s32, 8>, 8> kWeights = {{
    {23, 32, 29, 26, 24, 16, 14, 4},
    {23, 26, 12, -6, -24, -32, -28, -16},
    {23, 16, -12, -32, -24, 4, 28, 28},
    {23, 6, -29, -16, 24, 28, -14, -32},
    {23, -6, -29, 16, 24, -28, -14, 32},
    {23, -16, -12, 32, -24, -4, 28, -28},
    {23, -26, 12, 6, -24, 32, -28, 16},
    {23, -32, 29, -26, 24, -16, 14, -4},
}};

// Output k of the transform of x.
inline s32 transform_output(const std::array<s32, 8>& x, int k) {
  s32 sum = 0;
  for (std::size_t n = 0; n < 8; ++n) sum += kWeights[static_cast<std::size_t>(k)][n] * x[n];
  return sum >> 6;
}

}  // namespace vt::harness::picture
