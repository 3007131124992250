// The stage background: the directory fix-up, the screen selection, the band decoder on coded
// streams written by a small encoder, and the blitter's selection of the step, its fine-offset
// shifts and half-pixel mixes, its cycles and its writes past the 512 KiB RAM. A small package
// lives in guest RAM: a directory, stored and coded screen entries, pictures and shift maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"
#include "tests/gen/picture/both_ways.h"
#include "gen/vars/kernel.h"
#include "gen/vars/picture.h"

namespace picture_background_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x8800ce00;
constexpr u32 kPictureBase = 0x88200000;  // picture 0
constexpr u32 kPictureBytes = 153600;
constexpr u32 kEntries = 0x88400000;  // ScreenEntry of step i at kEntries + 0x4000 i
constexpr u32 kShiftBlock = 0x885b1800;
constexpr u32 kMaps = kShiftBlock + 0x100;  // shift map of step i at kMaps + 1200 i
constexpr u32 kPage0 = 0x80030000;
constexpr u32 kPage1 = 0x80058000;
constexpr u32 kSteps = 3;  // W: screens for steps 0 to 3

constexpr u32 picture(s32 p) { return kPictureBase + static_cast<u32>(p) * kPictureBytes; }
constexpr u32 entry(u32 step) { return kEntries + 0x4000 * step; }

// An RGB555 pixel with every field below 31, so that a mix of two has no carries between fields.
u16 pixel_of(std::mt19937& random) {
  return static_cast<u16>((random() % 31) | ((random() % 31) << 5) | ((random() % 31) << 10));
}

// The 50 % mix of the pixel a with its neighbour b, field by field: (a + 1) / 2 + b / 2.
u16 mix(u16 a, u16 b) {
  u16 out = 0;
  for (int shift = 0; shift < 15; shift += 5) {
    const u32 fa = (a >> shift) & 31;
    const u32 fb = (b >> shift) & 31;
    out = static_cast<u16>(out | (((fa + 1) / 2 + fb / 2) << shift));
  }
  return out;
}

// Packs 18-bit codes most significant bit first, the first starting `first_bit` bits into word 0.
std::vector<u32> encode(const std::vector<u32>& codes, u32 first_bit) {
  std::vector<u32> words((first_bit + 18 * codes.size()) / 32 + 2, 0);
  u32 bit = first_bit;
  for (const u32 code : codes) {
    for (int b = 17; b >= 0; --b, ++bit) {
      if ((code >> b) & 1) words[bit / 32] |= 0x80000000u >> (bit % 32);
    }
  }
  return words;
}

// Cycles of one band of codes whose first starts at bit position `bit`: 25 a code, 5 more when
// it straddles two words, 2 more when the position passes the word's end; the two strip ends.
u64 band_cycles(u32 bit) {
  u64 cycles = 11;
  for (int k = 0; k < 160; ++k) {
    cycles += 25 + (bit >= 15 ? 5 : 0) + (bit + 18 >= 32 ? 2 : 0);
    bit = (bit + 18) % 32;
  }
  return cycles + 4 + 8;
}

// The runs of the band decoder and the blitter take both ways, the host forms refused and
// allowed (run_both_ways); the fix-up's and the selection's have none.
class Background : public picture::BothWays<GuestTest> {
 protected:
  Background() {
    set32(R::sp, kStack);
    set32(R::ra, kCallerRa);
  }

  // A directory already made absolute: picture base, ShiftMapBlock, stored screens p = i.
  void absolute_directory() {
    poke32(kBackgroundPictureBase, kPictureBase);
    poke32(kBackgroundShiftMaps, kShiftBlock);
    for (u32 i = 0; i < 120; ++i) poke32(kBackgroundScreenEntries + 4 * i, entry(std::min(i, kSteps)));
    for (u32 i = 0; i <= kSteps; ++i) stored_screen(i, static_cast<s16>(i));
  }
  void stored_screen(u32 step, s16 p) {
    poke16(entry(step), 0xffff);
    poke16(entry(step) + 2, static_cast<u16>(p));
  }
  void coded_screen(u32 step, s16 atlas, const std::vector<u32>& words) {
    poke16(entry(step), 0);
    poke16(entry(step) + 2, static_cast<u16>(atlas));
    for (std::size_t i = 0; i < words.size(); ++i) poke32(entry(step) + 4 + 4 * static_cast<u32>(i), words[i]);
  }
  void big_endian(u32 address, u32 value) {
    for (int i = 0; i < 4; ++i) poke8(address + i, static_cast<u8>(value >> (24 - 8 * i)));
  }
  // The ShiftMapBlock: W, and step i's map at kMaps + 1200 i, all its rates `rate`.
  void shift_maps(u32 steps, s8 rate) {
    big_endian(kShiftBlock + 8, steps);
    for (u32 i = 0; i < steps + 1; ++i) {
      big_endian(kShiftBlock + 12 + 4 * i, kMaps + 1200 * i - kShiftBlock);
      for (u32 b = 0; b < 1200; ++b) poke8(kMaps + 1200 * i + b, static_cast<u8>(rate));
    }
  }
  void random_picture(s32 p, u32 seed) {
    std::mt19937 random(seed);
    for (u32 i = 0; i < kPictureBytes; i += 2) poke16(picture(p) + i, pixel_of(random));
  }

