// The first words of maths_constants: the cosine and sine routines' reduction constants and the
// coefficients of their series, as the game's maths expect them.
#pragma once

#include <array>

namespace vt::synthetic {

// Two pi, pi, pi / 2, then c2, s2, c4, s4, c6, s6, c8 (1/2!, 1/3!, 1/4!, ... 1/8!).
inline constexpr std::array<float, 10> kTrigConstants = {6.2831855f, 3.1415927f, 1.5707964f, 1.0f / 2,
                                                         1.0f / 6,   1.0f / 24,  1.0f / 120, 1.0f / 720,
                                                         1.0f / 5040, 1.0f / 40320};

}  // namespace vt::synthetic
