// The picture macroblock twins: a blank macroblock painted black; a coded one, with the block
// decoder replaced by a recorder that fills picture_block_buffer, converted to RGB555 with the
// clamps; channel B's mirrored placement against channel A's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"
#include "tests/gen/picture/both_ways.h"
#include "gen/vars/picture.h"

namespace picture_macroblock_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x88031290;
constexpr u32 kPage = 0x80030000;
constexpr u32 kStream = 0x88100000;

using Sample = std::function<s32(u32 x, u32 y)>;
struct Samples {
  Sample luma;    // 16 by 16
  Sample db, dr;  // 8 by 8
};
// The same value everywhere.
Sample flat(s32 value) {
  return [value](u32, u32) { return value; };
}

// The tests' runs take both ways, the host forms refused and allowed (run_both_ways).
class PictureMacroblock : public picture::BothWays<GuestTest> {
 protected:
  PictureMacroblock() {
    set32(R::sp, kStack);
    set32(R::ra, kCallerRa);
    set32(R::t0, kPictureCodeTreesA);
    for (u32 i = 0; i < 240 * 640; i += 8) poke64(kPage + i, 0x5555555555555555u);
  }
  // The reader with the coded flag `flag` next and more bits buffered.
  void flag_next(u32 flag) {
    set(R::s0, 0xaaaaaaa0u | flag);
    set32(R::s1, kStream);
    set(R::s2, kit::sx32(static_cast<u32>(-30)));
  }
  // The block decoder replaced: each call fills its 8 by 8 block at a3 from `samples`.
  void blocks(const Samples& samples) {
    stub(&func_88031c58, [samples](Context& c) {
      const u32 a3 = static_cast<u32>(c.gpr[R::a3]);
      const u32 offset = a3 - kPictureBlockBuffer;
      for (u32 j = 0; j < 8; ++j) {
        for (u32 i = 0; i < 8; ++i) {
          s32 value;
          if (offset == 512) {
            value = samples.db(i, j);
          } else if (offset == 528) {
            value = samples.dr(i, j);
          } else {
            value = samples.luma(i + (offset % 32) / 2, j + offset / 32);
          }
          write_le<u16>(c.dram.data() + (a3 - 0x88000000u) + 32 * j + 2 * i, static_cast<u16>(value));
        }
      }
    });
  }
  auto pixel(u32 address) { return peek16(address); }
};

TEST_F(PictureMacroblock, BlankMacroblockIsBlack) {
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    const u32 k0 = kPage + 640 * 16 + 64;
    flag_next(0);
    set32(R::k0, k0);
    poke16(kPictureBlockBuffer, 0x1234);
    const Result result = run_both_ways(mirrored ? &func_88031974 : &func_88031690);
    ASSERT_FALSE(result.fault);
    const u32 left = mirrored ? k0 - 32 : k0;
    for (u32 y = 0; y < 16; ++y) {
      for (u32 x = 0; x < 32; x += 8) ASSERT_EQ(peek64(left + 640 * y + x), 0u) << y << " " << x;
      ASSERT_EQ(peek64(left + 640 * y - 8), 0x5555555555555555u);
      ASSERT_EQ(peek64(left + 640 * y + 32), 0x5555555555555555u);
    }
    EXPECT_EQ(peek64(left + 640 * 16), 0x5555555555555555u);
    EXPECT_EQ(reg32(R::k0), mirrored ? k0 - 32 : k0 + 32);
    EXPECT_EQ(reg(R::s0), 0xaaaaaaa0u >> 1);
    EXPECT_EQ(static_cast<s32>(reg(R::s2)), -29);
    EXPECT_EQ(peek16(kPictureBlockBuffer), 0x1234);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kCallerRa);
    EXPECT_EQ(result.cycles, 8u + 2 + 1 + 16 * 7 + 4);
    for (u32 y = 0; y < 16; ++y) poke64(left + 640 * y, 0x5555555555555555u);
  }
}