  // One frame of the blitter: position k1 into the page at `dest`.
  void blit_set_up(s32 position, u32 dest = kPage0, u8 mode = 1) {
    poke8(kGameMode, mode);
    set32(R::k0, dest);
    set32(R::k1, static_cast<u32>(position));
    set32(R::s7, kShiftBlock);
    set(R::v0, 0);
  }
  Result blit(s32 position, u32 dest = kPage0, u8 mode = 1) {
    blit_set_up(position, dest, mode);
    return run_both_ways(&func_88030ac0);
  }
  u32 fw(Fpr f) const { return static_cast<u32>(ctx.fpr[f]); }
  // One band from the block loop's head: the blocks at k0 up to k0 + 640, their rates at s7 and
  // sources at gp, fine offset n; after the band the loop returns to kCallerRa (v1 is k0).
  void band_set_up(u32 k0, u32 gp, u32 s7, u32 n) {
    set32(R::k0, k0);
    set32(R::v0, k0 + 640);
    set32(R::v1, k0);
    set32(R::gp, gp);
    set32(R::s7, s7);
    set32(R::k1, 0x88030c68 - 4 * n);
    set(R::s6, 0x7bde7bde7bde7bdeu);
    set(R::fp, 0x0421042104210421u);
    set32(R::sp, kStack);
    poke32(kStack, kCallerRa);
    set32(R::ra, 0x88030c38);
  }
  Result band(u32 k0, u32 gp, u32 s7, u32 n) {
    band_set_up(k0, gp, s7, n);
    return run_both_ways(&func_88030c3c);
  }

  // The last `bytes` of the 8 MiB RAM hold random pixels; the board answers kBoardValue there.
  static constexpr u32 kRamEnd = 0x88800000;
  static constexpr u64 kBoardValue = 0x3def042112340000u;  // pixels with every field below 31
  void end_of_ram_pixels(u32 bytes) {
    board.read_value = kBoardValue;
    std::mt19937 random(bytes);
    for (u32 a = kRamEnd - bytes; a < kRamEnd; a += 2) poke16(a, pixel_of(random));
  }
  // What the guest reads at `address`, in RAM or from the board's doubleword past its end.
  u8 byte_at(u32 address) {
    return address < kRamEnd ? peek8(address) : static_cast<u8>(kBoardValue >> (8 * (address - kRamEnd)));
  }
  u16 pixel_at(u32 address) { return static_cast<u16>(byte_at(address) | (byte_at(address + 1) << 8)); }
  u64 dword_at(u32 address) {
    u64 value = 0;
    for (u32 i = 8; i-- > 0;) value = (value << 8) | byte_at(address + i);
    return value;
  }
};

// ---- Directory fix-up ----------------------------------------------------------------------

TEST_F(Background, FixupAddsEachWordsOwnAddressAndIsNotIdempotent) {
  for (u32 i = 0; i < 122; ++i) poke32(kBackgroundDirectory + 4 * i, i == 7 ? 0x100 : 0);
  service_everywhere();
  const Result first = run(&func_88030fd8);
  ASSERT_FALSE(first.fault);
  EXPECT_EQ(first.cycles, 737u);
  EXPECT_EQ(first.service_pcs.size(), 122u);  // the entry and 121 back edges
  EXPECT_EQ(first.service_pcs.back(), 0x88030ff4u);
  for (u32 i = 0; i < 122; ++i) {
    const u32 own = kBackgroundDirectory + 4 * i;
    EXPECT_EQ(peek32(own), own + (i == 7 ? 0x100 : 0)) << i;
  }
  EXPECT_EQ(reg32(R::v1), 0x885b11e8u);
  EXPECT_EQ(reg(R::a0), 0u);
  EXPECT_EQ(reg32(R::a1), 0x885b11e4u);
  // A second run on the same load adds the addresses again.
  ASSERT_FALSE(run(&func_88030fd8).fault);
  for (u32 i = 0; i < 122; ++i) {
    const u32 own = kBackgroundDirectory + 4 * i;
    EXPECT_EQ(peek32(own), 2 * own + (i == 7 ? 0x100 : 0)) << i;
  }
}

