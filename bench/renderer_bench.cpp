// Guest cycles per host (thread CPU) second of sprite drawing through the renderer entry: a frame of 40
// sprites of 100 x 120 pixels over a full page in mixed draw modes, and each mode alone, with a
// board whose event falls due once per video frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/guest_bench.h"
#include "gen/functions.h"
#include "gen/kit.h"
#include "tests/common/guest_memory.h"

namespace {

using vt::Context;
using vt::u16;
using vt::u32;
using vt::u64;
using vt::u8;

using vt::bench::FrameBoard;

constexpr u32 kPlainImage = 0x88200000;
// A plain image takes 8 header bytes and 120 rows of 101 bytes, 12,128 in all, so it ends at
// 0x88202f60, well below this one.
constexpr u32 kShadedImage = 0x88210000;
constexpr u32 kShadeTable = 0x88300000;
constexpr u32 kCallerRa = 0x88001234;

// Blend, Darkening and Magnified reuse the plain image and differ only in registers: Magnified
// raises t1 from 4096 to 6144, a ratio of 1.5, and PlainMirrored negates t4.
enum class Kind { Plain, PlainMirrored, Darkening, Shaded, Blend, Magnified };

struct Sprite {
  Kind kind;
  int x, y;
};

// The constructor writes the tables, colours and both images into guest RAM once; draw then only
// loads registers and runs the entry, so one object serves a whole benchmark.
class Renderer {
 public:
  Renderer() {
    // The context keeps the address of the member board, so a copied or moved Renderer would still
    // point at the old object's board.
    ctx.io = &board;
    vt::schedule(ctx);
    // Tables: group 0 plain (and magnified), group 48 darkening, group 96 shaded, group 144 the
    // 50 % blend family.
    const u32 records[12][3] = {
        {0x88010c14, 0x88010e4c, 0x8801111c}, {0x88010c6c, 0x88011b80, 0x88011b80}, {0x88010ca8, 0, 0},
        {0x88010c2c, 0x88011480, 0x880114ac}, {0x88010c2c, 0x8801146c, 0x88011498}, {0x88010c2c, 0x8801146c, 0x88011498},
        {0x88010cbc, 0x88011890, 0x88011994}, {0x88010cbc, 0x8801187c, 0x88011980}, {0x88010cbc, 0x8801187c, 0x88011980},
        {0x88010d00, 0, 0},                   {0x88010d00, 0, 0},                   {0x88010d00, 0, 0},
    };
    const u32 rows[12][4] = {
        {0x88010dc4, 0x88011094, 0x88011004, 0x880112d4}, {0x88011b2c, 0x88011b2c, 0x88011e04, 0x88011f2c},
        {0x880120a4, 0x880120a4, 0x88012198, 0x880122b0}, {0x88011598, 0x880116dc, 0x8801153c, 0x880114dc},
        {0x88011580, 0x880116c4, 0x88011524, 0x880114c4}, {0x88011580, 0x880116c4, 0x88011524, 0x880114c4},
        {0x88011918, 0x88011a24, 0x880118c0, 0x880119c4}, {0x88011918, 0x88011a24, 0x880118c0, 0x880119c4},
        {0x88011918, 0x88011a24, 0x880118c0, 0x880119c4}, {0x88012440, 0x8801242c, 0x88012440, 0x8801242c},
        {0x88012440, 0x8801242c, 0x88012440, 0x8801242c}, {0x88012440, 0x8801242c, 0x88012440, 0x8801242c},
    };
    // The tables lie back to back: twelve 16-byte rows from 0x88035500 end at 0x880355c0, where
    // the records begin, and those end at 0x88035680, where the plotters begin. A record fills
    // three of its four words; the fourth is not written here.
    for (u32 n = 0; n < 12; ++n) {
      for (u32 k = 0; k < 3; ++k) word(0x880355c0 + 16 * n + 4 * k, records[n][k]);
      for (u32 k = 0; k < 4; ++k) word(0x88035500 + 16 * n + 4 * k, rows[n][k]);
    }
    const u32 plotters[10] = {0, 0x88011be4, 0x88011c20, 0x88011c60, 0x88011ca4,
                              0, 0x88011cec, 0x88011d28, 0x88011d68, 0x88011dac};
    for (u32 i = 0; i < 10; ++i) word(0x88035680 + 4 * i, plotters[i]);
    word(0x880356a8, 0x88010d78);
    word(0x880356ac, 0x88010d8c);
    word(0x880356b0, 0x88010da8);
    // The remainder keeps bit 15 clear: entry 112 is 32592, while entry 113 would be 32883 and
    // wraps to 116.
    for (u32 i = 0; i < 128; ++i) half(0x88090000 + 2 * i, static_cast<u16>(i * 0x0123u % 0x7fff));
    // Multiplying by 0x21 puts the index in both of the two lowest five-bit fields, so entry 31 is
    // 0x3ff.
    for (u32 i = 0; i < 32; ++i) half(kShadeTable + 2 * i, static_cast<u16>(i * 0x0021u));
    word(0x88034714, kShadeTable);

    // 100 x 120: four runs of 22 pixels after skips of 3, an edge code on every fourth row.
    std::vector<u8> plain = header(100, 120);
    for (int y = 0; y < 120; ++y) {
      // The row's length in bytes counts this byte too: 1 + 4 * (3 + 22) = 101. It must stay
      // within 255 if runs are added or widened.
      plain.push_back(static_cast<u8>(1 + 4 * 25));
      for (int run = 0; run < 4; ++run) {
        plain.push_back(y % 4 == 0 && run == 1 ? 0x22 : 0);
        plain.push_back(3);
        plain.push_back(22);
        // Pixel bytes are even and wrap at 256: y 119, i 21, run 3 gives 370, stored as 114.
        // Values of 0 to 254 match the byte offsets of the 128 halfwords at 0x88090000.
        for (int i = 0; i < 22; ++i) plain.push_back(static_cast<u8>((2 * (y + 3 * i + run)) & 0xfe));
      }
    }
    bytes(kPlainImage, plain);
    word(0x880861f8, kPlainImage + static_cast<u32>(plain.size()));  // the darkened silhouette's end
    // 100 x 120 shaded: a skip of 2, six 8-pixel runs, a gap of 2, six more.
    std::vector<u8> shaded = header(100, 120);
    // The leading 16 is again the whole row in bytes, itself included, and the pixels add up to
    // the width: 2 + 48 + 2 + 48 = 100.
    for (int y = 0; y < 120; ++y) {
      shaded.push_back(1 + 1 + 6 + 2 + 6);
      shaded.push_back(2);
      // The upper five bits run from 1 to 31 and the low three are 7, so a run byte lies between
      // 15 and 255 and cannot be mistaken for the 0 that opens the gap.
      for (int i = 0; i < 6; ++i) shaded.push_back(static_cast<u8>(((1 + (y + i) % 31) << 3) | 7));
      shaded.push_back(0);
      shaded.push_back(2);
      for (int i = 0; i < 6; ++i) shaded.push_back(static_cast<u8>(((1 + (y + 2 * i) % 31) << 3) | 7));
    }
    bytes(kShadedImage, shaded);
  }

