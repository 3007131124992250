/*
 * A small guest program for the runtime tests, with the function tables that make its addresses
 * known to the runtime. Each function opens with a FrameGuard for its own address; those that
 * model timed code also service a due event on entry and add their cycles. Control passes on by a
 * direct call, by a continuation for the trampoline to run, or by an exception. What ran is noted
 * in the global record, which a test must reset before it relies on the counts.
 */
#include "tests/runtime/guest.h"

#include <cstring>

namespace guest {

Record record;

void reset() { record = Record{}; }

namespace {

// An event at exactly the current cycle is already due.
bool due(const Context& ctx) { return ctx.cycles >= ctx.next_event_cycle; }

// The step through s32 is what copies bit 31 upward: 0x8800040c becomes 0xffffffff8800040c, where
// a direct cast to u64 would leave zeros on top.
u64 sext(u32 value) { return static_cast<u64>(static_cast<vt::s64>(static_cast<vt::s32>(value))); }

}  // namespace

void func_88000000(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000000);
  if (due(ctx)) vt::service(ctx, 0x88000000);
  ctx.cycles += 2;
}

void func_88000100(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000100);
  if (due(ctx)) vt::service(ctx, 0x88000100);
  ctx.gpr[v0] = 1;
  ctx.cycles += 2;
  // A tail jump: the target runs after this function has returned, so a chain of jumps does not
  // deepen the host stack.
  ctx.continuation = func_88000200;
}

void func_88000200(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000200);
  if (due(ctx)) vt::service(ctx, 0x88000200);
  record.helper_runs += 1;
  ctx.gpr[v0] += 0x10;
  ctx.cycles += 3;
}

void func_88000300(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000300);
  if (due(ctx)) vt::service(ctx, 0x88000300);
  // Read before the second poll, so whatever the poll does to a0 cannot change where the jump
  // goes.
  const u32 target = static_cast<u32>(ctx.gpr[a0]);
  ctx.cycles += 2;
  if (due(ctx)) vt::service(ctx, 0x88000300);
  vt::tail_indirect(ctx, target, 0x88000300);
}

void func_88000400(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000400);
  if (due(ctx)) vt::service(ctx, 0x88000400);
  ctx.gpr[ra] = sext(0x8800040c);
  ctx.cycles += 3;
  func_88000200(ctx);
  // A called function may end in a tail jump; the caller must run that chain before its own next
  // instruction.
  vt::run_trampoline(ctx);
  // sw v0, 0(t0) with t0 = 0x1000: outside every segment.
  ctx.gpr[t0] = 0x1000;
  vt::store<u32>(ctx, static_cast<u32>(ctx.gpr[t0]), static_cast<u32>(ctx.gpr[v0]), 0x88000414);
  ctx.cycles += 2;
}

// Recurses a0 + 1 frames deep to use up host stack, and each frame adds 1 to v0: a0 = 3 adds 4.
// The read after the call and the volatile array keep every frame alive until its callee returns.
void func_88000500(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000500);
  // A frame of the size that large translated functions keep.
  volatile vt::u8 locals[2048];
  const u64 slot = ctx.gpr[a0] % sizeof locals;
  locals[slot] = 1;
  if (ctx.gpr[a0] != 0) {
    ctx.gpr[a0] -= 1;
    func_88000500(ctx);
  }
  ctx.gpr[v0] += locals[slot];
}

void func_88000600(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000600);
  record.resumed_caller += 1;
}

// Leaves by an exception after a completed call, so the guard is released by unwinding and not by
// a normal return.
void func_88000700(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88000700);
  func_88000200(ctx);
  throw vt::LoadStateRequest{};
}

