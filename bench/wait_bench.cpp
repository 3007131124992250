// Guest cycles per host (thread CPU) second of the two waits that pace the game's screens, each
// with the real board's video timing: the vertical-blank wait called once a frame (it spends
// nearly the whole frame polling Cause), and the picture-stream player's stopwatch wait of one
// 30 Hz frame on Count. The polls that would find nothing new are added at once, so both run at
// many thousand times the guest's real time.
#include <benchmark/benchmark.h>

#include "bench/guest_bench.h"
#include "board/board.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "gen/vars/shell.h"
#include "tests/common/guest_memory.h"

namespace {

using vt::Context;
using vt::u32;
using vt::u64;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x8802bb9c;

void BM_VblankWait(benchmark::State& state) {
  Context ctx;
  vt::VorthBoard board({}, {});
  ctx.io = &board;
  board.set_cycles_to_vblank(0);
  vt::schedule(ctx);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    ctx.gpr[29] = vt::kit::sx32(kStack);
    ctx.gpr[31] = vt::kit::sx32(kCallerRa);
    if (!vt::bench::run_guest(state, ctx, &vt::gen::func_88012614)) return;
  }
  vt::bench::report_rate(state, ctx.cycles - start, vt::bench::end_timed(began));
}
BENCHMARK(BM_VblankWait);

void BM_StopwatchWait(benchmark::State& state) {
  Context ctx;
  vt::VorthBoard board({}, {});
  ctx.io = &board;
  board.set_cycles_to_vblank(0);
  vt::schedule(ctx);
  constexpr u32 kPeriod = 1'666'666;  // Count ticks of a 30 Hz frame
  vt::test::guest_write<u32>(ctx, vt::gen::kStopwatchPeriod, kPeriod);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    vt::test::guest_write<u32>(ctx, vt::gen::kStopwatchStart, vt::count_now(ctx));
    ctx.gpr[31] = vt::kit::sx32(kCallerRa);
    if (!vt::bench::run_guest(state, ctx, &vt::gen::func_88029f84)) return;
  }
  vt::bench::report_rate(state, ctx.cycles - start, vt::bench::end_timed(began));
}
BENCHMARK(BM_StopwatchWait);

}  // namespace

BENCHMARK_MAIN();
