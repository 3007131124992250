// The scene's ten shade ramps: RGB555 colours interpolated in single precision from a start
// colour toward an end colour, each ramp framed by ten copies of its first colour below it and
// ten of its last above it.
#include "gen/guest.h"
#include "gen/vars/scene.h"

namespace vt::gen {
namespace {


struct Ramp {
  u32 red0, green0, blue0;
  u32 red1, green1, blue1;
  u32 length;
};

// Table k of shade_ramps, in builder order; the colours are constants of the builder's code.
constexpr Ramp kRamps[10] = {
    {142, 121, 92, 49, 46, 34, 64},   {20, 10, 7, 92, 42, 29, 15},
    {69, 59, 42, 0, 0, 0, 15},        {36, 19, 13, 92, 42, 29, 15},
    {0, 0, 0, 60, 80, 60, 15},        {16, 18, 16, 68, 61, 54, 15},
    {16, 18, 16, 132, 240, 161, 15},  {61, 45, 19, 115, 79, 32, 64},
    {52, 24, 11, 87, 67, 30, 15},     {18, 31, 42, 114, 183, 239, 15},
};

}  // namespace

// Shade-ramp builder: one ramp call per table of shade_ramps, in table order.
VT_ROUTINE(build_shade_ramps, 0x88013f90, 0x88014134) {
  set(sp, r(sp) - 8);
  store32(r(sp), r(ra), 0x88013f94);
  charge(2);
  u32 return_address = 0x88013fc0;
  for (u32 k = 0; k < 10; ++k) {
    const Ramp& ramp = kRamps[k];
    set(v1, kShadeRamps + 256 * k);
    set(a0, ramp.red0);
    set(a1, ramp.green0);
    set(a2, ramp.blue0);
    set(a3, ramp.red1);
    set(t0, ramp.green1);
    set(t1, ramp.blue1);
    set(t2, ramp.length);
    charge(10);
    if (!call(func_88018f6c, return_address)) return in_turn();
    return_address += 40;
  }
  set(ra, load32(r(sp), 0x88014128));
  set(sp, r(sp) + 8);
  charge(4);
  return ret();
}
VT_ENTRY(88013f90, build_shade_ramps)

// One ramp of t2 entries at v1, from the colour (a0, a1, a2) toward (a3, t0, t1).
VT_ROUTINE(shade_ramp, 0x88018f6c, 0x8801905c) {
  // The seven integers as floats, then the three steps.
  mtc1(t2, f0);
  mtc1(a0, f1);
  mtc1(a1, f2);
  mtc1(a2, f3);
  mtc1(a3, f4);
  mtc1(t0, f5);
  mtc1(t1, f6);
  cvt_s_w(f0, f0);
  cvt_s_w(f1, f1);
  cvt_s_w(f2, f2);
  cvt_s_w(f3, f3);
  cvt_s_w(f4, f4);
  cvt_s_w(f5, f5);
  cvt_s_w(f6, f6);
  sub_s(f7, f4, f1);
  sub_s(f8, f5, f2);
  sub_s(f9, f6, f3);
  div_s(f7, f7, f0);
  div_s(f8, f8, f0);
  div_s(f9, f9, f0);
  const u32 base = r(v1);
  charge(22);

  // The entries, components accumulated by repeated addition; the count is tested after each.
  for (;;) {
    cvt_w_s(f4, f1);
    cvt_w_s(f5, f2);
    cvt_w_s(f6, f3);
    mfc1(a0, f4);
    mfc1(a1, f5);
    mfc1(a2, f6);
    add_s(f1, f1, f7);
    add_s(f2, f2, f8);
    add_s(f3, f3, f9);
    sra(a0, a0, 3);
    sra(a1, a1, 3);
    sll(a1, a1, 5);
    sra(a2, a2, 3);
    sll(a2, a2, 10);
    or_(a0, a0, a1);
    or_(a0, a0, a2);
    store16(r(v1), static_cast<u16>(r(a0)), 0x88019004);
    addiu(v1, v1, 2);
    addiu(t2, t2, -1);
    charge(23);
    flush();
    if (r(t2) == 0) break;
    check(0x88019018);
  }

  // The first and last entries read back, then the pads, one halfword below and one above a
  // step.
  set(s1, load_s16(base, 0x88019020));
  set(s2, load_s16(r(v1) - 2, 0x88019024));
  set(s3, base - 2);
  set(s4, r(v1));
  set(s5, 10);
  charge(7);
  for (;;) {
    store16(r(s3), static_cast<u16>(r(s1)), 0x8801903c);
    addiu(s3, s3, -2);
    store16(r(s4), static_cast<u16>(r(s2)), 0x88019044);
    addiu(s4, s4, 2);
    addiu(s5, s5, -1);
    charge(6);
    flush();
    if (r(s5) == 0) break;
    check(0x8801904c);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88018f6c, shade_ramp)

}  // namespace vt::gen
