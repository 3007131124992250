// Guest cycles per host (thread CPU) second of triangle drawing through rasteriser family 1: a
// frame of 400 triangles of mixed sizes over the page (some crossing its edges), flat, darkened
// and mixed, with a board whose event falls due once per video frame. Goal: at least 20 times
// the guest's real time (2e9 guest cycles per second).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/guest_bench.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "tests/common/guest_memory.h"

namespace {

using vt::Context;
using vt::s32;
using vt::u32;
using vt::u64;

using vt::bench::FrameBoard;

constexpr u32 kPage = 0x80030000;
constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x88014e00;

struct Triangle {
  vt::GuestFn entry;
  s32 v[6];
};

// 400 triangles: a quarter large (up to 160 pixels across), the rest small, scattered over a
// region a little larger than the page.
std::vector<Triangle> frame(const std::vector<vt::GuestFn>& entries) {
  std::mt19937 random(7);
  std::vector<Triangle> out;
  for (int i = 0; i < 400; ++i) {
    const s32 size = i % 4 == 0 ? 160 : 24;
    const s32 cx = static_cast<s32>(random() % 360) - 20;
    const s32 cy = static_cast<s32>(random() % 280) - 20;
    Triangle t{entries[static_cast<std::size_t>(i) % entries.size()], {}};
    for (s32& c : t.v) c = static_cast<s32>(random() % static_cast<u32>(size)) - size / 2;
    for (int k = 0; k < 6; k += 2) {
      t.v[k] += cx;
      t.v[k + 1] += cy;
    }
    out.push_back(t);
  }
  return out;
}

void run_frames(benchmark::State& state, const std::vector<vt::GuestFn>& entries) {
  Context ctx;
  FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  vt::test::guest_write<u64>(ctx, 0x88035e78u, 0x739c739c739c739cu);
  const std::vector<Triangle> triangles = frame(entries);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    for (const Triangle& t : triangles) {
      const int regs[6] = {4, 5, 6, 7, 8, 9};  // a0, a1, a2, a3, t0, t1
      for (int k = 0; k < 6; ++k) ctx.gpr[regs[k]] = vt::kit::sx32(static_cast<u32>(t.v[k]));
      ctx.gpr[2] = vt::kit::sx32(kPage);  // v0
      ctx.gpr[3] = 0x3def;                // v1
      ctx.gpr[29] = vt::kit::sx32(kStack);
      ctx.gpr[31] = vt::kit::sx32(kCallerRa);
      try {
        t.entry(ctx);
        vt::kit::trampoline(ctx);
      } catch (const vt::GuestFault& f) {
        state.SkipWithError(("guest fault at pc " + std::to_string(f.pc)).c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(ctx.sram.data());
  }
  const double seconds = vt::bench::end_timed(began);
  const double rate = static_cast<double>(ctx.cycles - start) / seconds;
  state.counters["guest_cycles_per_s"] = rate;
  state.counters["x_real_time"] = rate / 100e6;
  state.counters["guest_cycles_per_frame"] =
      static_cast<double>(ctx.cycles - start) / static_cast<double>(state.iterations());
}

void BM_FlatFrame(benchmark::State& state) { run_frames(state, {vt::gen::func_8801a280}); }
BENCHMARK(BM_FlatFrame);
void BM_ShadowFrame(benchmark::State& state) { run_frames(state, {vt::gen::func_8801a324, vt::gen::func_8801a3c8}); }
BENCHMARK(BM_ShadowFrame);
void BM_MixedFrame(benchmark::State& state) {
  run_frames(state, {vt::gen::func_8801a280, vt::gen::func_8801a280, vt::gen::func_8801a3c8, vt::gen::func_8801a324});
}
BENCHMARK(BM_MixedFrame);

}  // namespace

BENCHMARK_MAIN();
