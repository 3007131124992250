// Pieces shared by the polygon rasteriser families: the register frame of their entries (register
// n at 4n, ra at 0, the lowered sp at 0x74), the outcodes of the trivial rejection and the page
// address of a row.
#pragma once

#include <utility>

#include "gen/guest.h"
#include "gen/raster/host.h"

namespace vt::gen::raster {

using R = kit::Cpu;

// v0 to fp at their offsets of the frame at sp; k1 too unless the entry stored it first. A frame
// wholly in one RAM is written through its host bytes, any other store by store.
inline void store_registers(kit::Cpu& cpu, bool with_k1) {
  if (u8* frame = ram_run(cpu.ctx, cpu.r(R::sp) + 0x08, 0x74, 4)) {
    u32 words[R::ra - R::v0];
    for (u32 i = 0; i < R::ra - R::v0; ++i) words[i] = static_cast<u32>(cpu.ctx.gpr[R::v0 + i]);
    if (!with_k1) words[R::k1 - R::v0] = read_le<u32>(frame + 4 * (R::k1 - R::v0));
    for (u32 i = 0; i < R::ra - R::v0; ++i) write_le<u32>(frame + 4 * i, words[i]);
    return;
  }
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

// The entry block of a family that stores a span-routine pair: sp lowered by `frame`, k1 and at
// saved first, the pair's two addresses passed through k1 into `first_word` and `second_word`
// (the second in the jump's delay slot), ra and v0..fp into the frame; 41 cycles.
inline void pair_prologue(kit::Cpu& cpu, u32 entry, s32 frame, u32 first_word, u32 second_word, u32 first,
                          u32 second) {
  cpu.set(R::sp, cpu.r(R::sp) - static_cast<u32>(frame));
  cpu.at_pc(entry + 4);
  cpu.sw(R::k1, 0x6c, R::sp);
  cpu.sw(R::at, 4, R::sp);
  cpu.set(R::k1, first);
  cpu.lui(R::at, 0x8803);
  cpu.store32(first_word, cpu.r(R::k1));
  cpu.set(R::k1, second);
  cpu.sw(R::ra, 0, R::sp);
  store_registers(cpu, false);
  cpu.store32(second_word, cpu.r(R::k1));
  cpu.charge(41);
}

// Every register back from the frame with 32-bit loads (sp from its own slot, then fp), sp raised
// by the frame's size as the routine returns: 33 cycles. A frame wholly in one RAM is read
// through its host bytes.
inline kit::Exit restore_and_return(kit::Cpu& cpu, u32 pc, s32 frame) {
  cpu.at_pc(pc);
  if (const u8* saved = ram_run(cpu.ctx, cpu.r(R::sp), 0x78, 4)) {
    // ra, at, v0..gp and sp through the frame's host bytes; fp then from the loaded sp's frame.
    cpu.set(R::ra, read_le<u32>(saved));
    for (u32 reg = R::at; reg <= R::sp; ++reg) cpu.set(static_cast<R::Reg>(reg), read_le<u32>(saved + 4 * reg));
  } else {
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
  }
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
// `jalr_pc` through `via`; false when the guest did not come back.
inline bool span_call(kit::Cpu& cpu, u32 member_word, u32 jalr_pc, R::Reg via = R::t9) {
  cpu.set(via, cpu.load32(member_word));
  cpu.link(R::ra, jalr_pc + 8);
  return cpu.call_indirect(cpu.r(via), jalr_pc, jalr_pc + 8);
}

// A walker's jr ra: on at the return point that ra names (the two that branch to the restore
// cost 2 cycles, the restore itself none), else an ordinary return; `restore` runs the restore.
template <class Restore>
kit::Exit after_walker(kit::Cpu& cpu, bool came_back, u32 branch1, u32 branch2, u32 restore_pc, Restore restore) {
  if (!came_back) return cpu.in_turn();
  const u32 target = cpu.r(R::ra);
  if (target == branch1 || target == branch2) {
    cpu.charge(2);
    return restore();
  }
  if (target == restore_pc) return restore();
  return cpu.ret_to(target);
}

// The start of a span routine: sp lowered by `frame` and ra stored (the instruction after the
// entry), a3 := min(a3, 239) + 1; 8 cycles, 9 when clamped. True when a1 is below a3.
inline bool span_rows_begin(kit::Cpu& cpu, u32 entry, s32 frame) {
  cpu.set(R::sp, cpu.r(R::sp) - static_cast<u32>(frame));
  cpu.at_pc(entry + 4);
  cpu.sw(R::ra, 0, R::sp);
  if (cpu.s64_(R::a3) >= 240) {
    cpu.set(R::a3, 239);
    cpu.charge(1);
  }
  cpu.addiu(R::a3, R::a3, 1);
  cpu.charge(8);
  return cpu.s64_(R::a1) < cpu.s64_(R::a3);
}

// The end of a span routine (and of a walker's call): ra reloaded, sp raised; 4 cycles.
inline void pop_ra(kit::Cpu& cpu, u32 pc, s32 frame) {
  cpu.at_pc(pc);
  cpu.lw(R::ra, 0, R::sp);
  cpu.set(R::sp, cpu.r(R::sp) + static_cast<u32>(frame));
  cpu.charge(4);
}

// The extent of a triangle whose three vertices lie on one row, x1 <= x2: a0 := min(x1, x3),
// a2 := max(x2, x3) (6 cycles, +1 for each end x3 replaces); then the row tests (2 cycles, 3
// more), leaving by the backward jump to the restore at `above_pc` or `below_pc` with its service
// check. True when the row y1 lies on the page.
inline bool one_row_extent(kit::Cpu& cpu, u32 above_pc, u32 below_pc) {
  cpu.charge(6);
  if (cpu.s64_(R::t0) < cpu.s64_(R::a0)) {
    cpu.move(R::a0, R::t0);
    cpu.charge(1);
  }
  if (cpu.s64_(R::a2) < cpu.s64_(R::t0)) {
    cpu.move(R::a2, R::t0);
    cpu.charge(1);
  }
  cpu.charge(2);
  if (cpu.s64_(R::a1) < 0) {
    cpu.flush();
    cpu.check(above_pc);
    return false;
  }
  cpu.charge(3);
  if (cpu.s64_(R::a1) >= 240) {
    cpu.flush();
    cpu.check(below_pc);
    return false;
  }
  return true;
}

// The row loop of a span routine (ra kept in a 4-byte frame): rows a1..min(a3, 239), each above
// the screen stepped for 2 cycles, any other drawn by `row`; `step` advances to the next row and
// charges it; the loop's back-edge at `row_close` checks for service.
template <class Row, class Step>
kit::Exit span_rows(kit::Cpu& cpu, u32 entry, u32 row_close, Row row, Step step) {
  if (span_rows_begin(cpu, entry, 4)) {
    for (;;) {
      if (cpu.s64_(R::a1) < 0) {
        cpu.charge(2);
      } else {
        row();
      }
      step();
      cpu.flush();
      if (cpu.r64(R::a1) == cpu.r64(R::a3)) break;
      cpu.check(row_close);
    }
  }
  pop_ra(cpu, row_close + 8, 4);
  return cpu.ret();
}


}  // namespace vt::gen::raster
