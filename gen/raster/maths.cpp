// The game's floating-point maths: cosine and sine by reduction into [0, pi/2] and short
// polynomials, the view transform with the projection of a list of points onto the screen, and
// the distance and direction between two points. All arithmetic is single precision, one guest
// operation at a time in the guest's order; conversions to integers round by the FCSR mode.
#include "gen/guest.h"
#include "gen/vars/raster.h"

namespace vt::gen {
namespace {

// The constants of maths_constants that these routines read.
constexpr u32 kTwoPi = kMathsConstants + 0x00;
constexpr u32 kPi = kMathsConstants + 0x04;
constexpr u32 kHalfPi = kMathsConstants + 0x08;
constexpr u32 kCosC2 = kMathsConstants + 0x0c;
constexpr u32 kSinS2 = kMathsConstants + 0x10;
constexpr u32 kCosC4 = kMathsConstants + 0x14;
constexpr u32 kSinS4 = kMathsConstants + 0x18;
constexpr u32 kCosC6 = kMathsConstants + 0x1c;
constexpr u32 kSinS6 = kMathsConstants + 0x20;
constexpr u32 kCosC8 = kMathsConstants + 0x24;

// The base register value from which the constants are addressed (lui at, 0x8803).
constexpr u16 kConstantsHigh = 0x8803;

// Reduction of f12 by whole turns of two pi (f2): the test before the first subtraction has been
// made; each turn subtracts and tests again, four cycles, with the back edge's service check
// when another turn follows. An angle of 2^27 or more never gets smaller and loops for ever, as
// the guest does, its service point keeping the program responsive.
void reduce_turns(kit::Cpu& cpu, u32 back_edge) {
  for (;;) {
    cpu.sub_s(f12, f12, f2);
    cpu.c_olt_s(f2, f12);
    cpu.charge(4);
    cpu.flush();
    if (!cpu.bc1t()) return;
    cpu.check(back_edge);
  }
}

// The first four terms of the alternating series in x = f12: the powers x^2, x^4, x^6 into q, r
// and u, their products with the coefficients at C2, C4, C6 into f2, f4, f6, and
// f0 := ((1.0 - f2) + f4) - f6, each operation a separate rounding. The word 1.0 is built in at.
template <u32 C2, u32 C4, u32 C6>
void first_terms(kit::Cpu& cpu, Fpr q, Fpr r, Fpr u) {
  cpu.mul_s(q, f12, f12);
  cpu.mul_s(r, q, q);
  cpu.mul_s(u, r, q);
  cpu.lwc1(f2, kit::Ram<4>(C2));
  cpu.mul_s(f2, q, f2);
  cpu.lwc1(f4, kit::Ram<4>(C4));
  cpu.mul_s(f4, r, f4);
  cpu.lwc1(f6, kit::Ram<4>(C6));
  cpu.mul_s(f6, u, f6);
  cpu.lui(at, 0x3f80);
  cpu.mtc1(at, f0);
  cpu.lui(at, kConstantsHigh);
  cpu.sub_s(f0, f0, f2);
  cpu.add_s(f0, f0, f4);
  cpu.sub_s(f0, f0, f6);
}

// The common end: the result negated when t0 is set, the frame dropped.
void sign_and_frame(kit::Cpu& cpu) {
  if (cpu.r(t0) != 0) {
    cpu.neg_s(f0, f0);
    cpu.charge(1);
  }
  cpu.addiu(sp, sp, 48);
  cpu.charge(2);
}

}  // namespace

// ---- Sine and cosine ----------------------------------------------------------------------

// Words of data in front of the cosine, in the function table as an entry: taken as code they
// shift v1 into at and call address 0, which has no translation and faults.
VT_ROUTINE(maths_data_words, 0x88019d04, 0x88019d50) {
  set(at, r(v1) << 21);
  charge(2);
  (void)call_indirect(0, 0x88019d04, 0x88019d0c);
  // Address 0 never returns; what follows is data as well.
  return in_turn();
}
VT_ENTRY(88019d04, maths_data_words)

// Cosine of f12 into f0: |x| reduced below two pi, folded into [0, pi/2] (the fold past pi/2
// negates, t0 = 1), then the even polynomial of degree 8. The 48-byte frame holds nothing.
VT_ROUTINE(cosine, 0x88019d50, 0x88019e1c) {
  // |x| and the reduction by two pi.
  addiu(sp, sp, -48);
  lui(at, kConstantsHigh);
  lwc1(f2, kTwoPi);
  abs_s(f12, f12);
  c_olt_s(f2, f12);
  charge(7);
  flush();
  if (bc1t()) reduce_turns(*this, 0x88019d74);
  // Past pi: two pi - x.
  lwc1(f4, kPi);
  c_olt_s(f4, f12);
  charge(4);
  if (bc1t()) {
    sub_s(f12, f2, f12);
    charge(1);
  }
  // Past pi/2: pi - x, and the result is negated.
  lwc1(f6, kHalfPi);
  or_(t0, zero, zero);
  c_olt_s(f6, f12);
  charge(5);
  if (bc1t()) {
    sub_s(f12, f4, f12);
    ori(t0, zero, 1);
    charge(2);
  }
  // 1 - x^2 c2 + x^4 c4 - x^6 c6 + x^8 c8, each power and product a separate rounding.
  first_terms<kCosC2, kCosC4, kCosC6>(*this, f8, f10, f14);
  mul_s(f16, f10, f10);
  lwc1(f8, kCosC8);
  mul_s(f8, f16, f8);
  add_s(f0, f0, f8);
  charge(25);
  sign_and_frame(*this);
  return ret();
}
VT_ENTRY(88019d50, cosine)

// Sine of f12 into f0: a negative angle taken by its magnitude with the sign flag t0 set, reduced
// below two pi, folded into [0, pi/2] (the fold past pi flips t0), then x times the even
// polynomial of degree 6; negated when t0 is set. The 48-byte frame holds nothing.
VT_ROUTINE(sine, 0x88019e1c, 0x88019f44) {
  // The sign of x.
  addiu(sp, sp, -48);
  lui(at, kConstantsHigh);
  or_(t0, zero, zero);
  mtc1(zero, f2);
  c_olt_s(f12, f2);
  charge(7);
  if (bc1t()) {
    abs_s(f12, f12);
    ori(t0, zero, 1);
    charge(2);
  }
  // The reduction by two pi.
  lwc1(f2, kTwoPi);
  c_olt_s(f2, f12);
  charge(4);
  flush();
  if (bc1t()) reduce_turns(*this, 0x88019e58);
  // Past pi: two pi - x, and the sign flips.
  lwc1(f4, kPi);
  c_olt_s(f4, f12);
  charge(4);
  if (bc1t()) {
    sub_s(f12, f2, f12);
    xori(t0, t0, 1);
    charge(2);
  }
  // Past pi/2: pi - x.
  lwc1(f6, kHalfPi);
  c_olt_s(f6, f12);
  charge(4);
  if (bc1t()) {
    sub_s(f12, f4, f12);
    charge(1);
  }
  // (1 - x^2 s2 + x^4 s4 - x^6 s6) x, each power and product a separate rounding.
  first_terms<kSinS2, kSinS4, kSinS6>(*this, f10, f14, f16);
  mul_s(f0, f0, f12);
  charge(21);
  sign_and_frame(*this);
  return ret();
}
VT_ENTRY(88019e1c, sine)

// ---- View transform and point projection --------------------------------------------------

// view_transform from the view record a2 (angles, eye, focal and zoom factors, screen centre),
// then the projection of max(count, 1) view_point records from a0 into screen points at a1: x and
// y by the FCSR rounding mode and a 16.16 scale, or scale 0 (x and y kept) for a point behind the
// near depth, outside the projection limit or with a negative or oversized scale. Keeps ra and
// f20..f30 in a 72-byte frame; a0 and a1 end past the last point, a3 at 0 (or -1 for a count of
// 0).
VT_ROUTINE(view_projection, 0x88019f44, 0x8801a1e8) {
  // The frame.
  addiu(sp, sp, -72);
  sw(ra, 44, sp, 0x88019f48);
  swc1(f20, 48, sp, 0x88019f4c);
  swc1(f22, 52, sp, 0x88019f50);
  swc1(f24, 56, sp, 0x88019f54);
  swc1(f26, 60, sp, 0x88019f58);
  swc1(f28, 64, sp, 0x88019f5c);
  swc1(f30, 68, sp, 0x88019f60);

  // Yaw: its cosine and sine, the angle kept in f22 across the calls.
  lui(at, kConstantsHigh);
  lwc1(f20, kFixedScale);
  lwc1(f12, 16, a2, 0x88019f6c);
  cvt_s_w(f12, f12);
  mul_s(f12, f12, f20);
  mov_s(f22, f12);
  charge(15);
  if (!call(func_88019d50, 0x88019f80)) return in_turn();
  swc1(f0, kViewTransform + 0x0c);
  mov_s(f12, f22);
  charge(4);
  if (!call(func_88019e1c, 0x88019f90)) return in_turn();
  swc1(f0, kViewTransform + 0x10);

  // Pitch.
  lwc1(f12, 20, a2, 0x88019f94);
  cvt_s_w(f12, f12);
  mul_s(f12, f12, f20);
  mov_s(f22, f12);
  charge(7);
  if (!call(func_88019d50, 0x88019fac)) return in_turn();
  swc1(f0, kViewTransform + 0x14);
  mov_s(f12, f22);
  charge(4);
  if (!call(func_88019e1c, 0x88019fbc)) return in_turn();
  swc1(f0, kViewTransform + 0x18);

  // The eye: the target moved back by D along the viewing direction.
  lwc1(f2, 12, a2, 0x88019fc0);
  cvt_s_w(f2, f2);
  mul_s(f2, f2, f20);
  lwc1(f4, kViewTransform + 0x10);
  lwc1(f6, kViewTransform + 0x14);
  mul_s(f8, f2, f4);
  mul_s(f8, f8, f6);
  lwc1(f10, kViewTransform + 0x18);
  mul_s(f10, f2, f10);
  lwc1(f12, kViewTransform + 0x0c);
  mul_s(f12, f2, f12);
  mul_s(f12, f12, f6);
  lwc1(f26, 0, a2);
  cvt_s_w(f26, f26);
  mul_s(f26, f26, f20);
  lwc1(f28, 4, a2);
  cvt_s_w(f28, f28);
  mul_s(f28, f28, f20);
  lwc1(f29, 8, a2);
  cvt_s_w(f29, f29);
  mul_s(f29, f29, f20);
  sub_s(f26, f26, f8);
  add_s(f28, f28, f10);
  sub_s(f29, f29, f12);
  swc1(f26, kViewTransform + 0x00);
  swc1(f28, kViewTransform + 0x04);
  swc1(f29, kViewTransform + 0x08);

  // Focal and zoom factors, screen centre.
  lwc1(f8, 28, a2);
  cvt_s_w(f8, f8);
  mul_s(f8, f8, f20);
  swc1(f8, kViewTransform + 0x1c);
  lwc1(f10, 32, a2);
  cvt_s_w(f10, f10);
  mul_s(f10, f10, f20);
  swc1(f10, kViewTransform + 0x20);
  lwc1(f0, kCentreBiasX);
  lwc1(f12, 40, a2);
  cvt_s_w(f12, f12);
  add_s(f12, f0, f12);
  swc1(f12, kViewTransform + 0x28);
  lwc1(f0, kCentreBiasY);
  lwc1(f14, 44, a2);
  cvt_s_w(f14, f14);
  add_s(f14, f0, f14);
  swc1(f14, kViewTransform + 0x2c);

  // The rotation for the points, 65536.0, the limits and the count.
  lwc1(f18, kViewTransform + 0x0c);
  lwc1(f20, kViewTransform + 0x10);
  lwc1(f22, kViewTransform + 0x14);
  lwc1(f24, kViewTransform + 0x18);
  lui(at, 0x4780);
  mtc1(at, f30);
  lui(at, kConstantsHigh);
  lwc1(f16, kNearDepth);
  lwc1(f6, kProjectionLimit);
  lui(t1, 0x4000);
  lhu(a3, 48, a2);
  charge(74);

  // One point a turn; the count is tested after the first.
  for (;;) {
    flush();
    // Relative to the eye, turned by the yaw, then by the pitch.
    lwc1(f0, 0, a0, 0x8801a0e4);
    lwc1(f1, 4, a0, 0x8801a0e8);
    lwc1(f2, 8, a0, 0x8801a0ec);
    sub_s(f0, f0, f26);
    sub_s(f2, f2, f29);
    sub_s(f1, f1, f28);
    mul_s(f3, f0, f18);
    mul_s(f4, f2, f20);
    sub_s(f3, f3, f4);  // x1
    mul_s(f4, f2, f18);
    mul_s(f5, f0, f20);
    add_s(f4, f4, f5);  // z1
    mul_s(f0, f4, f24);
    mul_s(f2, f1, f22);
    add_s(f0, f0, f2);  // y1
    mul_s(f2, f4, f22);
    mul_s(f5, f1, f24);
    sub_s(f2, f2, f5);  // depth
    c_olt_s(f2, f16);
    charge(23);
    bool visible = !bc1t();
    if (visible) {
      // Scale and screen position, then the limit on |x|.
      div_s(f1, f8, f2);
      mul_s(f1, f1, f30);  // scale
      mul_s(f4, f1, f3);
      mul_s(f4, f4, f10);
      add_s(f4, f4, f12);  // screen x
      mul_s(f5, f1, f0);
      mul_s(f5, f5, f10);
      sub_s(f5, f14, f5);  // screen y
      abs_s(f0, f4);
      c_olt_s(f0, f6);
      charge(12);
      visible = bc1t();
    }
    if (visible) {
      // The limit on |y|.
      abs_s(f0, f5);
      c_olt_s(f0, f6);
      charge(4);
      visible = bc1t();
    }
    if (visible) {
      // A negative scale.
      mtc1(zero, f2);
      c_olt_s(f1, f2);
      charge(3);
      visible = !bc1t();
    }
    if (visible) {
      // The limit on the scale.
      c_olt_s(f1, f6);
      charge(3);
      visible = bc1t();
    }
    if (visible) {
      cvt_w_s(f4, f4);
      cvt_w_s(f5, f5);
      swc1(f4, 0, a1, 0x8801a1a0);
      swc1(f5, 4, a1, 0x8801a1a4);
      cvt_w_s(f1, f1);
      charge(5);
    } else {
      mtc1(zero, f1);
    }
    // The scale, and on to the next point.
    swc1(f1, 8, a1, 0x8801a1ac);
    addiu(a0, a0, 12);
    addiu(a1, a1, 12);
    addiu(a3, a3, -1);
    charge(6);
    flush();
    if (!bgtz(a3)) break;
    check(0x8801a1bc);
  }

  // The frame back.
  lw(ra, 44, sp, 0x8801a1c4);
  lwc1(f20, 48, sp, 0x8801a1c8);
  lwc1(f22, 52, sp, 0x8801a1cc);
  lwc1(f24, 56, sp, 0x8801a1d0);
  lwc1(f26, 60, sp, 0x8801a1d4);
  lwc1(f28, 64, sp, 0x8801a1d8);
  lwc1(f30, 68, sp, 0x8801a1dc);
  addiu(sp, sp, 72);
  charge(9);
  return ret();
}
VT_ENTRY(88019f44, view_projection)

// ---- Distance and direction ---------------------------------------------------------------

// Distance d from P = (v0, v1) to Q = (a0, a1) and the direction scaled by k, as integers by the
// FCSR rounding mode in f0, f1, f2; below the minimum distance only f0 = 0 (f1 then holds the
// minimum, f2 the float of v0).
VT_ROUTINE(distance_direction, 0x8801a1e8, 0x8801a280) {
  mtc1(v0, f2);
  mtc1(v1, f3);
  mtc1(a0, f4);
  mtc1(a1, f5);
  cvt_s_w(f2, f2);
  cvt_s_w(f3, f3);
  cvt_s_w(f4, f4);
  cvt_s_w(f5, f5);
  sub_s(f4, f4, f2);  // dx
  sub_s(f5, f5, f3);  // dy
  mul_s(f6, f4, f4);
  mul_s(f7, f5, f5);
  add_s(f0, f6, f7);
  sqrt_s(f0, f0);  // d
  lui(at, kConstantsHigh);
  lwc1(f1, kMinDistance);
  lui(at, 0x3f80);
  mtc1(at, f8);
  c_olt_s(f0, f1);
  charge(22);
  if (bc1t()) {
    // Too close: no result.
    mtc1(zero, f0);
    charge(3);
    return ret();
  }
  // The reciprocal, the unit vector, times k; then the three conversions.
  lui(at, kConstantsHigh);
  lwc1(f9, kDirectionScale);
  div_s(f8, f8, f0);
  mul_s(f6, f8, f4);
  mul_s(f7, f8, f5);
  mul_s(f1, f6, f9);
  mul_s(f2, f7, f9);
  cvt_w_s(f0, f0);
  cvt_w_s(f1, f1);
  cvt_w_s(f2, f2);
  charge(12);
  return ret();
}
VT_ENTRY(8801a1e8, distance_direction)

}  // namespace vt::gen
