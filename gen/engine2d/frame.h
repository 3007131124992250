// The register save frame of the 2-D engine's drawing routines and the epilogue that ends them.
//
// A drawing routine lowers sp by 120 and stores the low word of every register it may change in
// a register_save_frame; it ends in a copy of one 32-instruction epilogue that reloads them all
// and returns to the saved ra. The epilogue lives at several guest addresses (the shared one at
// 0x8802524c, the picture bodies' four copies, the image blitter's twin at 0x88022acc), so its
// lines are written once here, as a macro of lines that takes the copy's first pc.
#pragma once

#include <iterator>

#include "gen/guest.h"

namespace vt::gen::engine2d {

// register_save_frame: every general register but zero and at, the word at 4 k holding the low
// 32 bits of kFrameOrder[k] (ra at +0, then v0 to fp at +4 to +116); the word at +112 holds the
// frame's own address (sp after the decrement). The 3D scene's routines keep the same frame.
inline constexpr u32 kFrameSize = 120;
inline constexpr Reg kFrameOrder[30] = {
    ra, v0, v1, a0, a1, a2,
    a3, t0, t1, t2, t3, t4,
    t5, t6, t7, s0, s1, s2,
    s3, s4, s5, s6, s7, t8,
    t9, k0, k1, gp, sp, fp,
};
static_assert(std::size(kFrameOrder) * 4 == kFrameSize);

// The offset of register x's word in the frame.
constexpr u32 frame_slot(Reg x) { return x == ra ? 0 : 4 * (static_cast<u32>(x) - 1); }
static_assert(frame_slot(v0) == 4 && frame_slot(fp) == 116 && kFrameOrder[frame_slot(t5) / 4] == t5);

}  // namespace vt::gen::engine2d

// The epilogue copy whose first instruction is at `hex`: 28 loads from the frame at sp, then sp
// from +112, fp from +116 of the new sp, and the return to ra that removes the frame in its slot.
// 32 instructions; the copy's first line carries the label L_<hex>.
#define VT_E2D_EPILOGUE(hex)                                    \
  VT_LABEL(hex)                                                 \
  VT_I_AT(VT_PC(hex) + 0) lw(ra, 0, sp);                        \
  VT_I_AT(VT_PC(hex) + 4) lw(v0, 4, sp);                        \
  VT_I_AT(VT_PC(hex) + 8) lw(v1, 8, sp);                        \
  VT_I_AT(VT_PC(hex) + 12) lw(a0, 12, sp);                      \
  VT_I_AT(VT_PC(hex) + 16) lw(a1, 16, sp);                      \
  VT_I_AT(VT_PC(hex) + 20) lw(a2, 20, sp);                      \
  VT_I_AT(VT_PC(hex) + 24) lw(a3, 24, sp);                      \
  VT_I_AT(VT_PC(hex) + 28) lw(t0, 28, sp);                      \
  VT_I_AT(VT_PC(hex) + 32) lw(t1, 32, sp);                      \
  VT_I_AT(VT_PC(hex) + 36) lw(t2, 36, sp);                      \
  VT_I_AT(VT_PC(hex) + 40) lw(t3, 40, sp);                      \
  VT_I_AT(VT_PC(hex) + 44) lw(t4, 44, sp);                      \
  VT_I_AT(VT_PC(hex) + 48) lw(t5, 48, sp);                      \
  VT_I_AT(VT_PC(hex) + 52) lw(t6, 52, sp);                      \
  VT_I_AT(VT_PC(hex) + 56) lw(t7, 56, sp);                      \
  VT_I_AT(VT_PC(hex) + 60) lw(s0, 60, sp);                      \
  VT_I_AT(VT_PC(hex) + 64) lw(s1, 64, sp);                      \
  VT_I_AT(VT_PC(hex) + 68) lw(s2, 68, sp);                      \
  VT_I_AT(VT_PC(hex) + 72) lw(s3, 72, sp);                      \
  VT_I_AT(VT_PC(hex) + 76) lw(s4, 76, sp);                      \
  VT_I_AT(VT_PC(hex) + 80) lw(s5, 80, sp);                      \
  VT_I_AT(VT_PC(hex) + 84) lw(s6, 84, sp);                      \
  VT_I_AT(VT_PC(hex) + 88) lw(s7, 88, sp);                      \
  VT_I_AT(VT_PC(hex) + 92) lw(t8, 92, sp);                      \
  VT_I_AT(VT_PC(hex) + 96) lw(t9, 96, sp);                      \
  VT_I_AT(VT_PC(hex) + 100) lw(k0, 100, sp);                    \
  VT_I_AT(VT_PC(hex) + 104) lw(k1, 104, sp);                    \
  VT_I_AT(VT_PC(hex) + 108) lw(gp, 108, sp);                    \
  VT_I_AT(VT_PC(hex) + 112) lw(sp, 112, sp);                    \
  VT_I_AT(VT_PC(hex) + 116) lw(fp, 116, sp);                    \
  VT_JR_RA_AT(VT_PC(hex) + 120, addiu(sp, sp, 120))