// Flat macroblocks through the colour conversion: the pixel and the clamps' cost per pair.
TEST_F(PictureMacroblock, ColourConversionAndClamps) {
  struct Case {
    s32 luma, dr, db;
    u16 pixel;
    u32 clamp_cycles;  // per pixel
  };
  const Case cases[] = {
      {128, 0, 0, 0x4210, 0},
      {250, 10, 0, 0x7fdf, 2},  // red 270 clamps to 255; green 240, blue 250
      {5, 0, -10, 32, 1},       // blue -35 clamps to 0; green 15
      {300, 0, 0, 0x7fff, 5},   // every sum clamps to 255
      {-20, 0, 0, 0, 5},        // and to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.luma);
    blocks({flat(c.luma), flat(c.db), flat(c.dr)});
    flag_next(1);
    const u32 k0 = kPage + 64;
    set32(R::k0, k0);
    const Result result = run_both_ways(&func_88031690);
    ASSERT_FALSE(result.fault);
    for (u32 y = 0; y < 16; ++y) {
      for (u32 x = 0; x < 16; ++x) ASSERT_EQ(pixel(k0 + 640 * y + 2 * x), c.pixel) << x << " " << y;
      ASSERT_EQ(pixel(k0 + 640 * y + 32), 0x5555);
    }
    EXPECT_EQ(reg32(R::k0), k0 + 32);
    EXPECT_EQ(reg32(R::t0), kPictureCodeTreesA);
    EXPECT_EQ(static_cast<s32>(reg(R::s4)), -256);
    EXPECT_EQ(result.cycles, 8u + 2 + 4 * 6 + 2 * 7 + 6 + 8 * (1 + 8 * 86 + 4) + 5 + 256 * c.clamp_cycles);
  }
  // The six calls: tables, blocks, tree pairs and DC offsets.
  const auto& calls = calls_of(&func_88031c58);
  ASSERT_GE(calls.size(), 6u);
  const u32 offsets[6] = {0, 16, 256, 272, 512, 528};
  for (u32 b = 0; b < 6; ++b) {
    const Call& call = calls[calls.size() - 6 + b];
    EXPECT_EQ(static_cast<u32>(call.reg(R::a3)), kPictureBlockBuffer + offsets[b]) << b;
    EXPECT_EQ(static_cast<u32>(call.reg(R::a2)), b < 4 ? kPictureQuantA : kPictureQuantAChroma) << b;
    EXPECT_EQ(static_cast<u32>(call.reg(R::t0)), kPictureCodeTreesA + (b < 4 ? 0 : 8 * (b - 3))) << b;
    EXPECT_EQ(call.reg(R::t3), b < 4 ? 991u : 0u) << b;
    EXPECT_EQ(static_cast<s32>(call.reg(R::s2)), -29) << b;  // the flag was taken first
  }
}

// Channel B writes the mirror image of channel A's macroblock to the left of its k0.
TEST_F(PictureMacroblock, ChannelBMirrors) {
  const auto luma = [](u32 x, u32 y) { return static_cast<s32>(8 * x + 128 * (y % 2) + 3 * y); };
  blocks({luma, flat(3), flat(-2)});
  flag_next(1);
  const u32 a = kPage + 640 * 20 + 96;
  set32(R::k0, a);
  ASSERT_FALSE(run_both_ways(&func_88031690).fault);
  flag_next(1);
  set32(R::t0, kPictureCodeTreesB);
  const u32 b = kPage + 640 * 40 + 320;
  set32(R::k0, b);
  const Result result = run_both_ways(&func_88031974);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(reg32(R::k0), b - 32);
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 16; ++x) {
      ASSERT_EQ(pixel(b + 640 * y - 2 - 2 * x), pixel(a + 640 * y + 2 * x)) << x << " " << y;
    }
    ASSERT_EQ(pixel(b + 640 * y), 0x5555);
    ASSERT_EQ(pixel(b + 640 * y - 34), 0x5555);
  }
  EXPECT_EQ(pixel(b - 2), pixel(a));        // the top-left sample's pixel
  EXPECT_EQ(pixel(b - 32), pixel(a + 30));  // the top-right sample's
  const auto& calls = calls_of(&func_88031c58);
  EXPECT_EQ(static_cast<u32>(calls.back().reg(R::a2)), kPictureQuantBChroma);
  EXPECT_EQ(static_cast<u32>(calls[calls.size() - 6].reg(R::a2)), kPictureQuantB);
}

