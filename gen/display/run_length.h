// The run-length decode shared by the shell's whole-screen pictures and game mode 5's animated
// layer: runs of a count byte c and a big-endian RGB555 colour paint c + 1 pixels, row after row,
// until the last row is full (inside a run if need be; the rest is not read).
#pragma once

#include <algorithm>

#include "gen/guest.h"

namespace vt::gen::display {

// The registers and service points of one copy of the decode.
struct RunLength {
  Reg src, dst, rows, last, row_start, count, colour, low;
  u32 pixel_pc, row_pc, run_pc;  // service points: pixel loop, row end, next run
  u32 store_pc, load_pc;  // fault pcs of the pixel store and the run loads
};

// Decodes from the count byte at src on: a pixel costs 5 cycles, a run 9 more and a row end 8
// more. `step` bytes from pixel to pixel, `last_offset` from a row's first pixel to its last; a
// row ends only when a pixel lands exactly on its last position. Returns once rows reach 0.
VT_INLINE void decode_runs(kit::Cpu& cpu, const RunLength& x, u32 step, u32 last_offset) {
  // The pixels of a run before its last one and before the row's last position are turns of 5
  // cycles that store the colour, step dst, count down and check at pixel_pc; where they lie in
  // RAM they are painted at once, the registers and the clock as the turns leave them at each
  // check. Step and address even: the stores cannot fault.
  const auto paint_run_middle = [&]() VT_INLINE_LAMBDA {
    if (!kit::skips_idle_turns() || step < 2 || step % 2 != 0) return;
    const u32 at = cpu.r(x.dst);
    const u32 to_last = cpu.r(x.last) - at;
    u32 turns = cpu.r(x.count);  // the pixels after this one in the run
    if (to_last % step == 0) turns = std::min(turns, to_last / step);
    if (turns == 0 || u64{turns} * step > kDramSize) return;
    u8* const to = cpu.host_span(at, (turns - 1) * step + 2, 2);
    if (to == nullptr) return;
    const u16 colour = static_cast<u16>(cpu.r(x.colour));
    kit::run_spans(cpu, turns, 5, x.pixel_pc, [&](u32 first, u32 n) {
      if (step == 2) {
        cpu.fill<u16>(at + 2 * first, colour, n);
      } else {
        for (u32 i = first; i < first + n; ++i) vt::write_le<u16>(to + i * step, colour);
      }
      cpu.set(x.dst, at + (first + n) * step);
      cpu.set(x.count, cpu.r(x.count) - n);
    });
    cpu.check(x.pixel_pc);
  };

  cpu.set(x.count, cpu.load8(cpu.r(x.src), x.load_pc));
  for (;;) {
    cpu.set(x.colour, cpu.load8(cpu.r(x.src) + 1, x.load_pc + 8));
    cpu.set(x.low, cpu.load8(cpu.r(x.src) + 2, x.load_pc + 12));
    cpu.set(x.colour, (cpu.r(x.colour) << 8) + cpu.r(x.low));
    cpu.set(x.src, cpu.r(x.src) + 3);
    cpu.charge(5);
    for (;;) {
      paint_run_middle();
      const u32 at = cpu.r(x.dst);
      cpu.store16(at, static_cast<u16>(cpu.r(x.colour)), x.store_pc);
      cpu.set(x.dst, at + step);
      cpu.charge(3);
      if (at == cpu.r(x.last)) {
        cpu.set(x.row_start, cpu.r(x.row_start) + 640);
        cpu.move(x.dst, x.row_start);
        cpu.set(x.rows, cpu.r(x.rows) - 1);
        cpu.set(x.last, cpu.r(x.dst) + last_offset);
        cpu.charge(8);
        if (cpu.r64(x.rows) == 0) return;
        cpu.flush();
        cpu.check(x.row_pc);
      }
      const s32 left = cpu.s(x.count);
      cpu.set(x.count, static_cast<u32>(left) - 1);
      cpu.charge(2);
      if (left >= 1) {
        cpu.flush();
        cpu.check(x.pixel_pc);
        continue;
      }
      cpu.set(x.count, cpu.load8(cpu.r(x.src), x.load_pc));
      cpu.charge(4);
      cpu.flush();
      cpu.check(x.run_pc);
      break;
    }
  }
}

}  // namespace vt::gen::display
