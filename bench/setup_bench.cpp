// Guest cycles per host (thread CPU) second of the polygon set-up: a synthetic model of 192 faces
// (a 16 by 12 grid of quadrilaterals over the page whose inner edges are shared by two faces,
// flat, shadow, indexed-colour and textured in turn, every edge marked) drawn each frame through
// the set-up, the rasterisers and the edge smoothing, after the per-frame reset of the edge
// counters, with a board whose event falls due once per video frame. Goal: at least 20 times the
// guest's real time (2e9 guest cycles per second).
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
using vt::u8;
using vt::u16;
using vt::u32;
using vt::u64;

constexpr u32 kPage = 0x80030000;
constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x88014cf0;
constexpr u32 kPoints = 0x88400000;  // screen points, 12 bytes each
constexpr u32 kEdges = 0x8860c000;  // ModelEdge records, 20 bytes each
constexpr u32 kFaces = 0x88420000;  // 80 bytes each
constexpr u32 kTextures = 0x88440000;  // 8200-byte blocks
constexpr u32 kColours = 0x88460000;  // indexed colour tables
constexpr u32 kColumns = 16, kRows = 12;

void poke32(Context& ctx, u32 address, u32 value) { vt::test::guest_write<u32>(ctx, address, value); }
void poke16(Context& ctx, u32 address, u16 value) { vt::test::guest_write<u16>(ctx, address, value); }

u32 point(u32 column, u32 row) { return kPoints + 12 * (row * (kColumns + 1) + column); }

// Edge records: the horizontal ones of each grid row, then the vertical ones; their share counts
// (2 inside, 1 on the border) as the model preprocessing would leave them.
u32 horizontal(u32 column, u32 row) { return kEdges + 20 * (row * kColumns + column); }
u32 vertical(u32 column, u32 row) { return kEdges + 20 * ((kRows + 1) * kColumns + row * (kColumns + 1) + column); }
constexpr u32 kEdgeCount = (kRows + 1) * kColumns + kRows * (kColumns + 1);

void model(Context& ctx) {
  poke32(ctx, vt::gen::kDrawPage, kPage);
  vt::test::guest_write<u64>(ctx, vt::gen::kShadowMask, 0x739c739c739c739cu);
  for (u32 r = 0; r <= kRows; ++r) {
    for (u32 c = 0; c <= kColumns; ++c) {
      const u32 x = 20 * c - 3 + (r * 7 + c * 3) % 5, y = 20 * r + (r * 3 + c * 7) % 5;
      poke32(ctx, point(c, r), x << 16);
      poke32(ctx, point(c, r) + 4, y << 16);
      poke32(ctx, point(c, r) + 8, 0x10000 + 0x3000 * ((r + c) % 4));
    }
  }
  for (u32 r = 0; r <= kRows; ++r) {
    for (u32 c = 0; c < kColumns; ++c) poke32(ctx, horizontal(c, r) + 8, r == 0 || r == kRows ? 1 : 2);
  }
  for (u32 r = 0; r < kRows; ++r) {
    for (u32 c = 0; c <= kColumns; ++c) poke32(ctx, vertical(c, r) + 8, c == 0 || c == kColumns ? 1 : 2);
  }
  // Eight textures (all four levels the same) and twenty colour tables of 128 colours.
  poke32(ctx, vt::gen::kTextureDirectory, kTextures - 0x100);
  for (u32 n = 0; n < 32; ++n) poke32(ctx, kTextures - 0x100 + 4 * n, kTextures + 8200 * (n % 8));
  for (u32 i = 0; i < 8 * 64 * 64; ++i) poke16(ctx, kTextures + 8 + 2 * i + 8 * (i / 4096), static_cast<u16>(i * 2654435761u >> 17));
  for (u32 n = 0; n < 20; ++n) {
    poke32(ctx, vt::gen::kIndexedColourTables + 4 * n, kColours + 256 * n);
    for (u32 i = 0; i < 128; ++i) poke16(ctx, kColours + 256 * n + 2 * i, static_cast<u16>(0x0421 * (i % 31) + n));
  }
  // Faces by kind in turn: flat, shadow, indexed, textured.
  for (u32 r = 0; r < kRows; ++r) {
    for (u32 c = 0; c < kColumns; ++c) {
      const u32 f = kFaces + 80 * (r * kColumns + c);
      const u32 v[4] = {point(c, r), point(c + 1, r), point(c + 1, r + 1), point(c, r + 1)};
      const u32 e[4] = {horizontal(c, r), vertical(c + 1, r), horizontal(c, r + 1), vertical(c, r)};
      const u32 kind = (r * kColumns + c) % 4;
      if (kind < 2) {
        const u32 words[] = {0, kind == 0 ? 0x2a5u * (c + 1) : 0xffff8000u, 0, 0x1111, v[0], v[1], v[2], v[3], e[0], e[1], e[2], e[3]};
        for (u32 k = 0; k < 12; ++k) poke32(ctx, f + 4 * k, words[k]);
      } else {
        const u32 words[] = {kind == 2 ? 2u : 1u, (r + c) % (kind == 2 ? 20 : 8), 0x1111, v[0], v[1], v[2], v[3], e[0], e[1], e[2], e[3]};
        for (u32 k = 0; k < 11; ++k) poke32(ctx, f + 4 * k, words[k]);
        const u32 attributes[] = {0, 0, 40, 0, 40, 40, 0, 40};  // indices or u, v
        for (u32 k = 0; k < 8; ++k) poke32(ctx, f + 44 + 4 * k, attributes[k] + (kind == 2 ? k * 10 : 0));
        poke32(ctx, f + 76, 7);
      }
    }
  }
}

void BM_ModelFrame(benchmark::State& state) {
  Context ctx;
  vt::bench::FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  model(ctx);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    for (u32 k = 0; k < kEdgeCount; ++k) {
      poke32(ctx, kEdges + 20 * k + 12, 0);
      poke32(ctx, kEdges + 20 * k + 16, 0);
    }
    for (u32 i = 0; i < kColumns * kRows; ++i) {
      ctx.gpr[23] = vt::kit::sx32(kFaces + 80 * i);  // s7
      ctx.gpr[29] = vt::kit::sx32(kStack);
      ctx.gpr[31] = vt::kit::sx32(kCallerRa);
      if (!vt::bench::run_guest(state, ctx, vt::gen::func_88014dfc)) return;
    }
    benchmark::DoNotOptimize(ctx.sram.data());
  }
  vt::bench::report_rate(state, ctx.cycles - start, vt::bench::end_timed(began));
}
BENCHMARK(BM_ModelFrame);

}  // namespace

BENCHMARK_MAIN();
