// The sprite renderer's tables of code addresses as the synthetic set fills them: the plain copy
// of group 0 with its run decoders and the module's own plotters and blend operators.
#pragma once

#include <array>

#include "runtime/context.h"

namespace vt::synthetic {

// draw_mode_table record 0: the plain handler and its unrolled copies for both directions.
inline constexpr std::array<u32, 3> kPlainModeRecord = {0x88010c14, 0x88010e4c, 0x8801111c};
// row_routine_table words 0, 4, 8 and 12: the SpriteRun decoders, left to right and right to
// left, unclipped and clipped.
inline constexpr std::array<u32, 4> kPlainRowRoutines = {0x88010dc4, 0x88011094, 0x88011004, 0x880112d4};
// magnify_plotter_table: integer scales 0 to 4 drawn as stored, then mirrored.
inline constexpr std::array<u32, 10> kMagnifyPlotters = {0,          0x88011be4, 0x88011c20, 0x88011c60, 0x88011ca4,
                                                         0,          0x88011cec, 0x88011d28, 0x88011d68, 0x88011dac};
// pixel_op_table words 1 to 3: the 50/50 blend, the 25 % and the 75 % source blend.
inline constexpr std::array<u32, 3> kPixelOps = {0x88010d78, 0x88010d8c, 0x88010da8};
// The common exit: a record naming it ends the draw without drawing.
inline constexpr u32 kRendererCommonExit = 0x88010d0c;

}  // namespace vt::synthetic