// Counts a0 down to zero in 3 cycles a turn plus 3 outside the loop: a0 = 3 takes 12. The test
// comes after the decrement, so a0 = 0 wraps and runs 2^32 turns.
void func_88001000(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x88001000);
  if (due(ctx)) vt::service(ctx, 0x88001000);
  ctx.cycles += 1;  // 0x88001000: nop
  for (;;) {
    // L_88001004: addiu a0, a0, -1; bnez a0, L_88001004; nop
    ctx.gpr[a0] = sext(static_cast<u32>(ctx.gpr[a0]) - 1);
    const bool again = ctx.gpr[a0] != 0;
    ctx.cycles += 3;
    if (!again) break;
    // Polling on the backward branch lets events in during a long loop; the last turn leaves
    // without a poll.
    if (due(ctx)) vt::service(ctx, 0x88001008);
  }
  ctx.cycles += 2;  // jr ra; nop
}

void func_880266c8(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x880266c8);
  if (due(ctx)) vt::service(ctx, 0x880266c8);
  record.handler_runs += 1;
  // Braced initialisers are evaluated left to right, and the snapshot must precede the Compare
  // write below, which clears the pending timer bit that Cause still shows here.
  record.visit = HandlerVisit{ctx.cycles,
                              ctx.cop0[14],
                              ctx.cop0[12],
                              vt::mfc0(ctx, 13, 0x880266cc),
                              ctx.gpr[sp],
                              vt::load<u64>(ctx, 0x1f0, 0x880266d0),
                              ctx.continuation,
                              ctx.depth};
  // Acknowledge the timer by moving Compare far ahead, then fall through to the exit.
  ctx.gpr[k0] = 0x6b30;
  ctx.cycles += 4;
  // The cycles are added first, so Count is current. At two cycles a count, the next timer event
  // lies 0x80000000 cycles away.
  vt::mtc0(ctx, 11, vt::count_now(ctx) + 0x40000000, 0x880266d8);
  ctx.continuation = func_880266f0;
}

void func_880266f0(Context& ctx) {
  vt::FrameGuard guard(ctx, 0x880266f0);
  if (due(ctx)) vt::service(ctx, 0x880266f0);
  // The word at 0x1f0 is the stack pointer to go back to; it has to be loaded before eret ends the
  // exception.
  ctx.gpr[sp] = vt::load<u64>(ctx, 0x1f0, 0x880266f0);
  ctx.cycles += 2;
  vt::eret(ctx);
}

void func_bfc00000(Context& ctx) {
  vt::FrameGuard guard(ctx, 0xbfc00000);
  ctx.gpr[v0] = 0xb007;
}

void func_bfc00dec(Context& ctx) { vt::FrameGuard guard(ctx, 0xbfc00dec); }

}  // namespace guest

namespace vt {

// Keep the entries in ascending address order, each with the function's exact start, and add a new
// function here as well or lookups will not find it.
constexpr FuncEntry kFunctionTable[] = {
    {0x88000000, guest::func_88000000}, {0x88000100, guest::func_88000100},
    {0x88000200, guest::func_88000200}, {0x88000300, guest::func_88000300},
    {0x88000400, guest::func_88000400}, {0x88000500, guest::func_88000500},
    {0x88000600, guest::func_88000600}, {0x88000700, guest::func_88000700},
    {0x88001000, guest::func_88001000}, {0x880266c8, guest::func_880266c8},
    {0x880266f0, guest::func_880266f0},
};
// A const at namespace scope has internal linkage unless the header has declared it extern, so the
// tests depend on that declaration to reach these names.
const std::size_t kFunctionTableSize = std::size(kFunctionTable);
static_assert(is_function_table(kFunctionTable, std::size(kFunctionTable)));

// Lookups use these entries only after set_boot_function_table has been given the table; the
// addresses are in the uncached 0xbfc00000 form.
constexpr FuncEntry kBootFunctionTable[] = {
    {0xbfc00000, guest::func_bfc00000},
    {0xbfc00dec, guest::func_bfc00dec},
};
const std::size_t kBootFunctionTableSize = std::size(kBootFunctionTable);
static_assert(is_function_table(kBootFunctionTable, std::size(kBootFunctionTable)));

}  // namespace vt
