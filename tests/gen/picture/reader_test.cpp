// The picture decoder's bit reader, code trees, dequantiser tables and inverse transform: byte
// streams, trees and quantiser bases in guest RAM, fields read against a host bit reader,
// cycles summed from the routines' block counts.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/picture/transform.h"
#include "tests/gen/picture/transform_model.h"
#include "gen/vars/picture.h"

namespace picture_reader_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::picture;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kCallerRa = 0x88031c80;
constexpr u32 kStream = 0x88100000;

class PictureReader : public GuestTest {
 protected:
  PictureReader() {
    set32(R::sp, kStack);
    set32(R::ra, kCallerRa);
  }
  void random_bytes(u32 address, u32 count, u32 seed) {
    std::mt19937 random(seed);
    for (u32 i = 0; i < count; ++i) poke8(address + i, static_cast<u8>(random()));
  }
  // Stream bit k: bit k % 8 of the byte at kStream + k / 8.
  u64 bits(u32 position, u32 n) {
    u64 value = 0;
    for (u32 i = 0; i < n; ++i) value |= u64{(peek8(kStream + (position + i) / 8) >> ((position + i) % 8)) & 1u} << i;
    return value;
  }
  // The reader as initialise and load leave it at byte `at` of the stream.
  void start_reader(u32 at) {
    set32(R::a0, kPictureReaderA);
    set32(R::a1, at);
    ASSERT_FALSE(run(&func_88032170).fault);
    ASSERT_FALSE(run(&func_88032194).fault);
  }
  s32 count() const { return static_cast<s32>(ctx.gpr[R::s2]); }
};

// ---- Bit reader ----------------------------------------------------------------------------

TEST_F(PictureReader, InitialiseParksTheReaderAndLoadStoreMoveIt) {
  random_bytes(kStream, 32, 1);
  set(R::s0, 0x1234);
  set(R::s1, 0x5678);
  set(R::s2, 9);
  set32(R::a0, kPictureReaderB);
  set32(R::a1, kStream + 3);  // odd: the 8 bytes are loaded unaligned
  const Result init = run(&func_88032170);
  ASSERT_FALSE(init.fault);
  EXPECT_EQ(init.cycles, 9u);
  EXPECT_EQ(peek64(kPictureReaderB), bits(24, 64));
  EXPECT_EQ(peek32(kPictureReaderB + 8), kStream + 10);
  EXPECT_EQ(peek8(kPictureReaderB + 12), 0xc8);
  EXPECT_EQ(reg32(R::a1), kStream + 3);
  EXPECT_EQ(static_cast<s64>(reg(R::at)), -56);
  EXPECT_EQ(reg(R::s0), 0x1234u);  // the registers wait for the load
  const Result load = run(&func_88032194);
  ASSERT_FALSE(load.fault);
  EXPECT_EQ(load.cycles, 4u);
  EXPECT_EQ(reg(R::s0), bits(24, 64));
  EXPECT_EQ(reg(R::s1), kit::sx32(kStream + 10));
  EXPECT_EQ(count(), -56);
  set(R::s0, 0xfeedface12345678u);
  set(R::s2, kit::sx32(static_cast<u32>(-17)));
  set32(R::a0, kPictureReaderA);
  const Result store = run(&func_880321a4);
  ASSERT_FALSE(store.fault);
  EXPECT_EQ(store.cycles, 4u);
  EXPECT_EQ(peek64(kPictureReaderA), 0xfeedface12345678u);
  EXPECT_EQ(peek32(kPictureReaderA + 8), kStream + 10);
  EXPECT_EQ(static_cast<s8>(peek8(kPictureReaderA + 12)), -17);
  // A block that is not 8-byte aligned faults on its doubleword.
  set32(R::a0, kPictureReaderA + 4);
  const Result misaligned = run(&func_88032194);
  ASSERT_TRUE(misaligned.fault);
  EXPECT_EQ(misaligned.fault->kind, Fault::AddressLoad);
}

