// Guest cycles per host (thread CPU) second of two test-mode screens that the front-end paces to
// guest time: the report screen's wait of 25,000,000 switch-word reads (four instructions each,
// the page clears and an empty print around it), and one chunk of the disk test (1,982 sectors
// read through the IDE data port of the real board, then their store checksum). Goal: at least
// 10 times the guest's real time (1e9 guest cycles per second).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/guest_bench.h"
#include "board/board.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "gen/vars/testmode.h"

namespace {

using vt::Context;
using vt::u32;
using vt::u64;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x8800ce00;
constexpr u32 kEmptyText = 0x88200000;

bool run(benchmark::State& state, Context& ctx, vt::GuestFn fn) {
  ctx.gpr[29] = vt::kit::sx32(kStack);
  ctx.gpr[31] = vt::kit::sx32(kCallerRa);
  try {
    fn(ctx);
    vt::kit::trampoline(ctx);
  } catch (const vt::GuestFault& f) {
    state.SkipWithError(("guest fault at pc " + std::to_string(f.pc)).c_str());
    return false;
  }
  return true;
}

void report(benchmark::State& state, u64 cycles, double seconds) {
  const double rate = static_cast<double>(cycles) / seconds;
  state.counters["guest_cycles_per_s"] = rate;
  state.counters["x_real_time"] = rate / 100e6;
}

void BM_ReportScreenWait(benchmark::State& state) {
  Context ctx;
  vt::bench::FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    ctx.gpr[4] = vt::kit::sx32(kEmptyText);  // a0
    if (!run(state, ctx, vt::gen::func_8801ef80)) return;
  }
  report(state, ctx.cycles - start, vt::bench::end_timed(began));
}
BENCHMARK(BM_ReportScreenWait)->Unit(benchmark::kMillisecond);

void BM_DiskTestChunk(benchmark::State& state) {
  constexpr u32 kSectors = vt::gen::kDiskChunkFirstLba + vt::gen::kDiskChunkSectors;
  std::vector<vt::u8> image(std::size_t{kSectors} * 512);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<vt::u8>(i * 7 + (i >> 9));
  Context ctx;
  vt::VorthBoard board(std::move(image), {});
  ctx.io = &board;
  vt::schedule(ctx);
  if (!run(state, ctx, vt::gen::func_8802d8d0)) return;  // the drive's geometry
  u64 cycles = 0;
  double seconds = 0;
  for (auto _ : state) {
    if (!run(state, ctx, vt::gen::func_8801e1a8)) return;
    const u64 start = ctx.cycles;
    const double began = vt::bench::begin_timed();
    if (!run(state, ctx, vt::gen::func_8801e1c8)) return;
    seconds += vt::bench::end_timed(began);
    cycles += ctx.cycles - start;
  }
  report(state, cycles, seconds);
  state.counters["guest_cycles_per_chunk"] = static_cast<double>(cycles) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DiskTestChunk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
