// The kit's unaligned doubleword halves (LDL, LDR, SDL, SDR): the inline RAM path gives what the
// runtime's helpers give for every byte offset, in both RAMs and page 0, and at a RAM's end, where
// the other half reaches the board through the runtime.
#include <gtest/gtest.h>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_unaligned_test {

using vt::Context;
using vt::u32;
using vt::u64;
using namespace vt::harness;

// v0 = LDR at a0 and LDL at a0 + 7 over v0's old value; v1 = LDL alone, a1 = LDR alone over v1's.
#define UNALIGNED_PAIR_BODY             \
  VT_BEGIN                              \
  VT_I(80001a00) ldr(v0, 0, a0);        \
  VT_I(80001a04) ldl(v0, 7, a0);        \
  VT_I(80001a08) move(a1, v1);          \
  VT_I(80001a0c) ldl(v1, 0, a0);        \
  VT_I(80001a10) ldr(a1, 0, a0);        \
  VT_JR_RA(80001a14, nop())             \
  VT_END

VT_ROUTINE(unaligned_pair, 0x80001a00, 0x80001a1c) { UNALIGNED_PAIR_BODY }
void t_unaligned_pair(Context& ctx) { vt::kit::enter<unaligned_pair>(ctx, 0x80001a00, &t_unaligned_pair); }
// The same with the registers it loads held in host locals.
VT_ROUTINE_HOLDING(unaligned_pair_held, 0x80001a00, 0x80001a1c, v0, v1, a0, a1) { UNALIGNED_PAIR_BODY }
void t_unaligned_pair_held(Context& ctx) {
  vt::kit::enter<unaligned_pair_held>(ctx, 0x80001a00, &t_unaligned_pair_held);
}

// SDL of v0 at a0, then SDR of v1 at a0 + 5.
VT_ROUTINE(unaligned_stores, 0x80001a20, 0x80001a30) {
  VT_BEGIN
  VT_I(80001a20) sdl(v0, 0, a0);
  VT_I(80001a24) sdr(v1, 5, a0);
  VT_JR_RA(80001a28, nop())
  VT_END
}
void t_unaligned_stores(Context& ctx) { vt::kit::enter<unaligned_stores>(ctx, 0x80001a20, &t_unaligned_stores); }

class Unaligned : public GuestTest {};

TEST_F(Unaligned, InlineHalvesMatchTheRuntime) {
  const u32 bases[] = {0x80000100, 0xa8001000, 0x00000040, 0x8007fff0, 0x887ffff0};
  u64 fill = 0x0123456789abcdefu;
  for (const u32 base : bases) {
    for (u32 i = 0; i < 16; ++i) {
      poke8(base + i, static_cast<vt::u8>(fill));
      fill = fill * 6364136223846793005u + 1442695040888963407u;
    }
  }
  for (const u32 base : bases) {
    for (u32 k = 0; k < 16; ++k) {
      SCOPED_TRACE(testing::Message() << std::hex << base + k);
      const u32 a = base + k;
      const u64 old = 0xfedcba9876543210u ^ k;
      set32(Reg::a0, a);
      set(Reg::v0, old);
      set(Reg::v1, ~old);
      const Result result = run(&t_unaligned_pair);
      ASSERT_FALSE(result.fault);
      EXPECT_EQ(reg(Reg::v0), vt::ldl(ctx, a + 7, vt::ldr(ctx, a, old, 0), 0));
      EXPECT_EQ(reg(Reg::v1), vt::ldl(ctx, a, ~old, 0));
      EXPECT_EQ(reg(Reg::a1), vt::ldr(ctx, a, ~old, 0));
    }
  }
  // At the 512 KiB RAM's end the doubleword after it is the board's (which answers 0).
  set32(Reg::a0, 0x8007fffd);
  set(Reg::v0, 0);
  const Result edge = run(&t_unaligned_pair);
  ASSERT_FALSE(edge.fault);
  EXPECT_EQ(reg(Reg::v0), peek64(0x8007fff8) >> 40);
  ASSERT_EQ(edge.accesses.size(), 1u);
  EXPECT_EQ(edge.accesses[0].address, 0x00080000u);
}

TEST_F(Unaligned, InlineStoreHalvesMatchTheRuntime) {
  const u32 bases[] = {0x80000100, 0xa8001000, 0x00000040, 0x887fffe8};
  for (const u32 base : bases) {
    for (u32 k = 0; k < 8; ++k) {
      SCOPED_TRACE(testing::Message() << std::hex << base + k);
      const u32 a = base + k;
      const u64 left = 0x1122334455667788u ^ k, right = 0x99aabbccddeeff00u ^ k;
      auto fill = [&] {
        for (u32 i = 0; i < 24; ++i) poke8(base + i, static_cast<vt::u8>(0xa0 + i));
      };
      fill();
      vt::sdl(ctx, a, left, 0);
      vt::sdr(ctx, a + 5, right, 0);
      u64 expected[3];
      for (u32 i = 0; i < 3; ++i) expected[i] = peek64(base + 8 * i);
      fill();
      set32(Reg::a0, a);
      set(Reg::v0, left);
      set(Reg::v1, right);
      const Result result = run(&t_unaligned_stores);
      ASSERT_FALSE(result.fault);
      EXPECT_TRUE(result.accesses.empty());
      for (u32 i = 0; i < 3; ++i) EXPECT_EQ(peek64(base + 8 * i), expected[i]) << "doubleword " << i;
    }
  }
  // Past the 512 KiB RAM's end the doubleword is the board's: read, then written back merged.
  set32(Reg::a0, 0x80080003);
  set(Reg::v0, 0x0102030405060708u);
  set(Reg::v1, 0);
  const Result edge = run(&t_unaligned_stores);
  ASSERT_FALSE(edge.fault);
  ASSERT_EQ(edge.accesses.size(), 4u);
  EXPECT_EQ(edge.accesses[1].kind, 'w');
  EXPECT_EQ(edge.accesses[1].address, 0x00080000u);
  EXPECT_EQ(edge.accesses[1].value, 0x0000000001020304u);
}

// A half whose doubleword is the board's (past a RAM's end, or a board register) goes out of line;
// what it loads lands in the register whether the routine holds it or not.
TEST_F(Unaligned, HeldRegistersGetTheHalvesLoadedFromTheBoard) {
  board.read_value = 0x8877665544332211u;
  for (const u32 a : {0x8007fffdu, 0xb0000003u}) {
    SCOPED_TRACE(testing::Message() << std::hex << a);
    u64 plain[32];
    for (const vt::GuestFn fn : {&t_unaligned_pair, &t_unaligned_pair_held}) {
      set32(Reg::a0, a);
      set(Reg::v0, 0xfedcba9876543210u);
      set(Reg::v1, 0x0f0e0d0c0b0a0908u);
      const Result result = run(fn);
      ASSERT_FALSE(result.fault);
      if (fn == &t_unaligned_pair) {
        std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(plain));
      } else {
        EXPECT_TRUE(same_registers(plain, ctx.gpr));
      }
    }
  }
}

TEST_F(Unaligned, BadAddressFaultsAtTheHalfThatReachesIt) {
  set32(Reg::a0, 0x00001ff9);  // neither page 0 nor kseg0/kseg1
  const Result result = run(&t_unaligned_pair);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, vt::Fault::BadAddress);
  EXPECT_EQ(result.fault->pc, 0x80001a00u);
}

}  // namespace