// ---- Screen selection ----------------------------------------------------------------------

TEST_F(Background, SelectionSetsTheDecoderStateAndKeepsTheRegisters) {
  absolute_directory();
  struct Case {
    s16 picture;
    s16 kind;
  };
  for (const Case c : {Case{2, -1}, Case{-1, 0}, Case{0x7fff, 5}}) {
    SCOPED_TRACE(c.picture);
    poke16(entry(1), static_cast<u16>(c.kind));
    poke16(entry(1) + 2, static_cast<u16>(c.picture));
    for (int i = 1; i < 32; ++i) ctx.gpr[i] = kit::sx32(0x11111111u * static_cast<u32>(i % 15 + 1));
    set32(R::sp, kStack);
    set32(R::ra, kCallerRa);
    set(R::s4, 1);
    set32(R::k0, kPage1 + 640);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result result = run(&func_88031004);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, 34u);
    const u32 product = static_cast<u32>(c.picture) * kPictureBytes;  // modulo 2^32
    EXPECT_EQ(fw(R::f0), entry(1) + 4);
    EXPECT_EQ(fw(R::f1), 0u);
    EXPECT_EQ(fw(R::f2), kPictureBase + product);
    EXPECT_EQ(static_cast<s32>(fw(R::f4)), c.kind);
    EXPECT_EQ(fw(R::f5), kPage1 + 640);
    EXPECT_EQ(fw(R::f20), 1u);
    EXPECT_EQ(static_cast<u32>(ctx.lo), product);
    before[R::at] = kit::sx32(0x885b1008);
    EXPECT_TRUE(same_registers(before, ctx.gpr));
  }
}

// ---- Band decoder --------------------------------------------------------------------------

class BandDecoder : public Background {
 protected:
  static constexpr u32 kStream = 0x885c0000;

  // The decoder state for a coded screen: the stream at kStream, bit position `bit`, the atlas.
  void coded_state(u32 bit, u32 atlas) {
    ctx.fpr[R::f0] = 0xdead000000000000u | kStream;  // the upper halves stay
    ctx.fpr[R::f1] = bit;
    ctx.fpr[R::f2] = atlas;
    ctx.fpr[R::f4] = 0;
    ctx.fpr[R::f5] = kPage0;
  }
  // Every block of band_buffer against the atlas pixels its code names.
  void expect_band(const std::vector<u32>& codes, std::size_t first, u32 atlas) {
    for (u32 s = 0; s < 2; ++s) {
      for (u32 x = 0; x < 320; ++x) {
        const u32 code = codes[first + 80 * s + x / 4];
        for (u32 r = 0; r < 4; ++r) {
          const u32 at = kBandBuffer + 640 * (4 * s + r) + 2 * x;
          ASSERT_EQ(peek16(at), peek16(atlas + 2 * code + 640 * r + 2 * (x % 4)))
              << "strip " << s << " row " << r << " x " << x;
        }
      }
    }
  }
};

TEST_F(BandDecoder, ZeroCodesRepeatTheAtlasCorner) {
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 4; ++x) poke16(picture(0) + 640 * y + 2 * x, static_cast<u16>((y << 8) | x));
  }
  coded_state(0, picture(0));
  set32(R::k0, kPage0);
  const Result result = run_both_ways(&func_8803108c);
  ASSERT_FALSE(result.fault);
  for (u32 r = 0; r < 8; ++r) {
    for (u32 group = 0; group < 80; ++group) {
      const u64 expected = 0x0003000200010000u | (0x0100010001000100u * (r % 4));
      ASSERT_EQ(peek64(kBandBuffer + 640 * r + 8 * group), expected) << r << " " << group;
    }
  }
  EXPECT_EQ(fw(R::f0), kStream + 4 * 90);
  EXPECT_EQ(ctx.fpr[R::f0] >> 32, 0xdead0000u);
  EXPECT_EQ(fw(R::f1), 0u);
  EXPECT_EQ(reg32(R::gp), kBandBuffer);
  EXPECT_EQ(result.cycles, band_cycles(0));
}

