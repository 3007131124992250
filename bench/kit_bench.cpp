// Guest cycles per host (thread CPU) second of code written with the translation kit: a register-only loop
// and a sprite-row-like copy over guest RAM, each with its service check on every turn and a
// board whose event falls due once per video frame. Both hold their registers in host locals, and
// are called as translated functions are, through their address (never inlined into the caller).
#include <benchmark/benchmark.h>

#include "bench/guest_bench.h"
#include "gen/kit.h"

namespace {

using vt::Context;
using vt::u32;
using vt::u64;

using vt::bench::FrameBoard;

// The routines' functions are called through their address, never inlined and (GCC's noipa) never
// analysed across the call; clang has no noipa, and its noinline on a function whose address the
// caller takes keeps the call as well.
#if defined(__clang__)
#define VT_BENCH_CALLED [[gnu::noinline]]
#else
#define VT_BENCH_CALLED [[gnu::noipa]]
#endif

// a0 turns of arithmetic on registers only; seven instructions per turn.
VT_ROUTINE_HOLDING(register_loop, 0x80003000, 0x80003028, v0, v1, a0, a1, t0, t1) {
  VT_BEGIN
  VT_L(80003000) addu(v0, v0, a1);
  VT_I(80003004) xor_(v1, v1, v0);
  VT_I(80003008) sll(t0, v0, 3);
  VT_I(8000300c) subu(v1, v1, t0);
  VT_I(80003010) addiu(a0, a0, -1);
  VT_BRANCH(80003014, bne(a0, zero), addiu(t1, t1, 1), VT_GOTO(80003000))
  VT_JR_RA(8000301c, nop())
  VT_END
}
VT_BENCH_CALLED void register_loop_fn(Context& ctx) { vt::kit::enter<register_loop>(ctx, 0x80003000, &register_loop_fn); }

// a0 pixels copied from a1 to a2, halfword by halfword; six instructions per pixel.
VT_ROUTINE_HOLDING(row_copy, 0x80003100, 0x80003120, t0, a0, a1, a2) {
  VT_BEGIN
  VT_L(80003100) lhu(t0, 0, a1);
  VT_I(80003104) addiu(a1, a1, 2);
  VT_I(80003108) sh(t0, 0, a2);
  VT_I(8000310c) addiu(a0, a0, -1);
  VT_BRANCH(80003110, bne(a0, zero), addiu(a2, a2, 2), VT_GOTO(80003100))
  VT_JR_RA(80003118, nop())
  VT_END
}
VT_BENCH_CALLED void row_copy_fn(Context& ctx) { vt::kit::enter<row_copy>(ctx, 0x80003100, &row_copy_fn); }

// Guest cycles per thread CPU second, and the same as a multiple of the guest board's 100 MHz.
void report(benchmark::State& state, const Context& ctx, u64 start, double began) {
  const double seconds = vt::bench::end_timed(began);
  const double rate = static_cast<double>(ctx.cycles - start) / seconds;
  state.counters["guest_cycles_per_s"] = rate;
  state.counters["x_real_time"] = rate / 100e6;
}

void BM_RegisterLoop(benchmark::State& state) {
  Context ctx;
  FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    ctx.gpr[4] = 1 << 20;
    ctx.gpr[5] = 3;
    register_loop_fn(ctx);
    benchmark::DoNotOptimize(ctx.gpr[3]);
  }
  report(state, ctx, start, began);
}
BENCHMARK(BM_RegisterLoop);

void BM_RowCopy(benchmark::State& state) {
  Context ctx;
  FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    // One 320-pixel row of the draw page, from a sprite in the 8 MiB RAM.
    for (int row = 0; row < 64; ++row) {
      ctx.gpr[4] = 320;
      ctx.gpr[5] = vt::kit::sx32(0x88200000u + 640u * row);
      ctx.gpr[6] = vt::kit::sx32(0x80030000u + 640u * row);
      row_copy_fn(ctx);
    }
    benchmark::DoNotOptimize(ctx.sram.data());
  }
  report(state, ctx, start, began);
}
BENCHMARK(BM_RowCopy);

}  // namespace

BENCHMARK_MAIN();