// The colour conversion runs a span's pairs on host values up to a service event: with events at
// its checks (every later check firing) and with none, the same checks at the same clocks,
// registers, cycles and page as with every check firing, where each pair takes its checked path.
// The samples: sums that clamp below and above in each component, with colour differences that
// differ from group to group; samples at the edges of the ranges whose sums fit in 16 bits and
// just past them; and wide ones, some whose sums wrap past 16 bits. Rows whose
// pixels overwrite samples that later pairs of the span load (k0 a pair into the block buffer, or
// for channel B its last pair there) keep the guest's order.
class PictureMacroblockOnHost : public ServiceSweep<PictureMacroblock> {};

TEST_F(PictureMacroblockOnHost, ServiceEventsInsideTheConversion) {
  // A value of wide s16 samples: every bit pattern alike.
  const auto wide = [](u32 seed) {
    return [seed](u32 x, u32 y) { return static_cast<s32>(static_cast<s16>((x * 40503u + y * 9973u + seed) * 2654435761u >> 16)); };
  };
  struct Case {
    const char* name;
    Samples samples;
  };
  const Case cases[] = {
      {"flat colour", {[](u32 x, u32 y) { return static_cast<s32>(19 * x + 23 * y) % 300 - 20; }, flat(-30), flat(45)}},
      {"clamping",
       {[](u32 x, u32 y) { return static_cast<s32>(37 * x + 53 * y) % 700 - 200; },
        [](u32 x, u32 y) { return static_cast<s32>(11 * x + 7 * y) % 160 - 80; },
        [](u32 x, u32 y) { return static_cast<s32>(13 * x + 3 * y) % 200 - 100; }}},
      // Luma 16383 and -16384, colour differences 4095 and -4096 in turn; past them, in one span
      // each, a colour difference of 4097 and of -4097 (spans 1 and 2), luma 16388 and -16385
      // (spans 3 and 4), each where a blue sum would overflow 16 bits; and span 5 with wider Dr.
      {"range edges",
       {[](u32 x, u32 y) {
          if (y / 2 == 3 && x == 3) return 16388;
          if (y / 2 == 4 && x == 0) return -16385;
          return x % 2 ? -16384 : 16383;
        },
        [](u32 x, u32 y) {
          if (y == 1 && x == 2) return 4097;
          if (y == 2 && x == 3) return -4097;
          return x % 2 ? 4095 : -4096;
        },
        [](u32 x, u32 y) {
          if (y == 5) return x % 2 ? 4097 : -4097;
          return x % 2 ? -4096 : 4095;
        }}},
      // Greens left as they are, with Dr -1, 0 and 1 by span (a negative Dr sets bit 31 of them).
      {"green kept", {flat(100), flat(0), [](u32, u32 y) { return static_cast<s32>(y % 3) - 1; }}},
      {"wide", {wide(1), wide(2), wide(3)}},
      // Sums past 16 bits whose low 16 bits lie in 0..255 (left unclamped, their high bits kept).
      {"wrapping",
       {[](u32 x, u32) { return x % 2 ? 32767 : -32768; }, flat(8193),
        [](u32 x, u32) { return x % 2 ? -16384 : 16387; }}},
  };
  struct Placement {
    bool mirrored;
    u32 k0;
  };
  const Placement placements[] = {
      {false, kPage + 640 * 20 + 96},
      {true, kPage + 640 * 20 + 96},
      {false, kPictureBlockBuffer + 4},
      {true, kPictureBlockBuffer + 36},
  };
  for (const Case& c : cases) {
    for (const Placement p : placements) {
      SCOPED_TRACE(testing::Message() << c.name << " " << p.mirrored << " " << std::hex << p.k0);
      blocks(c.samples);
      const u32 rows = p.k0 - 96;
      sweep(
          [&] {
            flag_next(1);
            set32(R::k0, p.k0);
            set32(R::t0, p.mirrored ? kPictureCodeTreesB : kPictureCodeTreesA);
            return run(p.mirrored ? &func_88031974 : &func_88031690);
          },
          GuestBytes{rows, 640 * 16});
    }
  }
}