  // One draw through the entry with its continuations; returns when the draw has finished.
  void draw(const Sprite& s) {
    const bool mirrored = s.kind == Kind::PlainMirrored;
    set(3, s.kind == Kind::Shaded ? kShadedImage : kPlainImage);  // v1
    set(23, static_cast<u32>(s.x * 256));                         // s7
    set(24, static_cast<u32>(s.y * 256));                         // t8
    set(9, s.kind == Kind::Magnified ? 6144 : 4096);              // t1
    set(11, 4096);                                                 // t3
    set(12, mirrored ? ~1u : 2u);                                  // t4
    // 96 and 144 are the byte offsets of records 6 and 9 in the 16-byte record table, the first of
    // their groups.
    const u32 mode = s.kind == Kind::Darkening ? 1 : s.kind == Kind::Shaded ? 96 : s.kind == Kind::Blend ? 144 : 0;
    set(22, mode);                                         // s6
    set(20, 0);                                            // s4
    set(21, s.kind == Kind::Darkening ? 0x7fffffff : 0);  // s5
    set(4, 0);                                             // a0
    set(26, 0);                                            // k0
    set(27, 320);                                          // k1
    set(28, 0);                                            // gp
    set(30, 240);                                          // fp
    set(18, 640);                                          // s2
    set(31, kCallerRa);
    // The entry may return with continuations still pending; the trampoline runs them, so the
    // cycles of the whole draw are counted before the next sprite loads its registers.
    vt::gen::func_880107a8(ctx);
    vt::kit::trampoline(ctx);
  }