// Fields of random widths from a random stream, against the host's bit order; 13 cycles when the
// buffered bits suffice, 15 with the refill.
TEST_F(PictureReader, ReadsFollowTheStreamBitByBit) {
  random_bytes(kStream, 4096, 2);
  start_reader(kStream + 1);
  std::mt19937 random(3);
  u32 position = 8;
  for (int i = 0; i < 600; ++i) {
    const u32 n = random() % 57;
    const s32 buffered = -count();
    set(R::a0, n);
    const Result read = run(&func_880321f4);
    ASSERT_FALSE(read.fault);
    ASSERT_EQ(reg(R::v0), bits(position, n)) << i << " n " << n;
    ASSERT_EQ(read.cycles, n <= static_cast<u32>(buffered) ? 13u : 15u) << i;
    position += n;
    const u32 v = static_cast<u32>(-count());
    ASSERT_LE(v, 56u);
    ASSERT_EQ(8 * (reg32(R::s1) - kStream) - v, position);
    ASSERT_EQ(reg(R::s0) & 0xff, bits(position, 8));  // bit 0 is always the next stream bit
  }
}

TEST_F(PictureReader, FixedWidthEntriesAndByteCases) {
  random_bytes(kStream, 64, 4);
  poke8(kStream + 19, 0x80);  // bit 31 of the 32-bit field read below
  // Read 32 with nothing buffered: the 32 bits at s1, zero-extended; s1 7 bytes on, count -24.
  set32(R::s1, kStream + 16);
  set(R::s2, 0);
  set(R::s0, peek8(kStream + 16));
  const Result read32 = run(&func_880321e0);
  ASSERT_FALSE(read32.fault);
  EXPECT_EQ(reg(R::v0), u64{peek32(kStream + 16)});
  EXPECT_EQ(reg32(R::s1), kStream + 23);
  EXPECT_EQ(count(), -24);
  EXPECT_EQ(reg(R::a0), 32u);
  EXPECT_EQ(read32.cycles, 17u);
  // Read 16.
  const Result read16 = run(&func_880321e8);
  ASSERT_FALSE(read16.fault);
  EXPECT_EQ(reg(R::v0), u64{peek16(kStream + 20)});
  EXPECT_EQ(count(), -8);
  EXPECT_EQ(read16.cycles, 15u);
  // Read 8 with 8 buffered: no refill, the pointer stays, the count reaches 0.
  const Result read8 = run(&func_880321f0);
  ASSERT_FALSE(read8.fault);
  EXPECT_EQ(reg(R::v0), u64{peek8(kStream + 22)});
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(reg32(R::s1), kStream + 23);
  EXPECT_EQ(read8.cycles, 14u);
  // Read 0 bits: v0 = 0, only v1 written besides (s0's bits above the buffered ones were zero,
  // and now hold the stream's following bits).
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  set(R::a0, 0);
  before[R::a0] = 0;
  const Result read0 = run(&func_880321f4);
  ASSERT_FALSE(read0.fault);
  EXPECT_EQ(reg(R::v0), 0u);
  before[R::v0] = 0;
  before[R::v1] = reg(R::v1);
  before[R::s0] = peek64(kStream + 23);
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(reg(R::v1), peek64(kStream + 23));
}

TEST_F(PictureReader, RestartAndBytePosition) {
  random_bytes(kStream, 64, 5);
  set32(R::v0, kStream + 5);
  const Result restart = run(&func_88032268);
  ASSERT_FALSE(restart.fault);
  EXPECT_EQ(restart.cycles, 5u);
  EXPECT_EQ(reg(R::s0), peek64(kStream + 5));
  EXPECT_EQ(reg32(R::s1), kStream + 12);
  EXPECT_EQ(count(), -56);
  struct Case {
    u32 consumed;  // bits read since the restart
    u32 position;  // the byte position returned, from kStream
  };
  for (const Case c : {Case{0, 5}, Case{8, 6}, Case{3, 6}, Case{16, 7}, Case{17, 8}, Case{60, 13}}) {
    SCOPED_TRACE(c.consumed);
    set32(R::v0, kStream + 5);
    ASSERT_FALSE(run(&func_88032268).fault);
    set(R::a0, c.consumed);
    ASSERT_FALSE(run(&func_880321f4).fault);
    const Result position = run(&func_8803227c);
    EXPECT_EQ(position.cycles, 4u);
    EXPECT_EQ(reg32(R::v0), kStream + c.position);
  }
}

