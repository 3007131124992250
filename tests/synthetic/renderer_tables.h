// The sprite renderer's tables of code addresses as the synthetic set fills them: a record of
// draw_mode_table for every group and scale class with its row_routine_table words, and the
// module's own plotters and blend operators.
#pragma once

#include <array>

#include "runtime/context.h"

namespace vt::synthetic {

// A draw_mode_table record (handler, s7 drawn as stored, s7 mirrored) and its four
// row_routine_table words (plain, mirrored, clipped, clipped and mirrored).
struct DrawModeRecord {
  u32 handler;
  u32 word1;
  u32 word2;
  std::array<u32, 4> rows;
};

// Records 0 to 11: groups 0 (plain copies), 48 (darkening), 96 (shaded) and 144 (the 50/50
// blend), each unscaled, x-magnified and x-reduced.
inline constexpr std::array<DrawModeRecord, 12> kDrawModeRecords = {{
    {0x88010c14, 0x88010e4c, 0x8801111c, {0x88010dc4, 0x88011094, 0x88011004, 0x880112d4}},
    {0x88010c6c, 0x88011b80, 0x88011b80, {0x88011b2c, 0x88011b2c, 0x88011e04, 0x88011f2c}},
    {0x88010ca8, 0, 0, {0x880120a4, 0x880120a4, 0x88012198, 0x880122b0}},
    {0x88010c2c, 0x88011480, 0x880114ac, {0x88011598, 0x880116dc, 0x8801153c, 0x880114dc}},
    {0x88010c2c, 0x8801146c, 0x88011498, {0x88011580, 0x880116c4, 0x88011524, 0x880114c4}},
    {0x88010c2c, 0x8801146c, 0x88011498, {0x88011580, 0x880116c4, 0x88011524, 0x880114c4}},
    {0x88010cbc, 0x88011890, 0x88011994, {0x88011918, 0x88011a24, 0x880118c0, 0x880119c4}},
    {0x88010cbc, 0x8801187c, 0x88011980, {0x88011918, 0x88011a24, 0x880118c0, 0x880119c4}},
    {0x88010cbc, 0x8801187c, 0x88011980, {0x88011918, 0x88011a24, 0x880118c0, 0x880119c4}},
    {0x88010d00, 0, 0, {0x88012440, 0x8801242c, 0x88012440, 0x8801242c}},
    {0x88010d00, 0, 0, {0x88012440, 0x8801242c, 0x88012440, 0x8801242c}},
    {0x88010d00, 0, 0, {0x88012440, 0x8801242c, 0x88012440, 0x8801242c}},
}};

// draw_mode_table record 0: the plain handler and its unrolled copies for both directions.
inline constexpr std::array<u32, 3> kPlainModeRecord = {kDrawModeRecords[0].handler, kDrawModeRecords[0].word1,
                                                        kDrawModeRecords[0].word2};
// row_routine_table words 0, 4, 8 and 12: the SpriteRun decoders, left to right and right to
// left, unclipped and clipped.
inline constexpr std::array<u32, 4> kPlainRowRoutines = kDrawModeRecords[0].rows;
// magnify_plotter_table: integer scales 0 to 4 drawn as stored, then mirrored.
inline constexpr std::array<u32, 10> kMagnifyPlotters = {0,          0x88011be4, 0x88011c20, 0x88011c60, 0x88011ca4,
                                                         0,          0x88011cec, 0x88011d28, 0x88011d68, 0x88011dac};
// pixel_op_table words 1 to 3: the 50/50 blend, the 25 % and the 75 % source blend.
inline constexpr std::array<u32, 3> kPixelOps = {0x88010d78, 0x88010d8c, 0x88010da8};
// The common exit: a record naming it ends the draw without drawing.
inline constexpr u32 kRendererCommonExit = 0x88010d0c;

}  // namespace vt::synthetic
