// Pieces shared by the polygon rasteriser families: the register frame of their entries (register
// n at 4n, ra at 0, the lowered sp at 0x74), the outcodes of the trivial rejection and the page
// address of a row.
#pragma once

#include <utility>

#include "gen/guest.h"

namespace vt::gen::raster {

using R = kit::Cpu;

// v0 to fp at their offsets of the frame at sp; k1 too unless the entry stored it first.
inline void store_registers(kit::Cpu& cpu, bool with_k1) {
  cpu.sw(R::v0, 0x08, R::sp);
  cpu.sw(R::v1, 0x0c, R::sp);
  cpu.sw(R::a0, 0x10, R::sp);
  cpu.sw(R::a1, 0x14, R::sp);
  cpu.sw(R::a2, 0x18, R::sp);
  cpu.sw(R::a3, 0x1c, R::sp);
  cpu.sw(R::t0, 0x20, R::sp);
  cpu.sw(R::t1, 0x24, R::sp);
  cpu.sw(R::t2, 0x28, R::sp);
  cpu.sw(R::t3, 0x2c, R::sp);
  cpu.sw(R::t4, 0x30, R::sp);
  cpu.sw(R::t5, 0x34, R::sp);
  cpu.sw(R::t6, 0x38, R::sp);
  cpu.sw(R::t7, 0x3c, R::sp);
  cpu.sw(R::s0, 0x40, R::sp);
  cpu.sw(R::s1, 0x44, R::sp);
  cpu.sw(R::s2, 0x48, R::sp);
  cpu.sw(R::s3, 0x4c, R::sp);
  cpu.sw(R::s4, 0x50, R::sp);
  cpu.sw(R::s5, 0x54, R::sp);
  cpu.sw(R::s6, 0x58, R::sp);
  cpu.sw(R::s7, 0x5c, R::sp);
  cpu.sw(R::t8, 0x60, R::sp);
  cpu.sw(R::t9, 0x64, R::sp);
  cpu.sw(R::k0, 0x68, R::sp);
  if (with_k1) cpu.sw(R::k1, 0x6c, R::sp);
  cpu.sw(R::gp, 0x70, R::sp);
  cpu.sw(R::sp, 0x74, R::sp);
  cpu.sw(R::fp, 0x78, R::sp);
}

// Every register back from the frame with 32-bit loads (sp from its own slot, then fp), sp raised
// by the frame's size as the routine returns: 33 cycles.
inline kit::Exit restore_and_return(kit::Cpu& cpu, u32 pc, s32 frame) {
  cpu.at_pc(pc);
  cpu.lw(R::ra, 0, R::sp);
  cpu.lw(R::at, 0x04, R::sp);
  cpu.lw(R::v0, 0x08, R::sp);
  cpu.lw(R::v1, 0x0c, R::sp);
  cpu.lw(R::a0, 0x10, R::sp);
  cpu.lw(R::a1, 0x14, R::sp);
  cpu.lw(R::a2, 0x18, R::sp);
  cpu.lw(R::a3, 0x1c, R::sp);
  cpu.lw(R::t0, 0x20, R::sp);
  cpu.lw(R::t1, 0x24, R::sp);
  cpu.lw(R::t2, 0x28, R::sp);
  cpu.lw(R::t3, 0x2c, R::sp);
  cpu.lw(R::t4, 0x30, R::sp);
  cpu.lw(R::t5, 0x34, R::sp);
  cpu.lw(R::t6, 0x38, R::sp);
  cpu.lw(R::t7, 0x3c, R::sp);
  cpu.lw(R::s0, 0x40, R::sp);
  cpu.lw(R::s1, 0x44, R::sp);
  cpu.lw(R::s2, 0x48, R::sp);
  cpu.lw(R::s3, 0x4c, R::sp);
  cpu.lw(R::s4, 0x50, R::sp);
  cpu.lw(R::s5, 0x54, R::sp);
  cpu.lw(R::s6, 0x58, R::sp);
  cpu.lw(R::s7, 0x5c, R::sp);
  cpu.lw(R::t8, 0x60, R::sp);
  cpu.lw(R::t9, 0x64, R::sp);
  cpu.lw(R::k0, 0x68, R::sp);
  cpu.lw(R::k1, 0x6c, R::sp);
  cpu.lw(R::gp, 0x70, R::sp);
  cpu.lw(R::sp, 0x74, R::sp);
  cpu.lw(R::fp, 0x78, R::sp);
  cpu.set(R::sp, cpu.r(R::sp) + static_cast<u32>(frame));
  cpu.charge(33);
  return cpu.ret();
}

// The outcodes of the vertices (a0, a1), (a2, a3), (t0, t1): 8 x < 0, else 4 x >= 320; 2 y < 0,
// else 1 y >= 240; each part 4, 5 or 6 cycles (negative, inside, beyond). The AND of the three:
// not 0 when all lie beyond one edge.
inline u32 common_outcode(kit::Cpu& cpu) {
  auto code = [&cpu](R::Reg c, s64 limit, u32 below, u32 beyond) {
    const s64 v = cpu.s64_(c);
    if (v < 0) {
      cpu.charge(4);
      return below;
    }
    if (v >= limit) {
      cpu.charge(6);
      return beyond;
    }
    cpu.charge(5);
    return 0u;
  };
  u32 all = 15;
  for (const auto& [x, y] : {std::pair{R::a0, R::a1}, std::pair{R::a2, R::a3}, std::pair{R::t0, R::t1}}) {
    const u32 cx = code(x, 320, 8, 4);
    all &= cx | code(y, 240, 2, 1);
  }
  return all;
}

// v1 := v0 + 640 * a1, the page address of row a1, by shifts through two scratch registers.
inline void row_address(kit::Cpu& cpu, R::Reg scratch1, R::Reg scratch2) {
  cpu.sll(scratch1, R::a1, 7);
  cpu.sll(scratch2, R::a1, 9);
  cpu.addu(scratch1, scratch1, scratch2);
  cpu.addu(R::v1, R::v0, scratch1);
}

// dst := ((a - b) << Shift) / d by the guest division (the quotient from LO), through `scratch`.
template <u32 Shift>
inline void scaled_quotient(kit::Cpu& cpu, R::Reg dst, R::Reg a, R::Reg b, R::Reg d, R::Reg scratch) {
  cpu.subu(scratch, a, b);
  cpu.sll(scratch, scratch, Shift);
  cpu.div(scratch, d);
  cpu.mflo(dst);
}

// A walker's call of the span routine whose address the word `member_word` holds, by jalr at
// `jalr_pc` through t9; false when the guest did not come back.
inline bool span_call(kit::Cpu& cpu, u32 member_word, u32 jalr_pc) {
  cpu.set(R::t9, cpu.load32(member_word));
  cpu.link(R::ra, jalr_pc + 8);
  return cpu.call_indirect(cpu.r(R::t9), jalr_pc, jalr_pc + 8);
}

}  // namespace vt::gen::raster