// The loads run up to 15 bytes ahead of the last bit taken: at the end of page 0 that is an
// address no RAM holds, and the load faults.
TEST_F(PictureReader, LoadsAheadOfTheStreamFaultOffTheRam) {
  random_bytes(0x00000f00, 0x100, 6);
  set32(R::v0, 0x00000ff0);
  ASSERT_FALSE(run(&func_88032268).fault);
  set(R::a0, 56);
  ASSERT_FALSE(run(&func_880321f4).fault);  // loads 0xff7..0xffe
  set(R::a0, 8);
  ASSERT_FALSE(run(&func_880321f4).fault);  // the last bit taken is in 0xff7
  set(R::a0, 1);
  const Result off = run(&func_880321f4);  // loads 0xffe..0x1005
  ASSERT_TRUE(off.fault);
  EXPECT_EQ(off.fault->kind, Fault::BadAddress);
  EXPECT_EQ(off.fault->pc, 0x880321f4u);
}

// ---- Code trees ----------------------------------------------------------------------------

constexpr u32 kTree = 0x88110000;

TEST_F(PictureReader, SymbolsWalkTheTreeOneBitPerNode) {
  struct Case {
    const char* name;
    std::vector<u8> tree;
    u32 stream_bits;  // the next stream bits, first in bit 0
    u32 leaf;         // offset of the leaf's value from the tree
    u32 consumed;
    u64 cycles;
    s32 at;  // -1: not written
  };
  const Case cases[] = {
      {"single leaf", {0, 0x34, 0x12}, 1, 1, 0, 8, -1},
      {"short offset, bit 1", {2, 0, 1, 0, 0, 2, 0}, 1, 2, 1, 4 + 3 + 2 + 8, -1},
      {"short offset, bit 0", {3, 0, 1, 0, 0, 2, 0}, 0, 5, 1, 4 + 3 + 4 + 8, -1},
      {"long offset 0x8005 as 5", {0x80, 5, 0, 1, 0, 9, 9, 0, 2, 0}, 0, 8, 1, 4 + 2 + 4 + 3 + 4 + 8, 5},
      {"long offset 0, bit 0", {0x80, 0, 0, 7, 0}, 0, 3, 1, 4 + 2 + 4 + 3 + 4 + 8, 0},
      {"long offset 0, bit 1", {0x80, 0, 0, 7, 0}, 1, 3, 1, 4 + 2 + 4 + 3 + 2 + 8, 0},
      // Three levels: bits 1, 0, 1 lead to the leaf at offset 10.
      {"three levels", {1, 6, 3, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0}, 0b101, 10, 3, 4 + 3 + 2 + 4 + 3 + 4 + 4 + 3 + 2 + 8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(kTree, c.tree);
    set(R::s0, c.stream_bits | 0xab00);
    set32(R::s1, kStream);
    set(R::s2, kit::sx32(static_cast<u32>(-20)));
    set(R::at, 0x77);
    set32(R::v0, kTree);
    const Result result = run(&func_8803228c);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(reg32(R::v0), kTree + c.leaf);
    EXPECT_EQ(reg(R::a0), 0u);
    EXPECT_EQ(reg(R::s0), (c.stream_bits | 0xab00) >> c.consumed);
    EXPECT_EQ(reg(R::a1), reg(R::s0) & 1);
    EXPECT_EQ(count(), -20 + static_cast<s32>(c.consumed));
    EXPECT_EQ(result.cycles, c.cycles);
    EXPECT_EQ(reg(R::at), c.at < 0 ? 0x77u : static_cast<u64>(c.at));
  }
}

// The bit taken when none is buffered is bit 0 of the byte at s1; then the buffer refills from
// there (count -55, s1 7 bytes on): after a read of 8 with 8 buffered.
TEST_F(PictureReader, OneBitTakeRefillsAfterTheBufferEmpties) {
  random_bytes(kStream, 64, 7);
  poke8(kStream + 9, static_cast<u8>(peek8(kStream + 9) | 1));
  write_bytes(kTree, {3, 0, 1, 0, 0, 2, 0});  // bit 1: offset 1, bit 0: offset 4
  set32(R::s1, kStream + 9);
  set(R::s2, kit::sx32(static_cast<u32>(-8)));
  set(R::s0, peek8(kStream + 8) | (u64{peek8(kStream + 9)} << 8));
  ASSERT_FALSE(run(&func_880321f0).fault);
  ASSERT_EQ(count(), 0);
  set32(R::v0, kTree);
  const Result result = run(&func_8803228c);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(reg32(R::v0), kTree + 2);  // the bit was 1
  EXPECT_EQ(count(), -55);
  EXPECT_EQ(reg32(R::s1), kStream + 16);
  EXPECT_EQ(reg(R::s0), peek64(kStream + 9) >> 1);
  EXPECT_EQ(result.cycles, 4u + 3 + 5 + 2 + 8);
}

TEST_F(PictureReader, TableHeaderPlacesTheTableAndSkipsIt) {
  for (const u32 length : {5u, 0u, 300u}) {
    SCOPED_TRACE(length);
    random_bytes(kStream, 512, length);
    poke16(kStream + 2, static_cast<u16>(length));
    start_reader(kStream + 2);
    const u32 word = 0x88040f14;
    set32(R::a2, word);
    const Result result = run(&func_880314d0);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(peek32(word), kStream + 4);
    EXPECT_EQ(reg32(R::v0), kStream + 4 + length);
    EXPECT_EQ(reg(R::a1), length);
    EXPECT_EQ(reg(R::a0), 16u);
    EXPECT_EQ(reg(R::s0), peek64(kStream + 4 + length));
    EXPECT_EQ(reg32(R::s1), kStream + 11 + length);
    EXPECT_EQ(count(), -56);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kCallerRa);
    EXPECT_EQ(result.cycles, 13u + (2 + 13) + 4 + 5);
  }
}

