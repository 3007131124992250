// The picture decoder's one-dimensional inverse transform: eight weighted sums of the inputs
// t1, t2, t3, t4, t5, t6, t7, s3 (X0 to X7) into s4, t2, s5, s6, s7, t8, t1, t9 (y0 to y7), each
// shifted right by 6. Every multiple is made by shifts and one addition or subtraction; the
// stage of an input from X2 on is skipped when that input is zero. The routine is seen by its
// entry's source and by the block decoder, which runs its sixteen calls of it in place.
#pragma once

#include "gen/guest.h"

namespace vt::gen {

VT_ROUTINE(inverse_transform, 0x88032330, 0x880324dc) {
  VT_BEGIN
  // X0 (23 times, the sum every output starts from) and X1 (32, 26, 16 and 6 times).
  VT_I(88032330) sll(at, t1, 3);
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
  VT_BRANCH(88032374, beq(t3, zero), sub(t1, t1, at), VT_GOTO(880323b0))
  // X2: 29 and 12 times.
  VT_I(8803237c) sll(at, t3, 1);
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
  VT_LABEL(880323b0)
  VT_BRANCH(880323b0, beq(t4, zero), sll(at, t4, 1), VT_GOTO(880323ec))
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
  VT_LABEL(880323ec)
  VT_BRANCH(880323ec, beq(t5, zero), sll(at, t5, 4), VT_GOTO(8803241c))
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
  VT_LABEL(8803241c)
  VT_BRANCH(8803241c, beq(t6, zero), sll(at, t6, 4), VT_GOTO(88032450))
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
  VT_LABEL(88032450)
  VT_BRANCH(88032450, beq(t7, zero), sll(at, t7, 4), VT_GOTO(88032484))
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
  VT_LABEL(88032484)
  VT_BRANCH(88032484, beq(s3, zero), sll(at, s3, 4), VT_GOTO(880324b8))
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
  VT_L(880324b8) sra(s4, s4, 6);
  VT_I(880324bc) sra(t2, t2, 6);
  VT_I(880324c0) sra(s5, s5, 6);
  VT_I(880324c4) sra(s6, s6, 6);
  VT_I(880324c8) sra(s7, s7, 6);
  VT_I(880324cc) sra(t8, t8, 6);
  VT_I(880324d0) sra(t1, t1, 6);
  VT_JR_RA(880324d4, sra(t9, t9, 6))
  VT_END
}

// The transform of eight 16-bit samples on host values: what the lines above leave in their
// registers, and their cycles. Every multiple of such an input and every sum of them stays far
// inside 32 bits, so no addition traps and each output is the weighted sum shifted right by 6:
// output k and output 7 - k share the sum of the even inputs and differ in the odd inputs' sign.
struct TransformOnHost {
  s32 y[8];  // s4, t2, s5, s6, s7, t8, t1, t9
  s32 t3, t4, t5, t6, t7, s3, at;
  u32 cycles;
};
VT_INLINE TransformOnHost transform_on_host(const s32 (&x)[8]) {
  constexpr s32 kEven[4][3] = {{29, 24, 14}, {12, -24, -28}, {-12, -24, 28}, {-29, 24, -14}};
  constexpr s32 kOdd[4][4] = {{32, 26, 16, 4}, {26, -6, -32, -16}, {16, -32, 4, 28}, {6, -16, 28, -32}};
  TransformOnHost out;
  for (int k = 0; k < 4; ++k) {
    const s32 even = 23 * x[0] + kEven[k][0] * x[2] + kEven[k][1] * x[4] + kEven[k][2] * x[6];
    const s32 odd = kOdd[k][0] * x[1] + kOdd[k][1] * x[3] + kOdd[k][2] * x[5] + kOdd[k][3] * x[7];
    out.y[k] = (even + odd) >> 6;
    out.y[7 - k] = (even - odd) >> 6;
  }
  // The stage of an input from X2 on leaves its multiple behind (0 for a zero input, whose stage
  // is skipped); at holds X7's last multiple.
  out.t3 = 29 * x[2];
  out.t4 = 26 * x[3];
  out.t5 = 8 * x[4];
  out.t6 = 32 * x[5];
  out.t7 = 28 * x[6];
  out.s3 = 32 * x[7];
  out.at = 28 * x[7];
  out.cycles = 38 + (x[2] != 0 ? 13 : 0) + (x[3] != 0 ? 13 : 0) + (x[4] != 0 ? 10 : 0) + (x[5] != 0 ? 11 : 0) +
               (x[6] != 0 ? 11 : 0) + (x[7] != 0 ? 11 : 0);
  return out;
}

}  // namespace vt::gen