  Context ctx;

 private:
  // Width and height each get one byte with a zero after it, so neither may exceed 255.
  static std::vector<u8> header(int width, int height) {
    return {50, 0, 0, 0, static_cast<u8>(width), 0, static_cast<u8>(height), 0};
  }
  // Negative values survive the unsigned parameter: x = -10 becomes 0xfffff600 and is
  // sign-extended back to -2560 in the 64-bit register.
  void set(int r, u32 value) { ctx.gpr[r] = vt::kit::sx32(value); }
  void word(u32 a, u32 v) { vt::test::guest_write<u32>(ctx, a, v); }
  void half(u32 a, u16 v) { vt::test::guest_write<u16>(ctx, a, v); }
  void bytes(u32 a, const std::vector<u8>& b) {
    std::copy(b.begin(), b.end(), vt::test::guest_bytes(ctx, a, static_cast<u32>(b.size())));
  }

  FrameBoard board;
};

// 40 sprites over the page, 8 columns by 5 rows, the outer ones crossing the page's edges.
std::vector<Sprite> frame(const std::vector<Kind>& kinds) {
  std::vector<Sprite> out;
  for (int i = 0; i < 40; ++i) {
    // x runs from -10 to 326 and y from 100 to 240. With eight kinds each column holds a single
    // kind, with two they alternate by column; an empty list would divide by zero.
    out.push_back({kinds[static_cast<std::size_t>(i) % kinds.size()], -10 + 48 * (i % 8), 100 + 35 * (i / 8)});
  }
  return out;
}

void run_frames(benchmark::State& state, const std::vector<Sprite>& sprites) {
  // Built before the clock and the cycle count are read, so filling guest memory is not measured.
  Renderer renderer;
  const u64 start = renderer.ctx.cycles;
  const double began = vt::bench::begin_timed();
  for (auto _ : state) {
    for (const Sprite& s : sprites) {
      try {
        renderer.draw(s);
      } catch (const vt::GuestFault& f) {
        // The pc is printed in decimal. Returning at once leaves the counters unset, so a faulting
        // run reports no rate.
        state.SkipWithError(("guest fault at pc " + std::to_string(f.pc)).c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(renderer.ctx.sram.data());
  }
  const double seconds = vt::bench::end_timed(began);
  const double rate = static_cast<double>(renderer.ctx.cycles - start) / seconds;
  state.counters["guest_cycles_per_s"] = rate;
  state.counters["x_real_time"] = rate / 100e6;
  // One iteration is one frame of 40 sprites. This figure does not involve host time, so it shows
  // changes in guest work apart from changes in speed.
  state.counters["guest_cycles_per_frame"] =
      static_cast<double>(renderer.ctx.cycles - start) / static_cast<double>(state.iterations());
}

void BM_MixedFrame(benchmark::State& state) {
  // Over 40 sprites this list gives 15 plain, 10 mirrored, and 5 each of shaded, darkening and
  // blend.
  run_frames(state, frame({Kind::Plain, Kind::PlainMirrored, Kind::Shaded, Kind::Plain, Kind::Darkening,
                           Kind::Plain, Kind::Blend, Kind::PlainMirrored}));
}
BENCHMARK(BM_MixedFrame);

void BM_PlainFrame(benchmark::State& state) { run_frames(state, frame({Kind::Plain, Kind::PlainMirrored})); }
BENCHMARK(BM_PlainFrame);

void BM_DarkeningFrame(benchmark::State& state) { run_frames(state, frame({Kind::Darkening})); }
BENCHMARK(BM_DarkeningFrame);

void BM_ShadedFrame(benchmark::State& state) { run_frames(state, frame({Kind::Shaded})); }
BENCHMARK(BM_ShadedFrame);

void BM_BlendFrame(benchmark::State& state) { run_frames(state, frame({Kind::Blend})); }
BENCHMARK(BM_BlendFrame);

void BM_MagnifiedFrame(benchmark::State& state) { run_frames(state, frame({Kind::Magnified})); }
BENCHMARK(BM_MagnifiedFrame);

}  // namespace

BENCHMARK_MAIN();
