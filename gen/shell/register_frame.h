// The register_frame of the shell's full-save routines: 30 words from sp + 0 in a 120-byte
// frame, ra first, then v0 to gp, sp as lowered and fp last (at is not kept).
#pragma once

#include "gen/guest.h"

namespace vt::gen::shell {

inline constexpr u32 kRegisterFrameBytes = 120;
inline constexpr Reg kRegisterFrame[] = {ra, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
                                         s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp};

}  // namespace vt::gen::shell