// A blank macroblock's rows painted on host bytes up to a service event, for both twins, as with
// every check firing.
TEST_F(PictureMacroblockOnHost, ServiceEventsInsideTheBlackRows) {
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    const u32 k0 = kPage + 640 * 20 + 96;
    sweep(
        [&] {
          flag_next(0);
          set32(R::k0, k0);
          return run(mirrored ? &func_88031974 : &func_88031690);
        },
        GuestBytes{k0 - 64, 640 * 16});
  }
}

// Output rows past the end of the 512 KiB RAM: the span or the black rows there take their
// checked path, and the stores past the end reach the board, in the guest's order, the ones
// before it in RAM. Row 15 lies past the end: each pair of span 7 stores two pixels in row 14,
// then two there; the black row there is four doublewords.
TEST_F(PictureMacroblock, RowsPastTheRamReachTheBoard) {
  blocks({flat(128), flat(0), flat(0)});
  for (const u32 flag : {1u, 0u}) {
    SCOPED_TRACE(flag);
    flag_next(flag);
    const u32 k0 = 0x80080000 - 640 * 14 - 64;
    set32(R::k0, k0);
    const Result result = run_both_ways(&func_88031690);
    ASSERT_FALSE(result.fault);
    std::vector<u32> stores;
    for (const Access& a : result.accesses) {
      EXPECT_EQ(a.kind, 'w');
      stores.push_back(a.address);
    }
    std::vector<u32> expected;
    for (u32 i = 0; i < (flag ? 8u : 4u); ++i) {
      if (flag) {
        expected.push_back(0x00080000 + 576 + 4 * i);
        expected.push_back(0x00080000 + 578 + 4 * i);
      } else {
        expected.push_back(0x00080000 + 576 + 8 * i);
      }
    }
    EXPECT_EQ(stores, expected);
    for (u32 y = 0; y < 15; ++y) EXPECT_EQ(pixel(k0 + 640 * y + 30), flag ? 0x4210 : 0) << y;
    EXPECT_EQ(reg32(R::k0), k0 + 32);
  }
}

// A blank macroblock's rows that fault: the store that faults reports its own pc, in the order
// the rows are stored (channel A from k0 up, channel B from k0 - 8 down), and the stores before it
// have landed. A k0 that is not a doubleword's faults at the row's first store with nothing
// written; rows that run past the end of the first user page (0x000 to 0xfff, where the
// addresses that follow map to nothing) fault at the first store past it.
TEST_F(PictureMacroblock, BlackRowsFaultAtTheirOwnStore) {
  struct Case {
    const char* name;
    bool mirrored;
    u32 k0;
    u32 row;  // k0 at the row that faults
    Fault kind;
    u32 address;
    u32 pc;
    u32 landed;  // bytes that row stored before (from its lowest address)
  };
  constexpr u32 kMisaligned = 0x8804128c;
  const Case cases[] = {
      {"A misaligned", false, kMisaligned, kMisaligned, Fault::AddressStore, kMisaligned, 0x880316d0, 0},
      {"B misaligned", true, kMisaligned, kMisaligned, Fault::AddressStore, kMisaligned - 8, 0x880319b4, 0},
      // Row 2 at 0xff0: its first two doublewords land, the third faults.
      {"A past the page", false, 0xff0 - 2 * 640, 0xff0, Fault::BadAddress, 0x1000, 0x880316d8, 16},
      // Row 2 from 0xff0 to 0x100f: its first store, at k0 - 8, faults.
      {"B past the page", true, 0x1010 - 2 * 640, 0x1010, Fault::BadAddress, 0x1008, 0x880319b4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 lowest = c.mirrored ? c.row - 32 : c.row;
    const u32 mapped = lowest < 0x1000 ? std::min(32u, 0x1000 - lowest) : 32;  // the row's bytes in RAM
    for (u32 x = 0; x < mapped; x += 4) poke32(lowest + x, 0x55555555u);
    flag_next(0);
    set32(R::k0, c.k0);
    const Result result = run_both_ways(c.mirrored ? &func_88031974 : &func_88031690);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->kind, c.kind);
    EXPECT_EQ(result.fault->address, c.address);
    EXPECT_EQ(result.fault->pc, c.pc);
    EXPECT_EQ(reg32(R::k0), c.row);
    for (u32 x = 0; x < mapped; x += 4) EXPECT_EQ(peek32(lowest + x), x < c.landed ? 0u : 0x55555555u) << x;
  }
}

