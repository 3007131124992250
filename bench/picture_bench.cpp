// Guest cycles per host (thread CPU) second of the picture-stream decoder: a stream of 30 frames
// of 240 by 176 pixels (165 macroblocks, seven in eight coded, each block a DC and up to five AC
// coefficients of two-leaf code trees), opened and decoded frame by frame into a page, as the
// picture-stream player shows an attract item.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/guest_bench.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "gen/vars/picture.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/pictures.h"

namespace {

using vt::Context;
using vt::u32;
using vt::u64;
using vt::u8;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x8802cd80;
constexpr u32 kStream = 0x88200000;
constexpr u32 kPicture = 0x80030000 + 640 * 32 + 2 * 40;
constexpr u32 kFrames = 30;

// Format 3, divisors 1, six trees of two leaves: bit 1 the symbol 193 (one scan step, level 3),
// bit 0 the symbol 0 (the end of a block's AC run). Then the frames, the bits of each block drawn
// at random in the shape that the decoder takes them.
std::vector<u8> stream() {
  std::mt19937 random(7);
  vt::synthetic::StreamBits bits;
  bits.put(3, 8);
  bits.put(kFrames, 16);
  bits.put(1, 8);
  bits.put(1, 8);
  for (int t = 0; t < 6; ++t) {
    bits.put(7, 16);
    for (const u32 byte : {3u, 0u, 193u, 0u, 0u, 0u, 0u}) bits.put(byte, 8);
  }
  for (u32 f = 0; f < kFrames; ++f) {
    vt::synthetic::picture_frame_header(bits, 240, 176);
    for (u32 m = 0; m < 15 * 11; ++m) {
      const bool coded = random() % 8 != 0;
      bits.put(coded ? 1 : 0, 1);
      if (!coded) continue;
      for (int b = 0; b < 6; ++b) {
        bits.put(random() & 1, 1);  // DC
        for (u32 k = random() % 6; k > 0; --k) bits.put(1, 1);
        bits.put(0, 1);
      }
    }
  }
  bits.put(0, 64);  // the reader's look-ahead
  return bits.data();
}

void BM_PictureStream(benchmark::State& state) {
  Context ctx;
  vt::bench::FrameBoard board;
  ctx.io = &board;
  vt::schedule(ctx);
  const std::vector<u8> bytes = stream();
  std::copy(bytes.begin(), bytes.end(), vt::test::guest_bytes(ctx, kStream, static_cast<u32>(bytes.size())));
  u8* quant = vt::test::guest_bytes(ctx, vt::gen::kPictureQuantBase, 128);
  for (u32 i = 0; i < 128; ++i) quant[i] = static_cast<u8>(8 + i % 24);
  const u64 start = ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    ctx.gpr[29] = vt::kit::sx32(kStack);
    ctx.gpr[31] = vt::kit::sx32(kCallerRa);
    ctx.gpr[5] = vt::kit::sx32(kStream);  // a1
    if (!vt::bench::run_guest(state, ctx, &vt::gen::func_88031170)) return;
    for (u32 f = 0; f < kFrames; ++f) {
      ctx.gpr[26] = vt::kit::sx32(kPicture);  // k0
      ctx.gpr[31] = vt::kit::sx32(kCallerRa);
      if (!vt::bench::run_guest(state, ctx, &vt::gen::func_88031250)) return;
    }
    benchmark::DoNotOptimize(ctx.sram.data());
  }
  vt::bench::report_rate(state, ctx.cycles - start, vt::bench::end_timed(began));
}
BENCHMARK(BM_PictureStream);

}  // namespace

BENCHMARK_MAIN();
