/*
 * Checks the runtime's coprocessor helpers directly, without running guest functions: moves to and
 * from cop0 registers, TLB and other cop0 operations, and the floating-point and 64-bit multiply
 * helpers. The timer tests turn on a few linked Context fields: Count advances once for every two
 * cycles from count_base, and writes to Count, Compare or Status must keep last_count or
 * next_event_cycle in step with it. Operations the runtime refuses throw a GuestFault, whose kind,
 * pc and address are compared too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "runtime/runtime.h"
#include "tests/common/recording_board.h"

namespace {

using vt::Fault;
using vt::s32;
using vt::u32;
using vt::u64;

TEST(Cop0, MoveFromReadsComputedRegisters) {
  vt::Context ctx;
  vt::test::RecordingBoard board;
  ctx.io = &board;
  board.lines = 0xc00;
  // Decoys: registers 15 and 9 are computed on reading, so neither 0x1234 nor 0x5555 may come
  // back.
  ctx.cop0[15] = 0x1234;
  ctx.cop0[9] = 0x5555;
  ctx.cop0[13] = 0xfffffffffffff37c;  // stored board bits 10 and 11 must not show
  ctx.cop0[12] = 0xffffffff00400004;
  // An odd count, to show that the half step is dropped: 1001 / 2 = 500, so Count reads 0x10 + 500
  // = 516.
  ctx.cycles = 1001;
  ctx.count_base = 0x1'00000010;  // only the low 32 bits count
  EXPECT_EQ(vt::mfc0(ctx, 15, 0), 0x2020u);
  EXPECT_EQ(vt::mfc0(ctx, 9, 0), 0x10u + 500);
  EXPECT_EQ(vt::mfc0(ctx, 13, 0), 0xffff837cu | 0xc00);
  EXPECT_EQ(vt::mfc0(ctx, 12, 0), 0xffffffff00400004u);
  board.lines = 0x8000'0400;  // lines outside bits 10 to 14 are not the board's
  EXPECT_EQ(vt::mfc0(ctx, 13, 0), 0xffff837cu | 0x400);
  ctx.io = nullptr;
  EXPECT_EQ(vt::mfc0(ctx, 13, 0), 0xffff837cu);
}

TEST(Cop0, MoveToCauseChangesOnlySoftwareBits) {
  vt::Context ctx;
  ctx.cop0[13] = 0x8024;
  vt::mtc0(ctx, 13, 0xffffffff, 0);
  // Bits 8 and 9 are the writable ones: 0x8024 + 0x300 = 0x8324. The pending timer bit 15 survives
  // both writes.
  EXPECT_EQ(ctx.cop0[13], 0x8324u);
  vt::mtc0(ctx, 13, 0, 0);
  EXPECT_EQ(ctx.cop0[13], 0x8024u);
}

TEST(Cop0, MoveToCountAndCompare) {
  vt::Context ctx;
  ctx.cycles = 1000;
  vt::mtc0(ctx, 9, 100, 0);
  EXPECT_EQ(ctx.last_count, 100u);
  ctx.cycles = 1010;
  // Ten cycles after the write, Count has moved by five: 100 + 10 / 2.
  EXPECT_EQ(vt::mfc0(ctx, 9, 0), 105u);
  // Writing Compare clears the pending timer bit even when the value does not change.
  ctx.cop0[11] = 0x200;
  ctx.cop0[13] = 0x8000;
  vt::mtc0(ctx, 11, 0xffffffff00000200, 0);
  EXPECT_EQ(ctx.cop0[11], 0x200u);
  EXPECT_EQ(ctx.cop0[13], 0u);
  EXPECT_EQ(ctx.last_count, 105u);
  // Compare is 407 counts ahead of Count (512 - 105) at two cycles a count, so the event falls at
  // 1010 + 814 = 1824.
  EXPECT_EQ(ctx.next_event_cycle, 1010u + 2 * (0x200 - 105));
}

TEST(Cop0, MoveToStatusReschedulesPendingTimer) {
  vt::Context ctx;
  ctx.cop0[13] = 0x8000;
  ctx.cycles = 77;
  // Bit 15 enables the timer interrupt, but the global enable, bit 0, is still clear, so nothing
  // is due. The second write sets it, and the event moves to the current cycle.
  vt::mtc0(ctx, 12, 0x8000, 0);
  EXPECT_NE(ctx.next_event_cycle, 77u);
  vt::mtc0(ctx, 12, 0x8001, 0);
  EXPECT_EQ(ctx.next_event_cycle, 77u);
  // Other registers are plain 64-bit storage.
  vt::mtc0(ctx, 14, 0xffffffff88001008, 0);
  vt::mtc0(ctx, 42, 0x1234, 0);  // register number taken modulo 32
  EXPECT_EQ(ctx.cop0[14], 0xffffffff88001008u);
  EXPECT_EQ(ctx.cop0[10], 0x1234u);
}

TEST(Cop0, TlbWrites) {
  struct Case {
    const char* name;
    u64 entry_hi, entry_lo0, entry_lo1, page_mask;
    std::optional<u32> fault;  // BadAddress with this address
  };
  // A write passes if neither half is valid (bit 1 of each EntryLo), or if it maps page 0 through
  // the even half to frame 0x8090 (0x202402 >> 6) with small pages. The low six bits and the top
  // bits of EntryLo do not matter, nor do the low eight of EntryHi. 0x202442 is frame 0x8091 and
  // is refused. The fault address is the EntryHi page, even when the odd half is the valid one.
  const Case cases[] = {
      {"page0_mapping", 0, 0x202402, 0, 0, {}},
      {"page0_mapping_any_cache_dirty_global_bits", 0x00ff, 0xfc00000000202400 | 0x3f, 0x1, 0, {}},
      {"invalid_entry", 0x7fffe000, 0x12340, 0x5678c, 0x1fe000, {}},
      {"wrong_page", 0x2000, 0x202402, 0, 0, 0x2000},
      {"wrong_frame", 0, 0x202442, 0, 0, 0},
      {"odd_page_valid", 0, 0x202402, 0x2, 0, 0},
      {"large_pages", 0, 0x202402, 0, 0x6000, 0},
      {"invalid_even_valid_odd", 0x4000, 0x0, 0x202442, 0, 0x4000},
  };
  for (const Case& c : cases) {
    vt::Context ctx;
    ctx.cop0[10] = c.entry_hi;
    ctx.cop0[2] = c.entry_lo0;
    ctx.cop0[3] = c.entry_lo1;
    ctx.cop0[5] = c.page_mask;
    try {
      vt::cop0_op(ctx, 0x42000002, 0xbfc00100);
      EXPECT_FALSE(c.fault.has_value()) << c.name;
    } catch (const vt::GuestFault& f) {
      ASSERT_TRUE(c.fault.has_value()) << c.name;
      EXPECT_EQ(f.kind, Fault::BadAddress) << c.name;
      EXPECT_EQ(f.pc, 0xbfc00100u) << c.name;
      EXPECT_EQ(f.address, *c.fault) << c.name;
    }
  }
}

TEST(Cop0, OtherOperations) {
  vt::Context ctx;
  ctx.cop0[0] = 0x3f;
  // A probe or read would normally change cop0 registers; here Index must keep its 0x3f.
  for (u32 word : {0x42000001u, 0x42000006u, 0x42000008u}) vt::cop0_op(ctx, word, 0);  // TLBR, TLBWR, TLBP
  EXPECT_EQ(ctx.cop0[0], 0x3fu);
  vt::cache_op(ctx, 0x14, 0x80000000, 0);
  // Operations that are not supported report the instruction word itself in the fault's address
  // field.
  for (u32 word : {0x42000010u, 0x42000020u, 0x42000000u}) {
    try {
      vt::cop0_op(ctx, word, 0x88000040);
      ADD_FAILURE() << std::hex << word;
    } catch (const vt::GuestFault& f) {
      EXPECT_EQ(f.kind, Fault::Unsupported);
      EXPECT_EQ(f.pc, 0x88000040u);
      EXPECT_EQ(f.address, word);
    }
  }
}

TEST(Fpu, ConvertToWordRoundsByMode) {
  struct Case {
    float value;
    u32 mode;
    s32 expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Modes 0 to 3 are nearest with ties to even, toward zero, up and down. Values out of range
  // saturate and NaN gives 0. The last row catches rounding by adding 0.5 in float, which would
  // turn 16777215 into 16777216.
  const Case cases[] = {
      {2.5f, 0, 2},           {3.5f, 0, 4},          {-2.5f, 0, -2},         {-3.5f, 0, -4},
      {2.4f, 0, 2},           {2.6f, 0, 3},          {-2.6f, 0, -3},         {0.5f, 0, 0},
      {2.5f, 1, 2},           {-2.7f, 1, -2},        {2.5f, 2, 3},           {-2.5f, 2, -2},
      {2.5f, 3, 2},           {-2.1f, 3, -3},        {3e9f, 0, 0x7fffffff},  {-3e9f, 0, INT32_MIN},
      {2147483648.0f, 1, 0x7fffffff}, {-2147483648.0f, 0, INT32_MIN},     {inf, 0, 0x7fffffff},
      {-inf, 0, INT32_MIN},   {nan, 0, 0},           {nan, 3, 0},            {16777215.0f, 0, 16777215},
  };
  for (const Case& c : cases) {
    vt::Context ctx;
    // Bit 23 is the compare condition; the conversion must leave it and the mode alone, and raise
    // no flag even for NaN or overflow.
    ctx.fcr31 = 0x00800000 | c.mode;
    EXPECT_EQ(vt::cvt_w_s(ctx, c.value), c.expected) << c.value << " mode " << c.mode;
    EXPECT_EQ(ctx.fcr31, 0x00800000 | c.mode);
  }
}

TEST(Fpu, CompareByConditionBits) {
  struct Case {
    u32 cond;
    float a, b;
    u32 expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The condition is a sum of 1 for unordered, 2 for equal and 4 for less; the result is 1 if a
  // chosen relation holds. Bit 8 does not alter the result. Condition 7 with 5 and 1 gives 0,
  // because greater has no bit.
  const Case cases[] = {
      {0, 1, nan, 0},  {1, 1, nan, 1}, {4, 1, nan, 0}, {5, 1, nan, 1},  {2, 2, 2, 1},  {6, 2, 2, 1},
      {6, 3, 2, 0},    {4, 1, 2, 1},   {4, 2, 1, 0},   {12, 1, 2, 1},   {14, 2, 2, 1}, {2, 0.0f, -0.0f, 1},
      {8, nan, nan, 0}, {9, nan, 0, 1}, {7, 5, 1, 0},  {15, nan, nan, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vt::fcompare(c.cond, c.a, c.b), c.expected) << c.cond << " " << c.a << " " << c.b;
  }
}

TEST(Fpu, ControlWriteAndDoublewordMultiply) {
  vt::Context ctx;
  // Register 31 keeps the low 32 bits; a write to another control register, such as 25 below, is
  // ignored.
  vt::ctc1(ctx, 31, 0xffffffff01000003);
  EXPECT_EQ(ctx.fcr31, 0x01000003u);
  vt::ctc1(ctx, 25, 0);
  EXPECT_EQ(ctx.fcr31, 0x01000003u);

  struct Case {
    u64 a, b, hi, lo;
  };
  // The product is signed and 128 bits wide: -1 * 2 fills hi with the sign. The lowest 64-bit
  // value times -1 is 2^63, which does not fit a signed 64-bit result but stands whole in the pair
  // as hi 0.
  const Case cases[] = {
      {~u64{0}, 2, ~u64{0}, 0xfffffffffffffffe},
      {0x100000000, 0x100000000, 1, 0},
      {0x8000000000000000, 0x8000000000000000, 0x4000000000000000, 0},
      {0x8000000000000000, ~u64{0}, 0, 0x8000000000000000},
      {0x7fffffffffffffff, 0x7fffffffffffffff, 0x3fffffffffffffff, 1},
      {0x123456789, 0, 0, 0},
  };
  for (const Case& c : cases) {
    vt::dmult(ctx, c.a, c.b);
    EXPECT_EQ(ctx.hi, c.hi) << std::hex << c.a << " * " << c.b;
    EXPECT_EQ(ctx.lo, c.lo) << std::hex << c.a << " * " << c.b;
  }
}

}  // namespace
