// Guest cycles per host (thread CPU) second of one 3D-scene frame's page-wide work: the
// full-screen backdrop with a colour band and two picture strips (one window wrapping at its
// row's end, one not), then the additive flash over the whole page, with a board whose event
// falls due once per video frame. Goal: at least 20 times the guest's real time (2e9 guest
// cycles per second).
#include <benchmark/benchmark.h>


#include "bench/guest_bench.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"
#include "tests/common/guest_memory.h"

namespace {

using vt::Context;
using vt::u32;
using vt::u16;
using vt::u64;

constexpr u32 kPage = 0x80030000;
constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x88014200;
constexpr u32 kPictureBase = 0x88400000;
constexpr u32 kWidth = 960;
constexpr u32 kList = 0x88300000;

void poke32(Context& ctx, u32 address, u32 value) { vt::test::guest_write<u32>(ctx, address, value); }
void poke16(Context& ctx, u32 address, u16 value) { vt::test::guest_write<u16>(ctx, address, value); }

// The scene's layers: a band over the whole screen, a strip of rows 0 to 139 scrolled to wrap,
// one of rows 100 to 239 scrolled not to; pictures of 960 + 4 pixels by 240 rows.
void scene(Context& ctx) {
  poke32(ctx, vt::gen::kDrawPage, kPage);
  poke32(ctx, vt::gen::kSceneryPictureTable, 0x88310000);
  poke32(ctx, 0x88310000, kPictureBase);
  for (u32 i = 0; i < (kWidth + 4) * 240; ++i) poke16(ctx, kPictureBase + 8 + 2 * i, static_cast<u16>(i * 37));
  const u32 band = kList + 0x100, far = kList + 0x200, near = kList + 0x300;
  const u32 words[][6] = {{1, static_cast<u32>(-4), 0x1084, 0, 0, 0},
                          {0, 0, 140, kWidth, 1000, 0},
                          {0, 100, 140, kWidth, 400, 0}};
  const u32 at[] = {band, far, near};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 6; ++k) poke32(ctx, at[r] + 4 * k, words[r][k]);
  }
  poke32(ctx, kList, 3);
  poke32(ctx, kList + 4, band);
  poke32(ctx, kList + 8, far);
  poke32(ctx, kList + 12, near);
  poke32(ctx, vt::gen::kSceneOptionPtr, kList);
  poke32(ctx, vt::gen::kPanoramaAngle, 900 * 1000);  // far strip at x = 900 (wraps), near at 2250 -> 330
  for (u32 n = 0; n <= 10; ++n) poke16(ctx, vt::gen::kFlashColourTable + 2 * n, static_cast<u16>(0x0421 * n));
}

void BM_BackdropAndFlashFrame(benchmark::State& state) {
  Context ctx;
  vt::bench::FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  scene(ctx);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    poke32(ctx, vt::gen::kScreenFlashCounter, 5);
    for (const vt::GuestFn fn : {vt::gen::func_8801882c, vt::gen::func_88018994}) {
      ctx.gpr[29] = vt::kit::sx32(kStack);
      ctx.gpr[31] = vt::kit::sx32(kCallerRa);
      if (!vt::bench::run_guest(state, ctx, fn)) return;
    }
    benchmark::DoNotOptimize(ctx.sram.data());
  }
  vt::bench::report_rate(state, ctx.cycles - start, vt::bench::end_timed(began));
}
BENCHMARK(BM_BackdropAndFlashFrame);

}  // namespace

BENCHMARK_MAIN();
