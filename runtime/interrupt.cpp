// The service point: the board catches up, the timer is checked, and a pending enabled interrupt
// runs the game's interrupt handler as a nested call.
#include "runtime/memory.h"

namespace vt {

namespace {

// Where interrupt entry keeps the interrupted stack pointer: guest 0x1f0 through the page-0 alias.
constexpr u32 kSavedSpPhys = kPage0Base | 0x1f0;

// Sets Cause bit 15 when Count has passed Compare since the last check, in the half-open range
// (last_count, count] modulo 2^32.
void check_timer(Context& ctx) {
  const u32 count = count_now(ctx);
  const u32 compare = static_cast<u32>(ctx.cop0[11]);
  if (count != ctx.last_count && compare - ctx.last_count - 1 < count - ctx.last_count) {
    ctx.cop0[13] |= 0x8000;
  }
  ctx.last_count = count;
}

void enter_interrupt(Context& ctx, u32 pc) {
  ctx.cop0[14] = sx32(pc);  // EPC
  ctx.cop0[13] &= ~u64{0x7c};                                                // exception code 0
  ctx.cop0[12] = sx32(static_cast<u32>(ctx.cop0[12])) | 0x2;  // EXL
  // Save sp where the game's exception stub keeps it, then point sp at the handler's stack.
  if (u8* saved_sp = ram_pointer(ctx, kSavedSpPhys)) {
    write_le<u64>(saved_sp, ctx.gpr[29]);
  } else if (ctx.io != nullptr) {
    ctx.io->write(ctx, kSavedSpPhys, 8, ctx.gpr[29]);
  }
  ctx.gpr[29] = 0xffffffff00000000 | kInterruptHandler;
  const GuestFn interrupted_continuation = ctx.continuation;
  ctx.continuation = nullptr;
  const GuestFn handler = lookup_function(kInterruptHandler);
  if (handler == nullptr) raise_fault(ctx, Fault::Unsupported, pc, kInterruptHandler);
  handler(ctx);
  run_trampoline(ctx);
  ctx.continuation = interrupted_continuation;
}

}  // namespace

void service(Context& ctx, u32 pc) {
  if (ctx.io != nullptr && ctx.cycles >= ctx.io->next_event(ctx)) ctx.io->update(ctx);
  check_timer(ctx);
  const u32 lines = ctx.io != nullptr ? ctx.io->interrupt_lines(ctx) & 0x7c00 : 0;
  const u32 pending = (static_cast<u32>(ctx.cop0[13]) & ~0x7c00u) | lines;
  const u64 status = ctx.cop0[12];
  if ((status & 0x7) == 0x1 && (status & pending & 0xff00) != 0) enter_interrupt(ctx, pc);
  schedule(ctx);
}

}  // namespace vt