// Codes that start at every kind of bit position (14 ends exactly at bit 0; 15 and 31 straddle),
// two bands in a row with the state carried between them.
TEST_F(BandDecoder, CodesAcrossWordBoundariesAndBands) {
  for (const u32 first_bit : {0u, 14u, 15u, 31u}) {
    SCOPED_TRACE(first_bit);
    std::mt19937 random(first_bit);
    std::vector<u32> codes(320);
    for (u32& code : codes) code = random() & 0x3ffff;
    codes[0] = 0x3ffff;
    codes[1] = 0x20001;
    const std::vector<u32> words = encode(codes, first_bit);
    for (std::size_t i = 0; i < words.size(); ++i) poke32(kStream + 4 * static_cast<u32>(i), words[i]);
    random_picture(1, 9);  // the atlas and the picture after it, which codes may reach
    random_picture(2, 10);
    random_picture(3, 11);
    coded_state(first_bit, picture(1));
    set32(R::k0, kPage0);
    service_everywhere();
    const Result band0 = run_both_ways(&func_8803108c);
    ASSERT_FALSE(band0.fault);
    expect_band(codes, 0, picture(1));
    EXPECT_EQ(band0.cycles, band_cycles(first_bit));
    EXPECT_EQ(std::count(band0.service_pcs.begin(), band0.service_pcs.end(), 0x88031130u), 158);
    EXPECT_EQ(std::count(band0.service_pcs.begin(), band0.service_pcs.end(), 0x8803113cu), 1);
    const u32 bits = first_bit + 18 * 160;
    EXPECT_EQ(fw(R::f0), kStream + 4 * (bits / 32));
    EXPECT_EQ(fw(R::f1), bits % 32);

    set32(R::k0, kPage0 + 8 * 640);
    const Result band1 = run_both_ways(&func_8803108c);
    ASSERT_FALSE(band1.fault);
    expect_band(codes, 160, picture(1));
    EXPECT_EQ(band1.cycles, band_cycles(bits % 32));
  }
}

TEST_F(BandDecoder, StoredScreenIsReadInPlace) {
  ctx.fpr[R::f2] = picture(2);
  ctx.fpr[R::f4] = 0xffffffffu;
  ctx.fpr[R::f5] = kPage1 + 3 * 640;
  for (const u32 band : {0u, 1u, 29u}) {
    set32(R::k0, kPage1 + 3 * 640 + 8 * 640 * band);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result result = run_both_ways(&func_8803108c);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, 9u);
    before[R::a0] = kit::sx32(8 * 640 * band);
    before[R::gp] = kit::sx32(picture(2) + 8 * 640 * band);
    EXPECT_TRUE(same_registers(before, ctx.gpr)) << band;
  }
}

// A code whose four rows end at the last byte of the 8 MiB RAM is copied in RAM; one byte
// further, the last row's second load of every code reaches the board.
TEST_F(BandDecoder, CodeRowsAtTheEndOfTheRam) {
  end_of_ram_pixels(4096);
  for (const u32 past : {0u, 1u}) {
    SCOPED_TRACE(past);
    const u32 atlas = kRamEnd - 1928 + past;  // every code 0
    coded_state(0, atlas);
    set32(R::k0, kPage0);
    const Result result = run_both_ways(&func_8803108c);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, band_cycles(0));
    ASSERT_EQ(result.accesses.size(), 160 * past);
    for (const Access& a : result.accesses) {
      EXPECT_EQ(a.kind, 'r');
      EXPECT_EQ(a.address, 0x08800000u);
    }
    for (u32 r = 0; r < 8; ++r) {
      for (u32 group = 0; group < 80; ++group) {
        ASSERT_EQ(peek64(kBandBuffer + 640 * r + 8 * group), dword_at(atlas + 640 * (r % 4))) << r << " " << group;
      }
    }
    EXPECT_EQ(reg(R::t6), dword_at(atlas + 1920));
    EXPECT_EQ(reg32(R::t1), atlas);
    EXPECT_EQ(reg32(R::t2), kBandBuffer + 5120);
  }
}

// ---- Blitter ------------------------------------------------------------------------------

// The step and the fine offset a position selects: a0 is the step, k1 the computed-jump target
// 0x88030c68 - 4n, s7 ends past the 1,200 rates of the shift map read (entry 0 when n is 0).
TEST_F(Background, PositionsSelectStepAndFineOffset) {
  absolute_directory();
  shift_maps(kSteps, 0);
  struct Case {
    u8 mode;
    s32 position;
    u32 step;
    u32 n;
  };
  const Case cases[] = {
      {1, 0, 0, 0},   {1, 8, 1, 0},    {1, 16, 2, 0},  {1, 13, 1, 5},  {1, 24, 3, 0},
      {1, 25, 3, 0},  {1, 1000, 3, 0}, {1, -5, 3, 0},  {10, -1, 3, 0}, {13, 29, 0, 5},
      {13, 24, 0, 0}, {13, 11, 1, 3},  {13, 23, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " position " << c.position);
    const Result result = blit(c.position, kPage0, c.mode);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(reg(R::a0), c.step);
    EXPECT_EQ(fw(R::f20), c.step);
    EXPECT_EQ(reg32(R::k1), 0x88030c68u - 4 * c.n);
    EXPECT_EQ(reg32(R::s7), kMaps + 1200 * (c.n != 0 ? c.step : 0) + 1200);
    EXPECT_EQ(fw(R::f2), picture(static_cast<s32>(c.step)));
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kCallerRa);
  }
}

