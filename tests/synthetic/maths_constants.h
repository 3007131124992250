// The first words of maths_constants: the cosine and sine routines' reduction constants and the
// coefficients of their series, as the game's maths expect them.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

#include "runtime/context.h"

namespace vt::synthetic {

// Two pi, pi, pi / 2, then c2, s2, c4, s4, c6, s6, c8 (1/2!, 1/3!, 1/4!, ... 1/8!).
inline constexpr std::array<float, 10> kTrigConstants = {6.2831855f, 3.1415927f, 1.5707964f, 1.0f / 2,
                                                         1.0f / 6,   1.0f / 24,  1.0f / 120, 1.0f / 720,
                                                         1.0f / 5040, 1.0f / 40320};

// The distance routine's constants: the length of the direction it gives (256, so that a push of
// the fighters' overlap shifted right by 8 corrects it whole) and the distance below which it gives
// none (one pixel, in position units).
inline constexpr float kDirectionLength = 256.0f;
inline constexpr float kMinDistanceValue = 256.0f;

// The view transform's constants: 16.16 fields (and the records' coordinates) to world units, the
// screen centre in 16.16 pixels, the projection limit and the near depth.
inline constexpr float kFixedScaleValue = 1.0f / 65536;
inline constexpr float kCentreBiasXValue = 160.0f * 65536;
inline constexpr float kCentreBiasYValue = 120.0f * 65536;
inline constexpr float kProjectionLimitValue = 1.0e9f;
inline constexpr float kNearDepthValue = 1.0f / 256;

// The camera's tangent table: entry i is the tangent of i + 0.5 degrees in 16.16.
inline u32 camera_tangent(u32 i) {
  return static_cast<u32>(std::lround(std::tan((i + 0.5) * std::numbers::pi / 180.0) * 65536.0));
}

}  // namespace vt::synthetic