// ---- Dequantiser tables --------------------------------------------------------------------

struct QuantCase {
  const char* name;
  u32 d_ac, d_dc, c_ac, c_dc, scale;
};

TEST_F(PictureReader, DequantisersFromTheBaseTables) {
  std::array<s8, 128> base{};
  std::mt19937 random(8);
  for (s8& b : base) b = static_cast<s8>(random() % 256);
  base[0] = -3;
  base[1] = -3;
  base[2] = 100;
  base[64] = 7;
  for (u32 i = 0; i < 128; ++i) poke8(kPictureQuantBase + i, static_cast<u8>(base[i]));
  const QuantCase cases[] = {
      {"header divisors", 1, 1, 3, 3, 256},
      {"coarse", 5, 9, 15, 27, 256},
      {"scale 512", 2, 2, 6, 6, 512},
      {"zero AC divisors", 0, 1, 0, 3, 256},
      {"zero DC divisors", 1, 0, 3, 0, 256},
  };
  const u64 lo_on_entry = 0x1234;
  for (const bool channel_b : {false, true}) {
    for (const QuantCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (channel_b ? " B" : " A"));
      const u32 luma = channel_b ? kPictureQuantB : kPictureQuantA;
      const u32 chroma = channel_b ? kPictureQuantBChroma : kPictureQuantAChroma;
      const u32 other = channel_b ? kPictureQuantA : kPictureQuantB;
      for (u32 i = 0; i < 128; ++i) poke8(other + i, 0xee);
      set(R::a0, c.d_ac);
      set(R::a1, c.d_dc);
      set(R::a2, c.c_ac);
      set(R::a3, c.c_dc);
      set(R::t0, c.scale);
      ctx.lo = lo_on_entry;
      const Result result = run(channel_b ? &func_880315c8 : &func_88031504);
      ASSERT_FALSE(result.fault);
      // The guest's rules by hand: a zero divisor keeps LO, which after a chroma entry is its product.
      u64 cycles = 10 + 12 + 2 + 63 * (10 + 13);
      s32 lo = static_cast<s32>(lo_on_entry);
      for (u32 i = 0; i < 128; ++i) {
        const bool is_chroma = i >= 64;
        const u32 divisor = i == 0 ? c.d_dc : i < 64 ? c.d_ac : i == 64 ? c.c_dc : c.c_ac;
        const s32 scaled = base[i] * 8;
        if (divisor != 0) lo = scaled / static_cast<s32>(divisor);
        s32 q = lo;
        if (i % 64 != 0 && q < 2) {
          q = 2;
          cycles += 1;
        }
        u32 stored = static_cast<u32>(q);
        if (is_chroma) {
          lo = static_cast<s32>(static_cast<u32>(q) * c.scale);
          stored = static_cast<u32>(lo) >> 8;
        }
        const u32 at = is_chroma ? chroma + i - 64 : luma + i;
        ASSERT_EQ(peek8(at), static_cast<u8>(stored)) << "entry " << i;
      }
      EXPECT_EQ(result.cycles, cycles);
      EXPECT_EQ(reg(R::a0), c.d_ac);
      EXPECT_EQ(reg(R::t0), c.scale);
      EXPECT_EQ(reg32(R::t1), chroma + 64);  // the tables' pointer, just past the chroma table
      EXPECT_EQ(peek8(other), 0xee);
    }
  }
  // The cases the tables are known by, with the header's divisors 1 and 3.
  set(R::a0, 1);
  set(R::a1, 1);
  set(R::a2, 3);
  set(R::a3, 3);
  set(R::t0, 256);
  ASSERT_FALSE(run(&func_88031504).fault);
  EXPECT_EQ(peek8(kPictureQuantA + 0), 0xe8);  // -24, a DC entry, not raised
  EXPECT_EQ(peek8(kPictureQuantA + 1), 2);     // -24 raised to 2
  EXPECT_EQ(peek8(kPictureQuantA + 2), 32);    // 800
  EXPECT_EQ(peek8(kPictureQuantAChroma), 18);  // 56 / 3
}