// With a step count of 0 in mode 13 the division is not made: the position is what HI held.
TEST_F(Background, ModeThirteenWithNoStepsTakesHi) {
  absolute_directory();
  shift_maps(0, 0);
  ctx.hi = 21;
  ASSERT_FALSE(blit(1000, kPage0, 13).fault);
  EXPECT_EQ(reg(R::a0), 2u);
  EXPECT_EQ(reg32(R::k1), 0x88030c68u - 4 * 5);
}

// The page against a model of the shift rule: each block's source at its own place plus the
// even part of (n * rate) >> 3 bytes, mixed with the pixel 2 bytes on when that is odd. The
// cycles: 69 + n per block of an even shift, 181 + n for an odd one.
TEST_F(Background, FineOffsetsShiftAndMixEveryBlock) {
  absolute_directory();
  struct Case {
    s32 rate;  // -128 to 127; 1000 for random rates per block
    u32 n;
  };
  std::vector<Case> cases = {{16, 3}, {5, 3}, {-3, 1}, {127, 7}, {-128, 7}, {1000, 5}, {1000, 1}, {0, 4}};
  for (u32 n = 1; n < 8; ++n) cases.push_back({8, n});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " n " << c.n);
    const u32 step = 2;
    shift_maps(kSteps, 0);
    std::mt19937 random(c.n);
    for (u32 b = 0; b < 1200; ++b) {
      const s32 rate = c.rate == 1000 ? static_cast<s32>(random() % 256) - 128 : c.rate;
      poke8(kMaps + 1200 * step + b, static_cast<u8>(rate));
    }
    random_picture(1, 1);
    random_picture(2, 2);
    random_picture(3, 3);
    const u32 screen = picture(2);
    const Result result = blit(static_cast<s32>(8 * step + c.n), kPage0);
    ASSERT_FALSE(result.fault);
    u64 cycles = 48 + 34 + 36 + 5;
    for (u32 band = 0; band < 30; ++band) {
      cycles += 3 + 9 + 4;
      for (u32 block = 0; block < 40; ++block) {
        const s32 rate = static_cast<s8>(peek8(kMaps + 1200 * step + 40 * band + block));
        const s32 shift = (static_cast<s32>(c.n) * rate) >> 3;
        const s32 even = shift & ~1;
        const bool odd = (shift & 1) != 0;
        cycles += (odd ? 181 : 69) + c.n;
        for (u32 y = 0; y < 8; ++y) {
          for (u32 x = 0; x < 8; ++x) {
            const u32 place = 640 * (8 * band + y) + 16 * block + 2 * x;
            const u32 from = screen + place + static_cast<u32>(even);
            const u16 expected = odd ? mix(peek16(from), peek16(from + 2)) : peek16(from);
            ASSERT_EQ(peek16(kPage0 + place), expected) << "band " << band << " block " << block << " y " << y
                                                        << " x " << x;
          }
        }
      }
    }
    EXPECT_EQ(result.cycles, cycles);
  }
}

// The 64-bit mix: two equal pixels give the pixel; a field at 31 in the pixel at t8 carries into
// the next field.
TEST_F(Background, MixArithmeticOnWholeDoublewords) {
  absolute_directory();
  shift_maps(kSteps, 8);  // n = 1: shift 1, an odd one with the source at its own place
  struct Case {
    u16 a, b, expected;
  };
  const Case cases[] = {
      {0x1234, 0x1234, 0x1234},  // fields 20, 17, 4
      {0x001f, 0x0000, 0x0020},  // red 31: (31 + 1) carries into green
      {0x03e0, 0x0000, 0x0400},  // green 31 carries into blue
      {0x7c00, 0x7c00, 0x3c00},  // blue 31 carries out of the pixel into bit 15, cleared
      {0x0000, 0x7fff, 0x3def},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    poke16(picture(0), c.a);
    poke16(picture(0) + 2, c.b);
    ASSERT_FALSE(blit(1).fault);
    EXPECT_EQ(peek16(kPage0), c.expected);
  }
}

