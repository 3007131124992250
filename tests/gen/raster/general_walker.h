// What the general triangle walker of both rasteriser families (textured and indexed) does for its
// caller, as a model for their tests: it keeps every register of the caller in a frame of 128
// bytes below sp and gives each back as the word it was, sign-extended; it writes the raster state
// words; and for the triangle (10, 10), (30, 20), (10, 30) it calls the span routine of its upper
// and of its lower part with the same edges, and leaves the lower short edge's division in HI
// and LO.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "tests/gen/harness/harness.h"

namespace vt::harness::raster {

inline constexpr u32 kStack = 0x88087258;
inline constexpr u32 kReturn = 0x88014e00;

// A register of the span calls: its word at the upper part's call and at the lower part's.
struct SpanRegister {
  Reg reg;
  u32 upper, lower;
  bool lower_too = true;  // false: the lower call's is not the walker's to set
};

class GeneralWalkerTest : public GuestTest {
 protected:
  // Every register but sp and ra a word of its own under upper bits that the walker's restore
  // replaces by the word's sign; kept in `before`.
  void caller_registers() {
    for (int i = 1; i < 32; ++i) {
      if (i != Reg::sp && i != Reg::ra) ctx.gpr[i] = 0x5a5a5a5a00000000u | (0x80000000u + static_cast<u32>(i));
    }
  }
  void keep_registers() { std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before); }

  // The caller's registers given back, and the frame: the return address at kStack - 124, each
  // other register's word 4 bytes a register above it, sp's own the frame's address.
  void expect_caller_kept() {
    for (int i = 1; i < 32; ++i) EXPECT_EQ(ctx.gpr[i], kit::sx32(static_cast<u32>(before[i]))) << kGpr[i];
    for (int i = 1; i < 31; ++i) {
      const u32 want = i == Reg::sp ? kStack - 124 : static_cast<u32>(before[i]);
      EXPECT_EQ(peek32(kStack - 124 + 4 * i), want) << kGpr[i];
    }
    EXPECT_EQ(peek32(kStack - 124), kReturn);
  }

  // The state words at `state`: the two span routines, then the triangle's rows 30, 10, 30 and 0.
  void expect_state(u32 state, u32 upper_span, u32 lower_span) {
    const u32 words[6] = {upper_span, lower_span, 30, 10, 30, 0};
    for (u32 k = 0; k < 6; ++k) EXPECT_EQ(peek32(state + 4 * k), words[k]) << k;
  }

  // The span calls of the triangle: its edges (the long one from the top vertex, the short ones of
  // each part, x in 16.16 from the pixel centre), rows and the frame's sp, then `own` registers.
  void expect_span_calls(const std::vector<Call>& calls, const std::vector<SpanRegister>& own) {
    ASSERT_EQ(calls.size(), 2u);
    const u32 start = 10 << 16 | 0x8000;
    std::vector<SpanRegister> expect = {
        {Reg::a0, start, start},       {Reg::a2, start, (30 << 16 | 0x8000) - 131072},
        {Reg::t0, 0, 0},               {Reg::t1, 131072, static_cast<u32>(-131072)},
        {Reg::a1, 10, 21},             {Reg::a3, 20, 30},
        {Reg::sp, kStack - 128, kStack - 128},
    };
    expect.insert(expect.end(), own.begin(), own.end());
    for (const SpanRegister& e : expect) {
      EXPECT_EQ(calls[0].reg(e.reg), kit::sx32(e.upper)) << "upper " << kGpr[e.reg];
      if (e.lower_too) {
        EXPECT_EQ(calls[1].reg(e.reg), kit::sx32(e.lower)) << "lower " << kGpr[e.reg];
      }
    }
    // HI and LO: the lower short edge's division.
    EXPECT_EQ(ctx.lo, kit::sx32(static_cast<u32>(-131072)));
    EXPECT_EQ(ctx.hi, 0u);
  }

  u64 before[32] = {};
};

}  // namespace vt::harness::raster