// ---- Inverse transform ---------------------------------------------------------------------

constexpr R::Reg kInputs[8] = {R::t1, R::t2, R::t3, R::t4, R::t5, R::t6, R::t7, R::s3};
constexpr R::Reg kOutputs[8] = {R::s4, R::t2, R::s5, R::s6, R::s7, R::t8, R::t1, R::t9};

class PictureTransform : public PictureReader {
 protected:
  Result transform(const std::array<s32, 8>& x) {
    for (int n = 0; n < 8; ++n) set(kInputs[n], kit::sx32(static_cast<u32>(x[n])));
    return run(&func_88032330);
  }
  std::array<s32, 8> outputs() const {
    std::array<s32, 8> y{};
    for (int k = 0; k < 8; ++k) y[k] = static_cast<s32>(ctx.gpr[kOutputs[k]]);
    return y;
  }
  static u64 cycles(const std::array<s32, 8>& x) {
    return 19 + (x[2] != 0 ? 13 : 0) + (x[3] != 0 ? 15 : 2) + (x[4] != 0 ? 12 : 2) + (x[5] != 0 ? 13 : 2) +
           (x[6] != 0 ? 13 : 2) + (x[7] != 0 ? 13 : 2) + 9;
  }
};

TEST_F(PictureTransform, KnownVectors) {
  struct Case {
    std::array<s32, 8> x;
    std::array<s32, 8> y;
    u64 cycles;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 38},
      {{64, 0, 0, 0, 0, 0, 0, 0}, {23, 23, 23, 23, 23, 23, 23, 23}, 38},
      {{-1, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1}, 38},
      {{1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 38},
      {{8, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2, 2, 2}, 38},
      {{0, 2, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, -1, -1, -1, -1}, 38},
      {{0, 0, 0, 0, 8, 0, 0, 0}, {3, -3, -3, 3, 3, -3, -3, 3}, 48},
      {{1, 1, 1, 1, 1, 1, 1, 1}, {2, -1, 0, -1, 0, -1, 0, 0}, 107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x[0] << " " << c.x[1] << " " << c.x[4]);
    const Result result = transform(c.x);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(outputs(), c.y);
    EXPECT_EQ(result.cycles, c.cycles);
  }
}

