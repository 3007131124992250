// Guest time: the next event of the coprocessor 0 timer and of the board, and ERET.
#include "runtime/runtime.h"

namespace vt {

void schedule(Context& ctx) {
  // The timer fires when Count reaches Compare; a Compare equal to Count is a whole wrap away.
  const u32 delta = static_cast<u32>(ctx.cop0[11]) - count_now(ctx);
  const u64 timer_cycle = ctx.cycles + (delta == 0 ? u64{1} << 33 : 2 * u64{delta});
  const u64 board_cycle = ctx.io != nullptr ? ctx.io->next_event(ctx) : ~u64{0};
  ctx.next_event_cycle = timer_cycle < board_cycle ? timer_cycle : board_cycle;
  // An enabled timer interrupt that waits (mask bit 15, IE set, EXL and ERL clear) is taken at
  // the very next service check.
  const bool timer_pending = (ctx.cop0[13] & 0x8000) != 0;
  if (timer_pending && (ctx.cop0[12] & 0x8007) == 0x8001) ctx.next_event_cycle = ctx.cycles;
}

void eret(Context& ctx) {
  ctx.cop0[12] &= ~u64{0x2};  // EXL
  schedule(ctx);
}

}  // namespace vt