// A coded screen at fine offset 0: every pixel (x, 8j + 4s + r) from code 160j + 80s + x / 4.
TEST_F(Background, CodedScreenDrawsItsBlocks) {
  absolute_directory();
  shift_maps(kSteps, 100);
  random_picture(0, 5);
  random_picture(1, 6);
  std::mt19937 random(3);
  std::vector<u32> codes(4800);
  for (u32& code : codes) code = random() % (153600 / 2);
  coded_screen(1, 0, encode(codes, 0));
  const Result result = blit(8);
  ASSERT_FALSE(result.fault);
  for (u32 y = 0; y < 240; ++y) {
    for (u32 x = 0; x < 320; ++x) {
      const u32 code = codes[160 * (y / 8) + 80 * ((y / 4) % 2) + x / 4];
      ASSERT_EQ(peek16(kPage0 + 640 * y + 2 * x), peek16(picture(0) + 2 * code + 640 * (y % 4) + 2 * (x % 4)))
          << x << " " << y;
    }
  }
  u64 cycles = 48 + 1 + 34 + 36 + 5;  // n = 0 takes one more in the set-up
  u32 bit = 0;
  for (u32 band = 0; band < 30; ++band) {
    cycles += 3 + band_cycles(bit) + 4 + 40 * 69;
    bit = (bit + 160 * 18) % 32;
  }
  EXPECT_EQ(result.cycles, cycles);
}

// The service checks of a block: the computed jump, the store call and the back edge; the band
// head's and the band decoder's entries once a band.
TEST_F(Background, ServicePointsOfTheBlockLoop) {
  absolute_directory();
  shift_maps(kSteps, 16);
  service_everywhere();
  const Result result = blit(3);
  ASSERT_FALSE(result.fault);
  const auto count = [&](u32 pc) { return std::count(result.service_pcs.begin(), result.service_pcs.end(), pc); };
  EXPECT_EQ(count(0x88030c40), 1200);
  EXPECT_EQ(count(0x88030c8c), 1200);
  EXPECT_EQ(count(0x88030ca0), 39 * 30);
  EXPECT_EQ(count(0x88030c30), 30);
  EXPECT_EQ(count(0x8803108c), 30);
  EXPECT_EQ(count(0x88030c3c), 30);
  EXPECT_EQ(count(0x88030c7c) + count(0x88030c84), 0);
}

// The jump to a target outside the routine leaves through the function table; the fine-offset-0
// entry and the store entry hold their own code.
TEST_F(Background, EntriesReachedThroughTheTable) {
  // func_88030ccc: the 16 doublewords of the block to k0, returning to ra.
  const Reg block[16] = {R::a0, R::a1, R::a2, R::a3, R::t0, R::t1, R::t2, R::t3,
                         R::t4, R::t5, R::t6, R::t7, R::s0, R::s1, R::s2, R::s3};
  for (u32 i = 0; i < 16; ++i) set(block[i], 0x0101010101010101u * (i + 1));
  set32(R::k0, kPage0 + 640);
  set32(R::ra, 0x88030c94);
  Result store = run_both_ways(&func_88030ccc);
  ASSERT_FALSE(store.fault);
  EXPECT_EQ(store.cycles, 17u);
  EXPECT_EQ(store.returned_to, 0x88030c94u);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(peek64(kPage0 + 640 + 640 * (i / 2) + 8 * (i % 2)), 0x0101010101010101u * (i + 1));

  // func_88030c3c with a k1 outside the routine: the indirect tail path at the jump's pc.
  set32(R::s7, kMaps);
  set32(R::k1, 0x88030ac0);
  Result away = run_both_ways(&func_88030c3c);
  ASSERT_FALSE(away.fault);
  EXPECT_EQ(away.continuation, &func_88030ac0);
  EXPECT_EQ(away.cycles, 3u);

  // func_88030c68 on a block of band 0, not the band's last: continues in func_88030c3c.
  absolute_directory();
  random_picture(0, 4);
  set32(R::k0, kPage0);
  set32(R::v0, kPage0 + 640);
  set32(R::gp, picture(0));
  set(R::s4, 0);
  set(R::s6, 0x7bde7bde7bde7bdeu);
  set(R::fp, 0x0421042104210421u);
  set32(R::ra, 0x88030c38);
  ctx.continuation = nullptr;
  Result unshifted = run_both_ways(&func_88030c68);
  ASSERT_FALSE(unshifted.fault);
  EXPECT_EQ(unshifted.continuation, &func_88030c3c);
  EXPECT_EQ(unshifted.cycles, 66u);
  for (u32 y = 0; y < 8; ++y) EXPECT_EQ(peek64(kPage0 + 640 * y + 8), peek64(picture(0) + 640 * y + 8));
}