// Random inputs, some zero, against the weight table; the scratch registers and HI, LO kept.
TEST_F(PictureTransform, RandomVectorsAndScratchRegisters) {
  std::mt19937 random(9);
  for (int i = 0; i < 300; ++i) {
    std::array<s32, 8> x{};
    for (s32& v : x) v = random() % 3 == 0 ? 0 : static_cast<s32>(random() % 65536) - 32768;
    ctx.hi = 0x55;
    ctx.lo = 0x66;
    set(R::v0, 0x99);
    set(R::at, 0x1111);
    const Result result = transform(x);
    ASSERT_FALSE(result.fault);
    for (int k = 0; k < 8; ++k) {
      const s32 y = transform_output(x, k);
      ASSERT_EQ(outputs()[k], y) << "vector " << i << " y" << k;
      ASSERT_EQ(reg(kOutputs[k]), kit::sx32(static_cast<u32>(y)));
    }
    ASSERT_EQ(result.cycles, cycles(x)) << i;
    const s32 multiples[6] = {29 * x[2], 26 * x[3], 8 * x[4], 32 * x[5], 28 * x[6], 32 * x[7]};
    const R::Reg scratch[6] = {R::t3, R::t4, R::t5, R::t6, R::t7, R::s3};
    for (int s = 0; s < 6; ++s) ASSERT_EQ(static_cast<s32>(reg(scratch[s])), multiples[s]) << i;
    ASSERT_EQ(static_cast<s32>(reg(R::at)), x[7] != 0 ? 28 * x[7] : 0);
    ASSERT_EQ(ctx.hi, 0x55u);
    ASSERT_EQ(ctx.lo, 0x66u);
    ASSERT_EQ(reg(R::v0), 0x99u);
  }
}

// The host form that the block decoder runs for 16-bit samples: every register the lines leave
// and their cycles, for random samples with zeros among them and at the extremes.
TEST_F(PictureTransform, HostFormLeavesWhatTheLinesLeave) {
  std::mt19937 random(11);
  for (int i = 0; i < 400; ++i) {
    s32 x[8];
    for (s32& v : x) {
      const u32 pick = random() % 8;
      v = pick < 3 ? 0 : pick == 3 ? -32768 : pick == 4 ? 32767 : static_cast<s32>(random() % 65536) - 32768;
    }
    const Result result = transform({x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]});
    ASSERT_FALSE(result.fault);
    const gen::TransformOnHost host = gen::transform_on_host(x);
    for (int k = 0; k < 8; ++k) ASSERT_EQ(reg(kOutputs[k]), kit::sx32(static_cast<u32>(host.y[k]))) << i << " y" << k;
    const s32 scratch[7] = {host.t3, host.t4, host.t5, host.t6, host.t7, host.s3, host.at};
    const R::Reg names[7] = {R::t3, R::t4, R::t5, R::t6, R::t7, R::s3, R::at};
    for (int n = 0; n < 7; ++n) ASSERT_EQ(reg(names[n]), kit::sx32(static_cast<u32>(scratch[n]))) << i << " " << n;
    ASSERT_EQ(result.cycles, host.cycles) << i;
  }
}

TEST_F(PictureTransform, OverflowTrapsAtItsOwnInstruction) {
  const Result result = transform({0x7fffffff / 8 + 1, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x88032334u);  // 8 X0 wrapped, 8 X0 - X0 overflows
}

}  // namespace