// A coded macroblock's pixel pair whose accesses fault reports each access's own pc: a sample
// load past the end of the first user page, with a3 or s3 moved there by what ran at the pair
// loop's first back-edge check (an interrupt, as far as the macroblock can tell), or misaligned;
// a pixel store past that page's end, from a k0 whose rows end there.
class PictureMacroblockPairFaults : public PictureMacroblock {
 protected:
  void service_point(Context& c, u32 pc) override {
    PictureMacroblock::service_point(c, pc);
    if (moved_ || (pc != 0x88031950 && pc != 0x88031c38)) return;
    moved_ = true;
    if (move_a3_ != 0) c.gpr[R::a3] = kit::sx32(move_a3_);
    if (move_s3_ != 0) c.gpr[R::s3] = kit::sx32(move_s3_);
  }
  u32 move_a3_ = 0, move_s3_ = 0;
  bool moved_ = false;
};

TEST_F(PictureMacroblockPairFaults, EachAccessReportsItsOwnPc) {
  struct Case {
    const char* name;
    bool mirrored;
    u32 k0;
    u32 a3, s3;  // moved at the first back-edge check (0: left)
    Fault kind;
    u32 address;
    u32 pc_a, pc_b;  // the faulting access's pc on channel A and on channel B
  };
  constexpr u32 kK0 = kPage + 640 * 20 + 96;
  const Case cases[] = {
      {"Y00 misaligned", false, kK0, 0x88040f71, 0, Fault::AddressLoad, 0x88040f71, 0x880317b0, 0x88031a98},
      {"Y01 past the page", false, kK0, 0xffe, 0, Fault::BadAddress, 0x1000, 0x880317b4, 0x88031a9c},
      {"Y10 past the page", false, kK0, 0xfe0, 0, Fault::BadAddress, 0x1000, 0x880317b8, 0x88031aa0},
      {"Y11 past the page", false, kK0, 0xfde, 0, Fault::BadAddress, 0x1000, 0x880317bc, 0x88031aa4},
      {"Dr past the page", false, kK0, 0, 0x1000 - 528, Fault::BadAddress, 0x1000, 0x880317c0, 0x88031aa8},
      // The first pair's third store, at k0 + 640 (channel B: k0 + 638), is the page's first
      // address past its end.
      {"store past the page", false, 0x1000 - 640, 0, 0, Fault::BadAddress, 0x1000, 0x88031940, 0},
      {"store past the page", true, 0x1000 - 638, 0, 0, Fault::BadAddress, 0x1000, 0, 0x88031c28},
  };
  blocks({flat(128), flat(0), flat(0)});
  for (const Case& c : cases) {
    for (const bool mirrored : {false, true}) {
      const u32 pc = mirrored ? c.pc_b : c.pc_a;
      if (pc == 0) continue;
      SCOPED_TRACE(testing::Message() << c.name << " " << mirrored);
      flag_next(1);
      set32(R::k0, c.k0);
      set32(R::t0, mirrored ? kPictureCodeTreesB : kPictureCodeTreesA);
      move_a3_ = c.a3;
      move_s3_ = c.s3;
      const bool moves = c.a3 != 0 || c.s3 != 0;
      if (moves) service_everywhere();
      const Result result =
          run_both_ways(mirrored ? &func_88031974 : &func_88031690, Mode::Alone, [&] { moved_ = false; });
      ctx.next_event_cycle = board.next = ~u64{0};
      ASSERT_TRUE(result.fault);
      EXPECT_EQ(moved_, moves);
      EXPECT_EQ(result.fault->kind, c.kind);
      EXPECT_EQ(result.fault->address, c.address);
      EXPECT_EQ(result.fault->pc, pc);
    }
  }
}

}  // namespace