// A block whose source ends at the last byte of the 8 MiB RAM is loaded in RAM, plain or mixed
// with the pixels 2 bytes on; a pixel further, only the last doubleword's second load reaches
// the board. The cycles and the registers the loads leave are the same either way.
TEST_F(Background, BlockLoadsAtTheEndOfTheRam) {
  end_of_ram_pixels(8192);
  constexpr u64 kMask = 0x7bde7bde7bde7bdeu;
  for (const bool mixed : {false, true}) {
    for (const u32 past : {0u, 2u}) {
      SCOPED_TRACE(testing::Message() << "mixed " << mixed << " past " << past);
      const u32 source = kRamEnd - 4496 - (mixed ? 2 : 0) + past;
      set32(R::k0, kPage0);
      set32(R::v0, kPage0 + 640);
      set32(R::gp, source);
      set(R::s4, mixed ? 8 : 0);  // a shift of 1 mixes the block at its own place
      set(R::s6, kMask);
      set(R::fp, 0x0421042104210421u);
      set32(R::ra, 0x88030c38);
      ctx.continuation = nullptr;
      const Result result = run_both_ways(&func_88030c68);
      ASSERT_FALSE(result.fault);
      EXPECT_EQ(result.continuation, &func_88030c3c);
      EXPECT_EQ(result.cycles, mixed ? 178u : 66u);
      ASSERT_EQ(result.accesses.size(), past != 0 ? 1u : 0u);
      for (const Access& a : result.accesses) {
        EXPECT_EQ(a.kind, 'r');
        EXPECT_EQ(a.address, 0x08800000u);
      }
      for (u32 y = 0; y < 8; ++y) {
        for (u32 x = 0; x < 8; ++x) {
          const u32 from = source + 640 * y + 2 * x;
          const u16 expected = mixed ? mix(pixel_at(from), pixel_at(from + 2)) : pixel_at(from);
          ASSERT_EQ(peek16(kPage0 + 640 * y + 2 * x), expected) << y << " " << x;
        }
      }
      if (mixed) {
        EXPECT_EQ(reg(R::s4), dword_at(source + 2 + 4480) & kMask);
        EXPECT_EQ(reg(R::s5), dword_at(source + 2 + 4488) & kMask);
      }
    }
  }
}

// The store of a block that ends at the last byte of the 512 KiB RAM stays in RAM; 8 bytes
// further, its last doubleword reaches the board; a misaligned one faults at its first store.
TEST_F(Background, BlockStoreAtTheEndOfTheRam) {
  const Reg block[16] = {R::a0, R::a1, R::a2, R::a3, R::t0, R::t1, R::t2, R::t3,
                         R::t4, R::t5, R::t6, R::t7, R::s0, R::s1, R::s2, R::s3};
  for (u32 i = 0; i < 16; ++i) set(block[i], 0x0101010101010101u * (i + 1));
  constexpr u32 kSramEnd = 0x80080000;
  for (const u32 to : {kSramEnd - 4496, kSramEnd - 4488, kPage0 + 4}) {
    SCOPED_TRACE(to);
    set32(R::k0, to);
    set32(R::ra, 0x88030c94);
    const Result result = run_both_ways(&func_88030ccc);
    if (to % 8 != 0) {
      ASSERT_TRUE(result.fault);
      EXPECT_EQ(result.fault->kind, Fault::AddressStore);
      EXPECT_EQ(result.fault->pc, 0x88030cccu);
      EXPECT_EQ(result.fault->address, to);
      continue;
    }
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, 17u);
    EXPECT_EQ(result.returned_to, 0x88030c94u);
    const bool reaches_board = to + 4496 > kSramEnd;
    ASSERT_EQ(result.accesses.size(), reaches_board ? 1u : 0u);
    if (reaches_board) {
      EXPECT_EQ(result.accesses[0].kind, 'w');
      EXPECT_EQ(result.accesses[0].address, 0x80000u);
      EXPECT_EQ(result.accesses[0].value, 0x1010101010101010u);
    }
    for (u32 i = 0; i < (reaches_board ? 15u : 16u); ++i) {
      EXPECT_EQ(peek64(to + 640 * (i / 2) + 8 * (i % 2)), 0x0101010101010101u * (i + 1)) << i;
    }
  }
}

