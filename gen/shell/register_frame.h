// The register_frame of the shell's full-save routines: 30 words from sp + 0 in a 120-byte
// frame, ra first, then v0 to gp, sp as lowered and fp last (at is not kept).
#pragma once

#include "gen/shell/frame.h"

namespace vt::gen::shell {

inline constexpr u32 kRegisterFrameBytes = 120;

inline void save_register_frame(kit::Cpu& cpu) {
  using R = kit::Cpu;
  push(cpu, kRegisterFrameBytes,
       {R::ra, R::v0, R::v1, R::a0, R::a1, R::a2, R::a3, R::t0, R::t1, R::t2, R::t3, R::t4, R::t5, R::t6, R::t7,
        R::s0, R::s1, R::s2, R::s3, R::s4, R::s5, R::s6, R::s7, R::t8, R::t9, R::k0, R::k1, R::gp, R::sp, R::fp});
}

inline void restore_register_frame(kit::Cpu& cpu) {
  using R = kit::Cpu;
  pop(cpu, kRegisterFrameBytes,
      {R::ra, R::v0, R::v1, R::a0, R::a1, R::a2, R::a3, R::t0, R::t1, R::t2, R::t3, R::t4, R::t5, R::t6, R::t7,
       R::s0, R::s1, R::s2, R::s3, R::s4, R::s5, R::s6, R::s7, R::t8, R::t9, R::k0, R::k1, R::gp, R::sp, R::fp});
}

}  // namespace vt::gen::shell
