// The picture decoder's one-dimensional inverse transform: eight weighted sums of the inputs
// t1, t2, t3, t4, t5, t6, t7, s3 (X0 to X7) into s4, t2, s5, s6, s7, t8, t1, t9 (y0 to y7), each
// shifted right by 6. Every multiple is made by shifts and one addition or subtraction; the
// stage of an input from X2 on is skipped when that input is zero. The routine is seen by its
// entry's source and by the block decoder, which runs its sixteen calls of it in place.
#pragma once

#include "gen/guest.h"
#include "gen/kit/host.h"

namespace vt::gen {

// The first line of each of the transform's stages: X0 and X1 together, X2 to X7, the shifts;
// and the routine's end. A stage's cycles are its lines.
namespace transform_stage {
inline constexpr u32 kX0 = 0x88032330;
inline constexpr u32 kX2 = 0x8803237c;
inline constexpr u32 kX3 = 0x880323b0;
inline constexpr u32 kX4 = 0x880323ec;
inline constexpr u32 kX5 = 0x8803241c;
inline constexpr u32 kX6 = 0x88032450;
inline constexpr u32 kX7 = 0x88032484;
inline constexpr u32 kShifts = 0x880324b8;
inline constexpr u32 kEnd = 0x880324dc;
}  // namespace transform_stage

// The lines that a zero input skips, by input: all of X2's stage (the branch over it ends X0's);
// all of X3's to X7's but the branch over the rest and its slot at their head.
inline constexpr u32 kTransformSkipped[8] = {
    0,
    0,
    kit::Lines(transform_stage::kX2, transform_stage::kX3).cycles(),
    kit::Lines(transform_stage::kX3, transform_stage::kX4).cycles() - kit::kTransferLines,
    kit::Lines(transform_stage::kX4, transform_stage::kX5).cycles() - kit::kTransferLines,
    kit::Lines(transform_stage::kX5, transform_stage::kX6).cycles() - kit::kTransferLines,
    kit::Lines(transform_stage::kX6, transform_stage::kX7).cycles() - kit::kTransferLines,
    kit::Lines(transform_stage::kX7, transform_stage::kShifts).cycles() - kit::kTransferLines,
};
// The cycles of the transform of inputs whose X2 to X7 are all zero: every line but those.
inline constexpr u32 kTransformLeast = [] {
  u32 cycles = kit::Lines(transform_stage::kX0, transform_stage::kEnd).cycles();
  for (const u32 skipped : kTransformSkipped) cycles -= skipped;
  return cycles;
}();

VT_ROUTINE(inverse_transform, transform_stage::kX0, transform_stage::kEnd) {
  using namespace transform_stage;
  VT_BEGIN
  // X0 (23 times, the sum every output starts from) and X1 (32, 26, 16 and 6 times).
  VT_I_AT(kX0) sll(at, t1, 3);
  VT_I(88032334) sub(t1, at, t1);
  VT_I(88032338) sll(at, at, 1);
  VT_I(8803233c) add(t1, t1, at);
  VT_I(88032340) sll(at, t2, 3);
  VT_I(88032344) sll(t2, t2, 1);
  VT_I(88032348) sub(at, at, t2);
  VT_I(8803234c) sll(t2, t2, 3);
  VT_I(88032350) add(s5, t1, t2);
  VT_I(88032354) sub(t8, t1, t2);
  VT_I(88032358) sll(t2, t2, 1);
  VT_I(8803235c) add(s6, t1, at);
  VT_I(88032360) sub(s7, t1, at);
  VT_I(88032364) add(s4, t1, t2);
  VT_I(88032368) sub(t9, t1, t2);
  VT_I(8803236c) sub(at, t2, at);
  VT_I(88032370) add(t2, t1, at);
  VT_BRANCH(88032374, beq(t3, zero), sub(t1, t1, at), VT_GOTO_AT(stage_x3, kX3))
  // X2: 29 and 12 times.
  VT_I_AT(kX2) sll(at, t3, 1);
  VT_I(88032380) add(at, at, t3);
  VT_I(88032384) sll(t3, t3, 5);
  VT_I(88032388) sub(t3, t3, at);
  VT_I(8803238c) sll(at, at, 2);
  VT_I(88032390) add(s4, s4, t3);
  VT_I(88032394) add(t2, t2, at);
  VT_I(88032398) sub(s5, s5, at);
  VT_I(8803239c) sub(s6, s6, t3);
  VT_I(880323a0) sub(s7, s7, t3);
  VT_I(880323a4) sub(t8, t8, at);
  VT_I(880323a8) add(t1, t1, at);
  VT_I(880323ac) add(t9, t9, t3);
  // X3: 16, 32, 26 and 6 times.
  VT_LABEL_AT(stage_x3)
  VT_BRANCH_AT(kX3, beq(t4, zero), sll(at, t4, 1), VT_GOTO_AT(stage_x4, kX4))
  VT_I(880323b8) sll(t4, t4, 3);
  VT_I(880323bc) sub(at, t4, at);
  VT_I(880323c0) sll(t4, t4, 1);
  VT_I(880323c4) sub(s6, s6, t4);
  VT_I(880323c8) add(s7, s7, t4);
  VT_I(880323cc) sll(t4, t4, 1);
  VT_I(880323d0) sub(s5, s5, t4);
  VT_I(880323d4) add(t8, t8, t4);
  VT_I(880323d8) sub(t4, t4, at);
  VT_I(880323dc) sub(t2, t2, at);
  VT_I(880323e0) add(t1, t1, at);
  VT_I(880323e4) add(s4, s4, t4);
  VT_I(880323e8) sub(t9, t9, t4);
  // X4: 24 times.
  VT_LABEL_AT(stage_x4)
  VT_BRANCH_AT(kX4, beq(t5, zero), sll(at, t5, 4), VT_GOTO_AT(stage_x5, kX5))
  VT_I(880323f4) sll(t5, t5, 3);
  VT_I(880323f8) add(at, at, t5);
  VT_I(880323fc) add(s4, s4, at);
  VT_I(88032400) sub(t2, t2, at);
  VT_I(88032404) sub(s5, s5, at);
  VT_I(88032408) add(s6, s6, at);
  VT_I(8803240c) add(s7, s7, at);
  VT_I(88032410) sub(t8, t8, at);
  VT_I(88032414) sub(t1, t1, at);
  VT_I(88032418) add(t9, t9, at);
  // X5: 16, 4, 32 and 28 times.
  VT_LABEL_AT(stage_x5)
  VT_BRANCH_AT(kX5, beq(t6, zero), sll(at, t6, 4), VT_GOTO_AT(stage_x6, kX6))
  VT_I(88032424) add(s4, s4, at);
  VT_I(88032428) sub(t9, t9, at);
  VT_I(8803242c) sll(at, t6, 2);
  VT_I(88032430) sll(t6, t6, 5);
  VT_I(88032434) add(s5, s5, at);
  VT_I(88032438) sub(t8, t8, at);
  VT_I(8803243c) sub(at, t6, at);
  VT_I(88032440) sub(t2, t2, t6);
  VT_I(88032444) add(t1, t1, t6);
  VT_I(88032448) add(s6, s6, at);
  VT_I(8803244c) sub(s7, s7, at);
  // X6: 14 and 28 times.
  VT_LABEL_AT(stage_x6)
  VT_BRANCH_AT(kX6, beq(t7, zero), sll(at, t7, 4), VT_GOTO_AT(stage_x7, kX7))
  VT_I(88032458) sll(t7, t7, 1);
  VT_I(8803245c) sub(at, at, t7);
  VT_I(88032460) sll(t7, at, 1);
  VT_I(88032464) add(s4, s4, at);
  VT_I(88032468) sub(t2, t2, t7);
  VT_I(8803246c) add(s5, s5, t7);
  VT_I(88032470) sub(s6, s6, at);
  VT_I(88032474) sub(s7, s7, at);
  VT_I(88032478) add(t8, t8, t7);
  VT_I(8803247c) sub(t1, t1, t7);
  VT_I(88032480) add(t9, t9, at);
  // X7: 16, 4, 32 and 28 times.
  VT_LABEL_AT(stage_x7)
  VT_BRANCH_AT(kX7, beq(s3, zero), sll(at, s3, 4), VT_GOTO_AT(stage_shifts, kShifts))
  VT_I(8803248c) sub(t2, t2, at);
  VT_I(88032490) add(t1, t1, at);
  VT_I(88032494) sll(at, s3, 2);
  VT_I(88032498) sll(s3, s3, 5);
  VT_I(8803249c) add(s4, s4, at);
  VT_I(880324a0) sub(t9, t9, at);
  VT_I(880324a4) sub(at, s3, at);
  VT_I(880324a8) sub(s6, s6, s3);
  VT_I(880324ac) add(s7, s7, s3);
  VT_I(880324b0) add(s5, s5, at);
  VT_I(880324b4) sub(t8, t8, at);
  // The sums divided by 64.
  VT_LABEL_AT(stage_shifts)
  VT_I_AT(kShifts) sra(s4, s4, 6);
  VT_I(880324bc) sra(t2, t2, 6);
  VT_I(880324c0) sra(s5, s5, 6);
  VT_I(880324c4) sra(s6, s6, 6);
  VT_I(880324c8) sra(s7, s7, 6);
  VT_I(880324cc) sra(t8, t8, 6);
  VT_I(880324d0) sra(t1, t1, 6);
  VT_JR_RA(880324d4, sra(t9, t9, 6))
  VT_END
}

// The transform's weighted sums of inputs x (X0 to X7), unshifted, on unsigned values or lanes
// of them that wrap as the sums' bits do: sums[i] is output i's, and output i and output 7 - i
// share the sum of the even inputs and differ in the odd inputs' sign. An input's multiples
// share their shifts, as the lines above make them; those that a stage leaves in its input's
// register, and at, come with them.
template <typename T>
struct WeightedSums {
  T sums[8];
  T t3, t4, t5, t6, t7, s3, at;  // 29 X2, 26 X3, 8 X4, 32 X5, 28 X6, 32 X7, 28 X7
};
template <typename T>
VT_INLINE WeightedSums<T> weighted_sums(const T (&x)[8]) {
  WeightedSums<T> out;
  const T x0_8 = x[0] << 3, x4_8 = x[4] << 3;
  const T x0_23 = (x0_8 << 1) + x0_8 - x[0], x4_24 = (x4_8 << 1) + x4_8;
  const T x2_3 = (x[2] << 1) + x[2], x6_14 = (x[6] << 4) - (x[6] << 1);
  const T x2_12 = x2_3 << 2, x2_29 = (x[2] << 5) - x2_3, x6_28 = x6_14 << 1;
  const T whole = x0_23 + x4_24, part = x0_23 - x4_24;
  const T outer = x2_29 + x6_14, inner = x2_12 - x6_28;
  const T even[4] = {whole + outer, part + inner, part - inner, whole - outer};
  // X1 and X3 by 32, 26, 16 and 6; X5 and X7 by 32, 28, 16 and 4.
  T by6[2], by16[2], by32[2], by26[2];
  for (int n = 0; n < 2; ++n) {
    const T twice = x[1 + 2 * n] << 1;
    by6[n] = (twice << 1) + twice;
    by16[n] = x[1 + 2 * n] << 4;
    by32[n] = by16[n] << 1;
    by26[n] = by32[n] - by6[n];
  }
  T by4[2], by28[2], and16[2], and32[2];
  for (int n = 0; n < 2; ++n) {
    by4[n] = x[5 + 2 * n] << 2;
    and16[n] = by4[n] << 2;
    and32[n] = and16[n] << 1;
    by28[n] = and32[n] - by4[n];
  }
  const T odd[4] = {
      by32[0] + by26[1] + and16[0] + by4[1],
      by26[0] - by6[1] - and32[0] - and16[1],
      by16[0] - by32[1] + by4[0] + by28[1],
      by6[0] - by16[1] + by28[0] - and32[1],
  };
  for (int k = 0; k < 4; ++k) {
    out.sums[k] = even[k] + odd[k];
    out.sums[7 - k] = even[k] - odd[k];
  }
  out.t3 = x2_29;
  out.t4 = by26[1];
  out.t5 = x4_8;
  out.t6 = and32[0];
  out.t7 = x6_28;
  out.s3 = and32[1];
  out.at = by28[1];
  return out;
}

// The transform of eight 16-bit samples on host values: what the lines above leave in their
// registers, and their cycles. Every multiple of such an input and every sum of them stays far
// inside 32 bits, so no addition traps and each output is the weighted sum shifted right by 6.
struct TransformOnHost {
  s32 y[8];  // s4, t2, s5, s6, s7, t8, t1, t9
  s32 t3, t4, t5, t6, t7, s3, at;
  u32 cycles;
};
VT_INLINE TransformOnHost transform_on_host(const s32 (&x)[8]) {
  u32 in[8];
  for (int k = 0; k < 8; ++k) in[k] = static_cast<u32>(x[k]);
  const WeightedSums<u32> sums = weighted_sums(in);
  TransformOnHost out;
  for (int k = 0; k < 8; ++k) out.y[k] = static_cast<s32>(sums.sums[k]) >> 6;
  // The stage of an input from X2 on leaves its multiple behind (0 for a zero input, whose stage
  // is skipped); at holds X7's last multiple.
  out.t3 = static_cast<s32>(sums.t3);
  out.t4 = static_cast<s32>(sums.t4);
  out.t5 = static_cast<s32>(sums.t5);
  out.t6 = static_cast<s32>(sums.t6);
  out.t7 = static_cast<s32>(sums.t7);
  out.s3 = static_cast<s32>(sums.s3);
  out.at = static_cast<s32>(sums.at);
  out.cycles = kTransformLeast;
  for (int k = 2; k < 8; ++k) out.cycles += x[k] != 0 ? kTransformSkipped[k] : 0;
  return out;
}

}  // namespace vt::gen
