// Guest cycles per host (thread CPU) second of the stage background: one frame of 1,200 blocks
// from a coded screen at fine offset 5, with random rates (even and odd shifts, so plain copies
// and half-pixel mixes), through the blitter's set-up entry. Goal: at least 20 times the guest's
// real time (2e9 guest cycles per second).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/guest_bench.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "gen/vars/picture.h"
#include "tests/common/guest_memory.h"

namespace {

using vt::Context;
using vt::u32;
using vt::u64;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x8800ce00;
constexpr u32 kAtlas = 0x88200000;
constexpr u32 kEntry = 0x88400000;
constexpr u32 kShiftBlock = 0x885b1800;
constexpr u32 kMap = kShiftBlock + 0x100;
constexpr u32 kPage = 0x80030000;

void poke8(Context& ctx, u32 address, u32 value) {
  vt::test::guest_write<vt::u8>(ctx, address, static_cast<vt::u8>(value));
}
void poke32(Context& ctx, u32 address, u32 value) { vt::test::guest_write<u32>(ctx, address, value); }
void big_endian(Context& ctx, u32 address, u32 value) {
  for (u32 i = 0; i < 4; ++i) poke8(ctx, address + i, value >> (24 - 8 * i));
}

// A package of one coded screen (step 0 and 1 alike) with random codes into a random atlas.
void package(Context& ctx) {
  std::mt19937 random(1);
  for (u32 i = 0; i < 2 * 153600; i += 4) poke32(ctx, kAtlas + i, random() & 0x3def3def);
  poke32(ctx, vt::gen::kBackgroundPictureBase, kAtlas);
  poke32(ctx, vt::gen::kBackgroundShiftMaps, kShiftBlock);
  for (u32 i = 0; i < 120; ++i) poke32(ctx, vt::gen::kBackgroundScreenEntries + 4 * i, kEntry);
  poke32(ctx, kEntry, 0);  // kind 0, atlas picture 0
  for (u32 w = 0; w < 2700; ++w) poke32(ctx, kEntry + 4 + 4 * w, random() & 0x7fff7fff);
  big_endian(ctx, kShiftBlock + 8, 1);
  big_endian(ctx, kShiftBlock + 12, kMap - kShiftBlock);
  for (u32 b = 0; b < 1200; ++b) poke8(ctx, kMap + b, random() % 41 - 20);
}

void BM_BackgroundFrame(benchmark::State& state) {
  Context ctx;
  vt::bench::FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  package(ctx);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    ctx.gpr[26] = vt::kit::sx32(kPage);         // k0
    ctx.gpr[27] = 5;                            // k1: step 0, fine offset 5
    ctx.gpr[23] = vt::kit::sx32(kShiftBlock);   // s7
    ctx.gpr[2] = 0;                             // v0
    ctx.gpr[29] = vt::kit::sx32(kStack);
    ctx.gpr[31] = vt::kit::sx32(kCallerRa);
    try {
      vt::gen::func_88030ac0(ctx);
      vt::kit::trampoline(ctx);
    } catch (const vt::GuestFault& f) {
      state.SkipWithError(("guest fault at pc " + std::to_string(f.pc)).c_str());
      return;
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
BENCHMARK(BM_BackgroundFrame);

}  // namespace

BENCHMARK_MAIN();