// A start row of 20 in the second page: the last rows lie past the 512 KiB RAM; their stores
// reach the board, which ignores them.
TEST_F(Background, RowsPastTheRamReachTheBoard) {
  absolute_directory();
  shift_maps(kSteps, 0);
  random_picture(0, 8);
  const Result result = blit(0, kPage1 + 20 * 640);
  ASSERT_FALSE(result.fault);
  u32 writes = 0;
  for (const Access& a : result.accesses) {
    ASSERT_EQ(a.kind, 'w');
    ASSERT_GE(a.address, 0x80000u);
    ASSERT_LT(a.address, 0x80000u + 20 * 640);
    ++writes;
  }
  EXPECT_EQ(writes, (kPage1 + 20 * 640 + kPictureBytes - 0x80080000u) / 8);
  EXPECT_EQ(peek16(0x8007fffe), peek16(picture(0) + (0x8007fffeu - kPage1 - 20 * 640)));
}

// The blocks run on host values between service events: with events at checks spread over the
// frame (every check from there on firing) and with none, the same checks at the same clocks,
// registers, cycles and page as with every check firing, where every block takes its lines. In
// the second page the RAM ends 320 bytes into the last row: the last band's first 20 blocks run
// on host values, the other 20 take their lines after them.
class BackgroundOnHost : public ServiceSweep<Background> {};

TEST_F(BackgroundOnHost, ServiceEventsBetweenBlocks) {
  absolute_directory();
  const u32 step = 1;
  shift_maps(kSteps, 0);
  std::mt19937 random(5);
  for (u32 b = 0; b < 1200; ++b) poke8(kMaps + 1200 * step + b, static_cast<u8>(random() % 256));
  random_picture(1, 1);
  random_picture(2, 2);
  constexpr u32 kSmallRamEnd = 0x80080000;
  for (const u32 page : {kPage0, kSmallRamEnd - (kPictureBytes - 320)}) {
    SCOPED_TRACE(page);
    const u32 bytes = std::min(kPictureBytes, kSmallRamEnd - page);
    sweep(
        [&] {
          blit_set_up(static_cast<s32>(8 * step + 5), page);
          return run(&func_88030ac0);
        },
        GuestBytes{page, bytes}, 97);
  }
}

// One band with random rates, every service point of its blocks swept: a run of whole blocks on
// host values stops before the first block whose checks would fire. Where the band's rates,
// sources or destination cross the end of a RAM, the blocks take their lines from the first that
// reaches past it.
TEST_F(BackgroundOnHost, ServiceEventsInsideABand) {
  end_of_ram_pixels(16384);
  random_picture(1, 7);
  constexpr u32 kSmallRamEnd = 0x80080000;
  struct Case {
    const char* name;
    u32 k0, gp, s7, n;
  };
  // The last block's rate 8 makes it a mix at n = 7, a plain copy at n = 8.
  const Case cases[] = {
      {"in RAM, the last block mixed", kPage0, picture(1) + 640 * 80, kMaps, 7},
      {"in RAM, the last block plain", kPage0, picture(1) + 640 * 80, kMaps, 8},
      {"sources past the RAM's end", kPage0, kRamEnd - (16 * 39 + 7 * 640 + 16) - 48, kMaps, 7},
      {"destination past the RAM's end", kSmallRamEnd - 4480 - 320, picture(1), kMaps, 7},
      {"rates past the RAM's end", kPage0, picture(1), kRamEnd - 20, 7},
  };
  std::mt19937 random(11);
  for (u32 b = 0; b < 39; ++b) poke8(kMaps + b, static_cast<u8>(random() % 256));
  poke8(kMaps + 39, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 bytes = std::min(8u * 640, kSmallRamEnd - c.k0);
    sweep(
        [&] {
          band_set_up(c.k0, c.gp, c.s7, c.n);
          return run(&func_88030c3c);
        },
        GuestBytes{c.k0, bytes});
  }
}

// A negative shift that takes a block's source below 0x80000000 traps at its addition, after
// blocks that can run on host values: the same fault, cycles, registers and page as when every
// block takes its lines (host forms refused).
TEST_F(Background, OverflowTrapInsideABand) {
  for (u32 b = 0; b < 40; ++b) poke8(kMaps + b, 0);
  poke8(kMaps + 3, static_cast<u8>(-64));  // n = 8: a shift of -64 bytes from 0x80000030
  for (u32 a = kPage0; a < kPage0 + 8 * 640; a += 8) poke64(a, 0x5555555555555555u);
  const Result result = band(kPage0, 0x80000000, kMaps, 8);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x88030c74u);
  EXPECT_EQ(peek8(kPage0 + 16 * 2), peek8(0x80000020));  // block 2 was stored
  EXPECT_EQ(peek8(kPage0 + 16 * 3), 0x55);  // block 3 was not
}

}  // namespace
